#!/usr/bin/env bash
# Runs inside the X server started by run_e2e.sh, on a screen at twice the
# density (QT_SCALE_FACTOR=2): 100 % must show one picture pixel per device
# pixel, 200 % and 400 % two and four, while the windows keep their sizes in
# logical pixels.
set -euo pipefail
vorlux=$1 cli=$2 artefacts=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2

# shellcheck source=e2e_common.sh
. "$(dirname "$0")/e2e_common.sh"

# A 1-pixel checkerboard in a red frame 4 pixels wide, 300 x 300 in all: the
# frame finds the picture on the screen, the board shows the pixels' size.
picture="$work/sachovnice.png"
convert -size 292x292 pattern:gray50 -bordercolor red -border 4 PNG24:"$picture"

# The box of pure red in the left half of a window shot (the source view; the
# preview's red is a JPEG's): "W H X Y" in device pixels, or nothing.
red_box() {
  local half box
  half=$(($(identify -format '%w' "$1") / 2))
  box=$(convert "$1" -crop "${half}x100000+0+0" +repage -fill black +opaque '#FF0000' \
    -format '%@' info: 2>/dev/null)
  case "$box" in 0x0*|"") return 0 ;; esac
  echo "$box" | tr 'x+' '  '
}

# Reads one line of device pixels (a row: W 1 X Y, a column: 1 H X Y) and
# prints the lengths of its runs of equal pixels, the first and the last (cut
# by the view's edges, maybe) left out; "grey" when a pixel is neither black
# nor white.
runs() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace gray -depth 8 -compress none pgm:- |
    awk 'NR > 3 { for (i = 1; i <= NF; ++i) {
                    if ($i != 0 && $i != 255) { print "grey"; exit }
                    if (n && $i == last) ++run; else { if (n) r[k++] = run; run = 1 }
                    last = $i; ++n } }
         END { for (i = 1; i < k; ++i) printf "%d ", r[i]; print "" }'
}

# Fails unless every run on each line of the board in the box W H X Y of the
# shot is `zoom` long; prints the runs found.
check_board() {
  local shotfile=$1 zoom=$2 w=$3 h=$4 x=$5 y=$6 k
  for k in 0 1 $((zoom + 1)) 37; do check_line "$zoom" "row $k" "$w" 1 "$x" $((y + k)); done
  for k in 0 1 23; do check_line "$zoom" "column $k" 1 "$h" $((x + k)) "$y"; done
}
check_line() {
  local zoom=$1 what=$2 line count=0 r
  shift 2
  line=$(runs "$shotfile" "$@")
  echo "e2e:   $what: $(echo "$line" | tr ' ' '\n' | sort -n | uniq -c |
    awk 'NF == 2 { printf "%s runs of %s, ", $1, $2 }')"
  [ "$line" != "grey" ] || fail "$what: grey pixels, the picture was smoothed"
  for r in $line; do
    [ "$r" -eq "$zoom" ] || fail "$what: a run of $r device pixels, not $zoom"
    count=$((count + 1))
  done
  [ "$count" -ge 40 ] || fail "$what: only $count runs"
}

# Shows the whole picture at `zoom` and checks it: the frame's box is 300 x
# zoom device pixels a side, and the board inside it is made of runs of zoom.
check_whole() {
  local zoom=$1 want=$(($1 * 300)) box="" w=0 h=0 x y shotfile="$artefacts/hidpi-$(($1 * 100)).png"
  for _ in $(seq 1 100); do
    import -window "$loaded" "$shotfile" 2>/dev/null || true
    box=$(red_box "$shotfile" || true)
    [ -n "$box" ] && read -r w h x y <<<"$box" && [ "$w" -eq "$want" ] && [ "$h" -eq "$want" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "$((zoom * 100)) %: no picture in the source view"
  echo "e2e:   $((zoom * 100)) %: the 300 x 300 picture covers ${w}x${h} device pixels at $x,$y"
  [ "$w" -eq "$want" ] && [ "$h" -eq "$want" ] ||
    fail "$((zoom * 100)) %: the picture covers ${w}x${h} device pixels, not ${want}x${want}"
  origin_x=$x origin_y=$y
  check_board "$shotfile" "$zoom" $((want - 8 * zoom)) $((want - 8 * zoom)) \
    $((x + 4 * zoom)) $((y + 4 * zoom))
}

xdotool mousemove 0 0 || true
"$vorlux" > "$artefacts/stdout.log" 2> "$artefacts/stderr.log" &
pid=$!

step "start-up window at twice the density"
ufrm=$(wait_window "^Vorlux$") || fail "the start-up window did not appear"
# 732 x 545 logical pixels, each 2 x 2 device pixels.
[ "$(size_of "$ufrm")" = "1464x1090" ] || fail "start-up window is $(size_of "$ufrm"), not 1464x1090"
keys "$ufrm" Return

step "open the checkerboard"
main=$(wait_window "^ Vorlux - Optimalizace JPG a vUZE$") || fail "the main window did not appear"
keys "$main" ctrl+o
dialog=$(wait_dialog "$main") || fail "the Open dialog did not appear"
answer_dialog "$dialog" "$picture" || fail "the Open dialog did not take the path"
loaded=$(wait_window "Vorlux Shw.verze - Optimalizace JPG a vUZE      $work") || fail "the picture was not opened"
echo "e2e:   main window: $(size_of "$loaded") device pixels"

step "100 %: one device pixel per picture pixel"
check_whole 1
step "200 %"
keys "$loaded" F2
check_whole 2
step "400 %"
# The view keeps the picture's centre in its centre: the board fills it from
# the corner where the picture started at 100 %.
keys "$loaded" F3
sleep 1
shotfile="$artefacts/hidpi-400.png"
import -window "$loaded" "$shotfile" 2>/dev/null || fail "no shot of the window"
[ -z "$(red_box "$shotfile")" ] || fail "400 %: the frame is still in view"
check_board "$shotfile" 4 500 500 "$origin_x" "$origin_y"
step "back to 100 %"
keys "$loaded" F1
check_whole 1

step "exit"
keys "$loaded" ctrl+x
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then fail "Ctrl+X did not end the program"; fi
status=0; wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
step "passed"
