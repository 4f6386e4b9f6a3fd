#!/usr/bin/env bash
# The source folders are layers; an include may only point to the same or a
# lower one. Also keeps event-loop yields out of the program.
set -euo pipefail
src="$(cd "$(dirname "$0")/../../src" && pwd)"
status=0

# folder: the folders it may include from (besides itself)
declare -A allowed=(
  [imaging]=""
  [rtf]="imaging"
  [paths]=""
  [view]="imaging"
  [app]="imaging"
  [windows]="imaging view app rtf paths"
  [startup]="imaging view app rtf paths windows"
  [cli]="imaging paths"
)

for layer in "${!allowed[@]}"; do
  [ -d "$src/$layer" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")
    [ "$target" = "$layer" ] && continue
    [ -d "$src/$target" ] || continue  # a subfolder of this layer (decoders/, jpeg/)
    case " ${allowed[$layer]} " in
      *" $target "*) ;;
      *) echo "layering: ${file#"$src"/} includes $target/, above or beside $layer/"; status=1 ;;
    esac
  done < <(grep -rHE '^#include "[a-z_]+/' "$src/$layer" || true)
done

if grep -rn 'processEvents' "$src"; then
  echo "layering: the program must not yield to the event loop from inside a command"
  status=1
fi
exit $status
