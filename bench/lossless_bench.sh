#!/usr/bin/env bash
# Lossless rewrites side by side: mozjpeg's `jpegtran -copy all`, Debian's
# `jpegtran -optimize -progressive -copy all` and `vorlux-cli --lossless -j 1`,
# each file by file, on the shared photographs and on JPEGs made from
# lossless pictures: the largest PNG of each of twelve Plasma wallpapers
# (Debian's plasma-workspace-wallpapers) as cjpeg writes them at 4:2:0 q90,
# 4:4:4 q75 -optimize, 4:2:2 -progressive q85, and as mozcjpeg writes them.
# Prints the bytes of each tool per file and in total, the files larger
# than mozjpeg's and the time against mozjpeg's; every output must decode
# (djpeg) to its source's pixels.
#   bench/lossless_bench.sh [build folder] [photographs folder] [mozjpeg folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
photos=${2:-$here/../../shared/photos}
moz=${3:-$here/../../shared/anchors/bin}
wallpapers=/usr/share/wallpapers
cli=$build/src/cli/vorlux-cli
for tool in vips vipsheader cjpeg jpegtran djpeg; do
  command -v "$tool" >/dev/null || { echo "lossless_bench: $tool is missing" >&2; exit 1; }
done
for tool in "$cli" "$moz/mozjpegtran" "$moz/mozcjpeg"; do
  [ -x "$tool" ] || { echo "lossless_bench: $tool is missing" >&2; exit 1; }
done
[ -d "$wallpapers/Altai" ] ||
  { echo "lossless_bench: apt-get install plasma-workspace-wallpapers first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/moz" "$work/jpegtran" "$work/vorlux"

echo "== making the JPEGs"
cp "$photos"/*.jpg "$work/in/"
for name in Altai Canopee Cascade Cluster Elarun FlyingKonqui IceCold Kay Kokkini MilkyWay Opal \
  Patak; do
  png=$(ls -S "$wallpapers/$name/contents/images/"*.png | head -1)
  if (($(vipsheader -f bands "$png") % 2 == 0)); then  # with alpha: on black
    vips flatten "$png" "$work/$name.v"
  else
    vips copy "$png" "$work/$name.v"
  fi
  vips copy "$work/$name.v" "$work/$name.ppm"
  cjpeg -sample 2x2 -quality 90 "$work/$name.ppm" >"$work/in/$name-420q90.jpg"
  cjpeg -sample 1x1 -quality 75 -optimize "$work/$name.ppm" >"$work/in/$name-444q75.jpg"
  cjpeg -sample 2x1 -progressive -quality 85 "$work/$name.ppm" >"$work/in/$name-422pq85.jpg"
  "$moz/mozcjpeg" "$work/$name.ppm" >"$work/in/$name-moz.jpg"
  rm -f "$work/$name.v" "$work/$name.ppm"
done
count=$(ls "$work/in" | wc -l)
echo "   $count files, $(du -cb "$work/in"/*.jpg | tail -1 | cut -f1) bytes"

calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" || { echo "lossless_bench: $1 failed" >&2; return 1; }
  end=$(date +%s.%N)
  calc "$end - $start"
}
run_moz() { for f in "$work/in"/*.jpg; do "$moz/mozjpegtran" -copy all "$f" >"$work/moz/${f##*/}"; done; }
run_jpegtran() {
  for f in "$work/in"/*.jpg; do
    jpegtran -optimize -progressive -copy all -outfile "$work/jpegtran/${f##*/}" "$f"
  done
}
run_vorlux() {
  rm -rf "$work/vorlux"
  "$cli" -q -j 1 --lossless "$work/in" --out-dir "$work/vorlux"
}
echo "== rewriting, file by file"
time_moz=$(seconds run_moz)
time_jpegtran=$(seconds run_jpegtran)
time_vorlux=$(seconds run_vorlux)

printf '%-34s %10s %10s %10s %10s %8s\n' file source mozjpeg jpegtran vorlux "v/moz"
total_in=0 total_moz=0 total_jt=0 total_v=0 larger=0 differing=0
for f in "$work/in"/*.jpg; do
  name=${f##*/}
  s=$(stat -c%s "$f") m=$(stat -c%s "$work/moz/$name") t=$(stat -c%s "$work/jpegtran/$name")
  v=$(stat -c%s "$work/vorlux/$name")
  total_in=$((total_in + s)) total_moz=$((total_moz + m)) total_jt=$((total_jt + t))
  total_v=$((total_v + v))
  mark=""
  ((v > m)) && { larger=$((larger + 1)); mark=" larger"; }
  cmp -s <(djpeg "$f") <(djpeg "$work/vorlux/$name") || { differing=$((differing + 1)); mark+=" PIXELS"; }
  printf '%-34s %10d %10d %10d %10d %8s%s\n' "$name" "$s" "$m" "$t" "$v" "$(calc "$v / $m")" "$mark"
done
printf '%-34s %10d %10d %10d %10d %8s\n' total "$total_in" "$total_moz" "$total_jt" "$total_v" \
  "$(calc "$total_v / $total_moz")"
echo "   vorlux against mozjpeg: $(calc "100 * ($total_v - $total_moz) / $total_moz") %;" \
  "against jpegtran -progressive: $(calc "100 * ($total_v - $total_jt) / $total_jt") %"
echo "   files larger than mozjpeg's: $larger of $count"
echo "   time: mozjpegtran ${time_moz} s, jpegtran ${time_jpegtran} s, vorlux-cli -j 1" \
  "${time_vorlux} s (ratio to mozjpeg $(calc "$time_vorlux / $time_moz"))"
echo "   outputs decoding to other pixels than their source: $differing"
((differing == 0)) || exit 1
