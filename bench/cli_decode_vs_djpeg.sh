#!/usr/bin/env bash
# Whole-process cost of a full decode: vorlux-cli --bmp against djpeg -bmp on
# the same photo, in the same run, both writing the bitmap to a temporary
# file. Prints hyperfine's ratio and each process's page faults and peak
# memory. (--info reads the header only.)
#   bench/cli_decode_vs_djpeg.sh BUILD_DIR [PHOTO]
set -euo pipefail
build=${1:?build directory}
photo=${2:-$(dirname "$0")/../../shared/photos/dragonfly-6000x4000-upscaled.jpg}
cli="$build/src/cli/vorlux-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ours="$cli $photo --bmp $work/ours.bmp --overwrite"
theirs="djpeg -bmp -outfile $work/theirs.bmp $photo"
hyperfine -N -w 2 -r 15 "$ours" "$theirs"
for command in "$ours" "$theirs"; do
  /usr/bin/time -f "%U s user, %S s system, %R minor faults, %M KB peak: $command" $command >/dev/null
done
