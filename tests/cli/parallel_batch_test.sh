#!/usr/bin/env bash
# A batch on two jobs, a damaged picture among the good ones: every good
# picture is converted, the damaged one reported, exit 1. In the
# ThreadSanitizer build a race ends the tool with its own exit code (66).
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vstup s mezerou" "$work/výstup"
for i in 1 2 3 4 5 6; do
  convert -size "$((90 + i * 7))x$((60 + i * 5))" "plasma:fractal" -seed "$i" "$work/vstup s mezerou/obrázek $i.png"
done
printf 'not a picture' > "$work/vstup s mezerou/poškozený.jpg"
status=0
"$cli" -j 2 -q --out-dir "$work/výstup" "$work/vstup s mezerou" || status=$?
[ "$status" -eq 1 ] || { echo "expected exit 1 (one damaged picture), got $status" >&2; exit 1; }
count=$(find "$work/výstup" -name '*.jpg' | wc -l)
[ "$count" -eq 6 ] || { echo "expected 6 outputs, found $count" >&2; exit 1; }
echo "parallel batch: 6 converted, 1 refused"
