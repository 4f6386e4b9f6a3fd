#!/usr/bin/env bash
# Installs the build tree $1 under the prefix $2 and checks what is there.
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "install tree: $*" >&2; failures=$((failures + 1)); }
need() { [ -e "$prefix/$1" ] || fail "missing $1"; }

need bin/vorlux
need bin/vorlux-cli
need share/vorlux/Vorlux.rtf
need share/vorlux/TessalySw.rtf
ls "$prefix"/bin/*.rtf >/dev/null 2>&1 && fail "help documents in bin/"

id=cz.vorlux.Vorlux
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
need share/applications/$id.desktop
need share/metainfo/$id.metainfo.xml
need share/mime/packages/vorlux-softimage-pic.xml
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo" >&2 || true
  fail "metainfo does not validate"
}
grep -qx 'Exec=vorlux %f' "$desktop" || fail "Exec line"
grep -qx "Icon=$id" "$desktop" || fail "Icon line"
mime=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | grep -c .)
[ "$mime" -eq 7 ] || fail "$mime MIME types instead of 7"

for size in 16 22 24 32 48 64 128 256; do
  icon=share/icons/hicolor/${size}x${size}/apps/$id.png
  need "$icon"
  [ -e "$prefix/$icon" ] || continue
  # Width and height from the PNG header.
  read -r w h < <(od -An -tu1 -j16 -N8 "$prefix/$icon" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" -eq "$size" ] && [ "$h" -eq "$size" ] || fail "$icon is ${w}x${h}"
done

# The installed command-line tool runs and converts a picture.
# Read whole first: grep -q stops reading at the match, and the tool's later
# writes into the closed pipe would end it by SIGPIPE.
help=$("$prefix/bin/vorlux-cli" --help) || fail "vorlux-cli --help exits with $?"
grep -q -- --out-dir <<<"$help" || fail "vorlux-cli --help"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(dirname "$0")/../../resources/pictures/about.jpg" "$work/o obrázku.jpg"
"$prefix/bin/vorlux-cli" -q "$work/o obrázku.jpg" --out-dir "$work/výstup" || fail "vorlux-cli batch"
[ -s "$work/výstup/o obrázku.jpg" ] || fail "vorlux-cli wrote nothing"

[ "$failures" -eq 0 ] && echo "install tree: ok"
exit "$failures"
