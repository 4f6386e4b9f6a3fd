#!/usr/bin/env bash
# Starts the real vorlux binary under Xvfb and drives one session with it:
# by default one optimisation round (e2e_session.sh).
# Usage: run_e2e.sh VORLUX VORLUX_CLI ARTEFACT_DIR [SESSION_SCRIPT [SCREEN]]
# SCREEN is Xvfb's WIDTHxHEIGHTxDEPTH, 1280x1024x24 unless given.
set -euo pipefail
vorlux=$1 cli=$2 artefacts=$3 session=${4:-e2e_session.sh} screen=${5:-1280x1024x24}
mkdir -p "$artefacts"
scratch=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it accepts
# clients: no lock-file scan, no race with other servers, no xauth.
# -noreset: by default the server resets whenever its last client leaves, and
# a client that connects during the reset (the program, right after
# xdotool's short visits) is refused.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$scratch/display" \
  2>"$artefacts/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 1 200); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "e2e: Xvfb did not start:" >&2; cat "$artefacts/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "e2e: Xvfb gave no display within 20 s" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' < "$scratch/display")"
unset XAUTHORITY
# Wait until the server answers before starting anything.
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "e2e: the X server on $DISPLAY does not answer" >&2; cat "$artefacts/xvfb.log" >&2; exit 1; }
bash "$(dirname "$0")/$session" "$vorlux" "$cli" "$artefacts"
