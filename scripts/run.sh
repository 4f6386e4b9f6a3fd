#!/usr/bin/env bash
# Builds Vorlux (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target vorlux vorlux-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Vorlux is a desktop program; to run it without a screen use:" >&2
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' build/release/vorlux" >&2
  exit 1
fi
exec build/release/vorlux "$@"
