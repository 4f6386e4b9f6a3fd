#!/usr/bin/env bash
# The build gives each layer only the include roots of the layers below it;
# an include that climbs out of its folder with "../" would slip past that.
# Also keeps event-loop yields out of the program.
set -euo pipefail
src="$(cd "$(dirname "$0")/../../src" && pwd)"
status=0

if grep -rnE '^#include "(\.\./|/)' "$src"; then
  echo "layering: include a header through its layer's root (\"imaging/...\"), not by a relative path"
  status=1
fi

if grep -rn 'processEvents' "$src"; then
  echo "layering: the program must not yield to the event loop from inside a command"
  status=1
fi
exit $status
