#!/usr/bin/env bash
# Runs inside the X server started by run_e2e.sh.
set -euo pipefail
vorlux=$1 cli=$2 artefacts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb

# shellcheck source=e2e_common.sh
. "$(dirname "$0")/e2e_common.sh"

# A picture with blanks in its path. (Czech names are covered by the unit tests:
# xdotool types letters missing from the keymap unreliably on a busy machine.)
picture="$work/foto s mezerou.png"
convert -size 640x480 gradient:navy-orange "$picture"

# Keep the pointer off the views, whose tooltips would pop up as windows.
xdotool mousemove 0 0 || true
"$vorlux" > "$artefacts/stdout.log" 2> "$artefacts/stderr.log" &
pid=$!

step "start-up window"
ufrm=$(wait_window "^Vorlux$") || fail "the start-up window did not appear"
[ "$(size_of "$ufrm")" = "732x545" ] || fail "start-up window is $(size_of "$ufrm"), not 732x545"
main=$(xdotool search --onlyvisible --name "Optimalizace JPG a vUZE" 2>/dev/null | head -n 1 || true)
[ -z "$main" ] || fail "the main window is visible before the start-up window is dismissed"
sleep 0.5; shot "$ufrm" startup-window
keys "$ufrm" Return

step "main window"
main=$(wait_window "^ Vorlux - Optimalizace JPG a vUZE$") || fail "the main window did not appear with its caption"
sleep 0.5; shot "$main" main-window-empty

step "open a picture through the file dialog"
keys "$main" ctrl+o
dialog=$(wait_dialog "$main") || fail "the Open dialog did not appear"
answer_dialog "$dialog" "$picture" || fail "the Open dialog did not take the path"
loaded=$(wait_window "Vorlux Shw.verze - Optimalizace JPG a vUZE      $work") || fail "the picture was not opened"
sleep 0.5; shot "$loaded" main-window-loaded

step "move the luminance factor with the keyboard"
# Focus goes to the first control of the settings frame; Page Down moves a bar by 10.
keys "$loaded" Tab Tab Tab Next
sleep 1

step "save as"
keys "$loaded" ctrl+s
dialog=$(wait_dialog "$loaded") || fail "the Save As dialog did not appear"
answer_dialog "$dialog" "$work/vystup" || fail "the Save As dialog did not take the path"
for _ in $(seq 1 300); do [ -f "$work/vystup.JPG" ] && break; sleep 0.1; done
[ -f "$work/vystup.JPG" ] || fail "Save As wrote no file"
info=$("$cli" --info "$work/vystup.JPG") || fail "the saved file is not a picture"
case "$info" in "640 480 "*) ;; *) fail "saved picture is '$info', not 640 x 480";; esac
cp "$work/vystup.JPG" "$artefacts/saved.jpg"

step "help: the usage document"
keys "$loaded" alt
sleep 0.3; xdotool key Left; sleep 0.3; xdotool key Down; sleep 0.3; xdotool key Return
help=""
for _ in $(seq 1 300); do
  help=$(xdotool search --onlyvisible --classname "vorlux" 2>/dev/null | while read -r w; do
    [ "$(size_of "$w")" = "740x572" ] && echo "$w"; done | head -n 1 || true)
  [ -n "$help" ] && break; sleep 0.1
done
[ -n "$help" ] || fail "the help window did not appear"
sleep 0.5; shot "$help" help-usage-document

step "exit"
keys "$loaded" ctrl+x
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then fail "Ctrl+X did not end the program"; fi
status=0; wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
step "passed"
