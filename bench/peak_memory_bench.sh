#!/usr/bin/env bash
# Peak memory of vorlux-cli on an 8000 x 8000 picture: decode, resample and
# encode, against the budget of 8 bytes per pixel + 150 MB. The picture is
# made here: ImageMagick draws a 1000 x 1000 plasma with grain, vorlux-cli
# enlarges it to 8000 x 8000 (a fine JPEG and a BMP of it).
#   bench/peak_memory_bench.sh [build folder]
# With HEAPTRACK=1, a run over the budget is repeated under heaptrack and its
# largest allocations are listed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
cli=$build/src/cli/vorlux-cli
side=8000
for tool in convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "peak_memory_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "peak_memory_bench: build $cli first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== making a $side x $side picture"
convert -seed 7 -size 1000x1000 plasma:fractal -attenuate 0.4 +noise Gaussian "$work/seed.png"
"$cli" "$work/seed.png" --width $side --height $side --luma 4 --chroma 4 -o "$work/big.jpg"
"$cli" "$work/big.jpg" --bmp "$work/big.bmp"
printf '   big.jpg %d MB, big.bmp %d MB\n' $(($(stat -c %s "$work/big.jpg") / 1000000)) \
  $(($(stat -c %s "$work/big.bmp") / 1000000))

pixels=$((side * side))
budget_kb=$(((8 * pixels + 150 * 1000 * 1000) / 1024))
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
peak() {  # kB of the largest resident set
  /usr/bin/time -f %M -o "$work/rss" "$cli" "$@" >/dev/null
  cat "$work/rss"
}

echo "== peak resident set against the budget ($((budget_kb / 1024)) MiB)"
printf '   %-58s %9s %7s\n' "vorlux-cli run" "MiB" "budget"
over=()
report() {
  local name=$1
  shift
  local kb
  kb=$(peak "$@")
  printf '   %-58s %9d %7s\n' "$name" $((kb / 1024)) "$(calc "$kb / $budget_kb")"
  ((kb <= budget_kb)) || over+=("$*")
}
report "big.jpg --bmp (decode)" "$work/big.jpg" --bmp "$work/decoded.bmp"
report "big.jpg -o (decode, encode)" "$work/big.jpg" -o "$work/out.jpg"
report "big.jpg --width 7999 -o (decode, resample, encode)" "$work/big.jpg" --width 7999 \
  -o "$work/out.jpg"
report "big.bmp --width 7999 -o (BMP source)" "$work/big.bmp" --width 7999 -o "$work/out.jpg"
report "big.jpg --width 7999 -o --metrics --preview-bmp" "$work/big.jpg" --width 7999 \
  -o "$work/out.jpg" --metrics --preview-bmp "$work/preview.bmp"
printf '   (budget column: peak / (8 B per pixel + 150 MB); at most 1.000 is within it)\n'

if ((${#over[@]} == 0)); then
  echo "   within the budget: yes"
  exit 0
fi
echo "   within the budget: NO (${#over[@]} runs over)" >&2
if [ "${HEAPTRACK:-0}" = 1 ] && command -v heaptrack >/dev/null; then
  echo "== largest allocations of: vorlux-cli ${over[0]}"
  # shellcheck disable=SC2086
  heaptrack -o "$work/heap" "$cli" ${over[0]} >/dev/null
  heaptrack_print -f "$work"/heap.* --print-peaks 1 --peak-limit 8 --print-allocators 0 \
    --print-temporary 0 --print-leaks 0 2>/dev/null | sed -n '/PEAK MEMORY CONSUMERS/,$p' | head -80
fi
exit 1
