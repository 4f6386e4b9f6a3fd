#!/usr/bin/env bash
# Batch benchmark: a few hundred pictures cut from the photographs (crops,
# some resized), converted by `vorlux-cli -j 2` and by cjpeg in two parallel
# jobs with the same tables, subsampling and optimised Huffman codes; prints
# the wall-time ratio. Then what one picture of a very large run costs: the
# same pictures as JPEG files, named by a list, converted on every core
# with a report, and the same command again with --update. Then checks that
# vorlux-cli's peak memory follows the number of jobs, not the number of
# pictures.
#   bench/batch_bench.sh [build folder] [pictures] [photographs folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
count=${2:-300}
cli=$build/src/cli/vorlux-cli
photos=${3:-$here/../../shared/photos}
for tool in vips convert cjpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "batch_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "batch_bench: build $cli first" >&2; exit 1; }
compgen -G "$photos/*.jpg" >/dev/null || { echo "batch_bench: no photographs in $photos" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

echo "== making $count pictures from $(ls "$photos"/*.jpg | wc -l) photographs"
sources=()
for photo in "$photos"/*.jpg; do
  vips copy "$photo" "$work/$(basename "$photo" .jpg).v"
  sources+=("$work/$(basename "$photo" .jpg).v")
done
RANDOM=20261213  # the same pictures every run
make_picture() {
  local i=$1 source=${sources[$(($1 % ${#sources[@]}))]}
  local width height
  width=$(vipsheader -f width "$source")
  height=$(vipsheader -f height "$source")
  # Crops of 0.1 to 5 megapixels; every third one then shrunk.
  local w=$((320 + RANDOM % 2300)) h=$((240 + RANDOM % 1700))
  local x=$((RANDOM * 32768 % (width - w))) y=$((RANDOM * 32768 % (height - h)))
  vips crop "$source" "$work/crop$i.v" "$x" "$y" "$w" "$h"
  if ((i % 3 == 0)); then
    vips resize "$work/crop$i.v" "$work/crop$i.tif" 0.$((40 + RANDOM % 50))
  else
    vips copy "$work/crop$i.v" "$work/crop$i.tif"
  fi
  # Both tools read the same 24-bit BMP files, rows bottom-up: cjpeg refuses
  # top-down ones.
  convert "$work/crop$i.tif" -type TrueColor "BMP3:$work/in/$(printf 'obrázek %03d' "$i").bmp"
  rm -f "$work/crop$i.v" "$work/crop$i.tif"
}
for ((i = 0; i < count; i++)); do make_picture "$i"; done
input_bytes=$(du -sb "$work/in" | cut -f1)
echo "   $count BMP files, $((input_bytes / 1000000)) MB"

# Luminance factor 25 and chrominance factor 35 scale the standard tables by
# 100 % and 140 %: cjpeg's qualities 50 and 36 (scale 5000 / 36 = 139 %).
run_vorlux() { rm -rf "$work/out_v"; "$cli" -q -j 2 "$work/in" --out-dir "$work/out_v"; }
run_cjpeg() {
  rm -rf "$work/out_c" && mkdir -p "$work/out_c"
  (cd "$work/in" && ls | xargs -d '\n' -P 2 -I{} \
    cjpeg -quality 50,36 -sample 2x2 -optimize -outfile "$work/out_c/{}.jpg" {})
}
# A failed picture would make either tool look faster than it is.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" || { echo "batch_bench: $1 failed" >&2; return 1; }
  end=$(date +%s.%N)
  calc "$end - $start"
}
calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }
holds() { awk "BEGIN { exit !($1) }"; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

echo "== wall time, three rounds each, alternating"
vorlux_times=() cjpeg_times=()
for round in 1 2 3; do
  t=$(seconds run_vorlux)
  vorlux_times+=("$t")
  t=$(seconds run_cjpeg)
  cjpeg_times+=("$t")
done
tv=$(median "${vorlux_times[@]}")
tc=$(median "${cjpeg_times[@]}")
bytes_v=$(du -sb "$work/out_v" | cut -f1)
bytes_c=$(du -sb "$work/out_c" | cut -f1)
printf '   vorlux-cli -j 2: %.2f s (rounds: %s)\n' "$tv" "${vorlux_times[*]}"
printf '   cjpeg, 2 jobs:   %.2f s (rounds: %s)\n' "$tc" "${cjpeg_times[*]}"
printf '   ratio vorlux-cli / cjpeg: %.2f\n' "$(calc "$tv / $tc")"
printf '   output bytes: vorlux-cli %d, cjpeg %d (ratio %.3f)\n' "$bytes_v" "$bytes_c" \
  "$(calc "$bytes_v / $bytes_c")"

echo "== one picture of a large run: --files-from, --report, every core, then --update"
# A photo library holds JPEG files: the pictures as cjpeg writes them at 90.
mkdir -p "$work/library"
(cd "$work/in" && ls | xargs -d '\n' -P 2 -I{} cjpeg -quality 90 -optimize \
  -outfile "$work/library/{}.jpg" {})
(cd "$work/library" && ls) >"$work/list"
cores=$(nproc)
large_run() {  # the options after the list's; prints wall, user and system seconds
  (cd "$work/library" && /usr/bin/time -f '%e %U %S' -o "$work/cost" \
    "$cli" -q --files-from "$work/list" --out-dir "$work/out_l" --report "$work/report" "$@") ||
    { echo "batch_bench: the large run failed" >&2; return 1; }
  cat "$work/cost"
}
rm -rf "$work/out_l" "$work/report"
read -r wall user sys < <(large_run)
summary=$(tail -n 1 "$work/report")
field() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p" <<<"$summary"; }
bytes_in=$(field bytes_in)
bytes_out=$(field bytes_out)
[ "$(field converted)" -eq "$count" ] || { echo "batch_bench: not every picture converted" >&2; exit 1; }
read -r rerun _ _ < <(large_run --update)
[ "$(tail -n 1 "$work/report" | sed -n 's/.*"up_to_date":\([0-9]*\).*/\1/p')" -eq "$count" ] ||
  { echo "batch_bench: --update converted again" >&2; exit 1; }
printf '   %d JPEG files, %.2f MP on average, %d cores\n' "$count" \
  "$(calc "$(du -sb "$work/in" | cut -f1) / 3 / $count / 1000000")" "$cores"
printf '   per picture: %.1f ms of the machine (wall / pictures), %.0f ms of one core (user + system)\n' \
  "$(calc "1000 * $wall / $count")" "$(calc "1000 * ($user + $sys) / $count")"
printf '   per picture: %.0f kB read, %.0f kB written, %.0f B of report\n' \
  "$(calc "$bytes_in / $count / 1000")" "$(calc "$bytes_out / $count / 1000")" \
  "$(calc "$(head -n "$count" "$work/report" | wc -c) / $count")"
printf '   --update over the finished run: %.3f ms per picture\n' "$(calc "1000 * $rerun / $count")"
printf '   a million: %.1f hours of this machine, %.0f core-hours, %.0f GB read, %.0f GB written\n' \
  "$(calc "$wall / $count * 1000000 / 3600")" "$(calc "($user + $sys) / $count * 1000000 / 3600")" \
  "$(calc "$bytes_in / $count * 1000000 / 1e9")" "$(calc "$bytes_out / $count * 1000000 / 1e9")"

echo "== peak memory (maximum resident set)"
peak() {  # kB
  rm -rf "$work/out_m"
  /usr/bin/time -f %M -o "$work/rss" "$cli" -q "$@" --out-dir "$work/out_m" >/dev/null ||
    { echo "batch_bench: vorlux-cli $* failed" >&2; return 1; }
  cat "$work/rss"
}
mkdir -p "$work/third"
# sed reads the whole listing: head would end ls by SIGPIPE, which pipefail
# makes a failure once the listing outgrows one write.
ls "$work/in" | sed -n "1,$((count / 3))p" | while read -r f; do ln "$work/in/$f" "$work/third/$f"; done
m1=$(peak -j 1 "$work/in")
m2=$(peak -j 2 "$work/in")
m4=$(peak -j 4 "$work/in")
m2third=$(peak -j 2 "$work/third")
largest=$(ls -S "$work/in" | head -1)
m1one=$(peak -j 1 "$work/in/$largest")
echo "   one picture (the largest): $((m1one / 1024)) MB"
echo "   -j 1: $((m1 / 1024)) MB   -j 2: $((m2 / 1024)) MB   -j 4: $((m4 / 1024)) MB"
echo "   -j 2 over a third of the pictures: $((m2third / 1024)) MB"
printf '   ratios: -j 1 / one picture %.2f, -j 4 / -j 1 %.2f, all / third (-j 2) %.2f\n' \
  "$(calc "$m1 / $m1one")" "$(calc "$m4 / $m1")" "$(calc "$m2 / $m2third")"
bounded=1
# Pictures are held one per job: the whole set costs about what its largest
# picture costs, and -j N at most N times one job.
holds "$m1 < 1.5 * $m1one" || bounded=0
holds "$m4 < 4.5 * $m1" || bounded=0
holds "$m2 < 1.5 * $m2third" || bounded=0
if ((bounded)); then echo "   bounded: yes"; else echo "   bounded: NO" >&2; exit 1; fi
