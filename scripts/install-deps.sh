#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs; a no-op when all are present.
#   install-deps.sh run    what building and running the program needs
#   install-deps.sh test   that plus tests, sanitizers, fuzzing, packaging and benchmarks
# Only the package install is done with root rights: directly when run as
# root, through sudo otherwise. Nothing else in the scripts runs as root.
set -euo pipefail

run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n
  libjpeg62-turbo-dev libtiff-dev libpng-dev
  # DejaVu Sans Condensed, the captions' font, is in -extra; -core has the plain face.
  fonts-dejavu-core fonts-dejavu-extra
)
test_packages=(
  clang clang-format libclang-rt-14-dev ccache
  libgtest-dev libgmock-dev libbenchmark-dev libturbojpeg0-dev libjpeg-turbo-progs
  xvfb xauth xdotool x11-utils imagemagick libvips-tools butteraugli
  desktop-file-utils appstream dpkg-dev time
  # The batch over ssh hosts on loopback addresses, spread by GNU parallel.
  openssh-server openssh-client parallel procps
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root (apt-get install ${missing[*]}), then run this again." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
