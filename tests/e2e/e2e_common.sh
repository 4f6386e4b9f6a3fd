# Helpers of the end-to-end sessions; sourced, with $artefacts set and $pid
# naming the program once it runs.
fail() {
  echo "e2e: FAIL: $*" >&2
  import -window root "$artefacts/failure-screen.png" 2>/dev/null || true
  xdotool search --onlyvisible --name '.*' getwindowname %@ >&2 2>/dev/null || true
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  # What the program itself said is the first clue, and the artefacts folder
  # may be gone with the build tree.
  [ -s "$artefacts/stderr.log" ] && { echo "e2e: vorlux's stderr:"; tail -n 40 "$artefacts/stderr.log"; } >&2
  exit 1
}
step() { echo "e2e: $*"; }
# Waits for a visible window whose title matches $1; prints its id.
wait_window() {
  local id
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits for a visible window other than those named (a dialog); prints its id.
wait_dialog() {
  local w
  for _ in $(seq 1 300); do
    # Titled windows only: tooltips and menus have no title.
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      case " $* " in *" $w "*) continue ;; esac
      echo "$w"; return 0
    done
    sleep 0.1
  done
  return 1
}
# Types a path into a file dialog's name field and accepts it; retries when a
# busy machine lost the keystrokes.
answer_dialog() {
  local dialog=$1 text=$2
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 30 "$text"
    sleep 0.3
    xdotool key Return
    for _ in $(seq 1 50); do
      xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$dialog" || return 0
      sleep 0.1
    done
  done
  return 1
}
size_of() { xwininfo -id "$1" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w"x"h}'; }
shot() { import -window "$1" "$artefacts/$2.png" 2>/dev/null || true; }
keys() { local w=$1; shift; xdotool windowfocus --sync "$w" 2>/dev/null || true; xdotool key --clearmodifiers "$@"; }

