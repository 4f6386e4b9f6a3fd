#!/usr/bin/env bash
# Whole-process cost of a full decode: vorlux-cli --info against djpeg to
# /dev/null on the same photo, in the same run. Prints hyperfine's ratio and
# each process's page faults and peak memory.
#   bench/cli_info_vs_djpeg.sh BUILD_DIR [PHOTO]
set -euo pipefail
build=${1:?build directory}
photo=${2:-$(dirname "$0")/../../shared/photos/dragonfly-6000x4000-upscaled.jpg}
cli="$build/src/cli/vorlux-cli"
hyperfine -N -w 2 -r 15 "$cli --info $photo" "djpeg -outfile /dev/null $photo"
for command in "$cli --info $photo" "djpeg -outfile /dev/null $photo"; do
  /usr/bin/time -f "%U s user, %S s system, %R minor faults, %M KB peak: $command" $command >/dev/null
done
