#!/usr/bin/env bash
# scripts/parallel-batch.sh with -0: a NUL-separated list whose names hold
# spaces, a tab and a line break goes out in chunks of whole names, and
# every output is what one machine writes. The chunks run on this machine
# (parallel's ":" login), so no ssh is needed.
#   recipe_nul_list_test.sh VORLUX_CLI
set -euo pipefail
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
recipe=$here/../../scripts/parallel-batch.sh
for tool in parallel convert; do
  command -v "$tool" >/dev/null || { echo "nul list: $tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "nul list: $*" >&2
  exit 1
}
cd "$work"
mkdir -p "alba/léto 2020"
names=("alba/léto 2020/první.png" $'alba/léto 2020/druhý\nřádek.png' "alba/třetí.png"
  $'alba/\tčtvrtý.png' "alba/pátý.png")
for i in "${!names[@]}"; do
  convert -size "$((40 + i))x30" -seed "$i" plasma:fractal "${names[$i]}"
done
printf '%s\0' "${names[@]}" >list
"$cli" -q -0 --files-from list --out-dir single
echo : >hosts
status=0
PARALLEL_HOME="$work/parallel" VORLUX_CLI="$cli" VORLUX_CHUNK=2 VORLUX_JOBLOG="$work/joblog" \
  "$recipe" hosts list shared -0 || status=$?
[ "$status" -eq 0 ] || fail "the recipe ended with $status"
chunks=$(awk -F'\t' 'NR > 1 && $7 == 0' joblog | wc -l)
[ "$chunks" -eq 3 ] || fail "$chunks chunks done for 5 names in chunks of 2"
files=$(find shared -type f -printf x | wc -c)
[ "$files" -eq 5 ] || fail "$files files in the output folder"
diff -r single shared >/dev/null || fail "the outputs differ from one machine's"
echo "nul list: 5 names in 3 chunks, every output as one machine writes it"
