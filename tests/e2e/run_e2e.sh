#!/usr/bin/env bash
# Starts the real vorlux binary under Xvfb and drives one optimisation round.
# Usage: run_e2e.sh VORLUX VORLUX_CLI ARTEFACT_DIR
set -euo pipefail
vorlux=$1 cli=$2 artefacts=$3
mkdir -p "$artefacts"
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$(dirname "$0")/e2e_session.sh" "$vorlux" "$cli" "$artefacts"
