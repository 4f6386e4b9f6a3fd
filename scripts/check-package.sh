#!/usr/bin/env bash
# Makes the Debian package from a finished build, installs it with dpkg, runs
# the installed programs and removes the package again. Needs root rights
# for dpkg (directly or through sudo).
#   scripts/check-package.sh [build folder, default build/test]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/test}" && pwd)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

if dpkg-query -W -f='${Status}' vorlux 2>/dev/null | grep -q "install ok installed"; then
  echo "check-package: a vorlux package is installed already; remove it first" >&2
  exit 1
fi

rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
deb=$(ls "$build"/package/vorlux_*.deb)
echo "check-package: $(basename "$deb")"
depends=$(dpkg-deb --field "$deb" Depends)
echo "  Depends: $depends"
for lib in libqt6core6 libqt6widgets6 libjpeg62-turbo libtiff6 libpng16-16 libc6 \
  qt6-translations-l10n fonts-dejavu-core fonts-dejavu-extra; do
  [[ ", $depends," == *", $lib"[\ ,]* ]] || { echo "check-package: Depends lacks $lib" >&2; exit 1; }
done

"${as_root[@]}" dpkg -i "$deb" >/dev/null
trap '"${as_root[@]}" dpkg -r vorlux >/dev/null' EXIT

failures=0
fail() { echo "check-package: $*" >&2; failures=$((failures + 1)); }
[ -x /usr/bin/vorlux ] || fail "no /usr/bin/vorlux"
/usr/bin/vorlux-cli --help | grep -- --out-dir >/dev/null || fail "/usr/bin/vorlux-cli --help"
for f in /usr/share/vorlux/Vorlux.rtf /usr/share/vorlux/TessalySw.rtf \
  /usr/share/icons/hicolor/256x256/apps/cz.vorlux.Vorlux.png \
  /usr/share/metainfo/cz.vorlux.Vorlux.metainfo.xml; do
  [ -s "$f" ] || fail "no $f"
done
desktop-file-validate /usr/share/applications/cz.vorlux.Vorlux.desktop || fail "desktop entry"
work=$(mktemp -d)
trap 'rm -rf "$work"; "${as_root[@]}" dpkg -r vorlux >/dev/null' EXIT
cp resources/pictures/sample.jpg "$work/ukázka.jpg"
/usr/bin/vorlux-cli -q "$work" --out-dir "$work/výstup" --target-size 50% ||
  fail "/usr/bin/vorlux-cli batch"
[ -s "$work/výstup/ukázka.jpg" ] || fail "the installed vorlux-cli wrote nothing"

[ "$failures" -eq 0 ] && echo "check-package: installed and ran"
exit "$failures"
