#!/usr/bin/env bash
# Small files that claim far more than they hold, decoded by vorlux-cli on
# one core: each must be decoded or refused within 5 s (files under 1 MB) and
# with a peak resident set of at most 8 bytes per pixel of what it decodes
# to + 150 MB (a refusal: 150 MB).
#   bench/costly_files_bench.sh [build folder] [folder of files]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/bench}" && pwd)
files=$(cd "${2:-$here/../../shared/fixtures/costly}" && pwd)
cli=$build/src/cli/vorlux-cli
for tool in taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "costly_files_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "costly_files_bench: build $cli first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
side() { od -An -t d4 -j "$2" -N 4 "$1" | awk '{ print ($1 < 0) ? -$1 : $1 }'; }  # BMP header

printf '%-48s %9s %8s %9s %8s  %s\n' file bytes "wall s" "peak MiB" budget result
over=0
for f in "$files"/*; do
  rm -f "$work/out.bmp"
  status=0
  /usr/bin/time -f '%e %M' -o "$work/time" taskset -c 0 "$cli" "$f" --bmp "$work/out.bmp" \
    >/dev/null 2>"$work/err" || status=$?
  read -r wall kb < <(tail -n 1 "$work/time")
  bytes=$(stat -c %s "$f")
  pixels=0
  result=refused
  if ((status == 0)); then
    pixels=$(($(side "$work/out.bmp" 18) * $(side "$work/out.bmp" 22)))
    result="decoded"
  fi
  budget_kb=$(((8 * pixels + 150 * 1000 * 1000) / 1024))
  ratio=$(awk "BEGIN { printf \"%.3f\", $kb / $budget_kb }")
  slow=$(awk "BEGIN { print ($bytes < 1000000 && $wall > 5) }")
  ((kb <= budget_kb)) && ((slow == 0)) || { over=1; result="$result, OVER"; }
  printf '%-48s %9d %8s %9d %8s  %s\n' "$(basename "$f")" "$bytes" "$wall" $((kb / 1024)) "$ratio" \
    "$result"
done
printf '(budget: peak / (8 B per decoded pixel + 150 MB); at most 1.000 is within it)\n'
exit $over
