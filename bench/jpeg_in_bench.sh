#!/usr/bin/env bash
# JPEG sources: a few hundred JPEGs cut from the photographs (crops, some
# shrunk, saved by libvips at qualities 70..95 without optimised codes, as
# cameras and web tools write them), then
#  - `vorlux-cli --lossless -j 2` against `jpegtran -optimize -copy all` in two
#    parallel jobs: total bytes and wall time (median of three rounds), and
#    every output checked to decode (djpeg) to the pixels of its source;
#  - `vorlux-cli --target-quality N -j 2` (default 80): files written, total
#    bytes and the lowest SSIMULACRA2 score reached.
#   bench/jpeg_in_bench.sh [build folder] [pictures] [photographs folder] [score]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
count=${2:-300}
photos=${3:-$here/../../shared/photos}
score=${4:-80}
cli=$build/src/cli/vorlux-cli
for tool in vips jpegtran djpeg; do
  command -v "$tool" >/dev/null || { echo "jpeg_in_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "jpeg_in_bench: build $cli first" >&2; exit 1; }
compgen -G "$photos/*.jpg" >/dev/null || { echo "jpeg_in_bench: no photographs in $photos" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

echo "== making $count JPEGs from $(ls "$photos"/*.jpg | wc -l) photographs"
sources=()
for photo in "$photos"/*.jpg; do
  vips copy "$photo" "$work/$(basename "$photo" .jpg).v"
  sources+=("$work/$(basename "$photo" .jpg).v")
done
RANDOM=20261214  # the same pictures every run
make_picture() {
  local i=$1 source=${sources[$(($1 % ${#sources[@]}))]}
  local width height
  width=$(vipsheader -f width "$source")
  height=$(vipsheader -f height "$source")
  # Crops of 0.1 to 5 megapixels; every third one then shrunk.
  local w=$((320 + RANDOM % 2300)) h=$((240 + RANDOM % 1700))
  local x=$((RANDOM * 32768 % (width - w))) y=$((RANDOM * 32768 % (height - h)))
  local out
  out="$work/in/$(printf 'fotka %03d' "$i").jpg"
  vips crop "$source" "$work/crop$i.v" "$x" "$y" "$w" "$h"
  if ((i % 3 == 0)); then
    vips resize "$work/crop$i.v" "$work/small$i.v" 0.$((40 + RANDOM % 50))
    mv "$work/small$i.v" "$work/crop$i.v"
  fi
  vips jpegsave "$work/crop$i.v" "$out" --Q $((70 + RANDOM % 26)) --strip
  rm -f "$work/crop$i.v"
}
for ((i = 0; i < count; i++)); do make_picture "$i"; done
input_bytes=$(du -sb --apparent-size "$work/in" | cut -f1)
echo "   $count JPEG files, $input_bytes bytes"

calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" || { echo "jpeg_in_bench: $1 failed" >&2; return 1; }
  end=$(date +%s.%N)
  calc "$end - $start"
}
run_lossless() { rm -rf "$work/out_l"; "$cli" -q -j 2 --lossless "$work/in" --out-dir "$work/out_l"; }
run_jpegtran() {
  rm -rf "$work/out_t" && mkdir -p "$work/out_t"
  (cd "$work/in" && ls | xargs -d '\n' -P 2 -I{} \
    jpegtran -optimize -copy all -outfile "$work/out_t/{}" {})
}

echo "== lossless: vorlux-cli --lossless -j 2 against jpegtran -optimize -copy all, 2 jobs"
lossless_times=() jpegtran_times=()
for round in 1 2 3; do
  lossless_times+=("$(seconds run_lossless)")
  jpegtran_times+=("$(seconds run_jpegtran)")
done
tl=$(median "${lossless_times[@]}")
tt=$(median "${jpegtran_times[@]}")
bytes_l=$(du -sb --apparent-size "$work/out_l" | cut -f1)
bytes_t=$(du -sb --apparent-size "$work/out_t" | cut -f1)
printf '   vorlux-cli --lossless: %.2f s (rounds: %s), %d bytes\n' "$tl" "${lossless_times[*]}" "$bytes_l"
printf '   jpegtran -optimize:    %.2f s (rounds: %s), %d bytes\n' "$tt" "${jpegtran_times[*]}" "$bytes_t"
printf '   ratios vorlux-cli / jpegtran: time %.2f, bytes %.4f; against the sources: %.4f and %.4f\n' \
  "$(calc "$tl / $tt")" "$(calc "$bytes_l / $bytes_t")" "$(calc "$bytes_l / $input_bytes")" \
  "$(calc "$bytes_t / $input_bytes")"
differing=0
for f in "$work/in"/*.jpg; do
  cmp -s <(djpeg "$f") <(djpeg "$work/out_l/$(basename "$f")") || differing=$((differing + 1))
done
echo "   outputs decoding to other pixels than their source: $differing"
((differing == 0)) || exit 1

echo "== --target-quality $score, -j 2"
rm -rf "$work/out_q"
start=$(date +%s.%N)
"$cli" -j 2 --target-quality "$score" "$work/in" --out-dir "$work/out_q" >"$work/quality.txt" ||
  echo "   (some pictures could not reach the score; see below)"
end=$(date +%s.%N)
files=$(ls "$work/out_q" | wc -l)
bytes_q=$(du -sb --apparent-size "$work/out_q" | cut -f1)
lowest=$(grep -o 'SSIMULACRA2 [-0-9.]*' "$work/quality.txt" | awk '{print $2}' | sort -g | head -1)
printf '   %d files, %d bytes (%.4f of the sources), lowest score %s, %.1f s\n' "$files" \
  "$bytes_q" "$(calc "$bytes_q / $input_bytes")" "${lowest:-none}" "$(calc "$end - $start")"
grep -v 'SSIMULACRA2' "$work/quality.txt" | tail -3 | sed 's/^/   /'
