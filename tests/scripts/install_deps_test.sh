#!/usr/bin/env bash
# Checks who runs apt-get in scripts/install-deps.sh, with stand-ins for
# dpkg-query, id, sudo and apt-get on PATH: root installs directly, a user
# through sudo, a user without sudo gets a message; "run" asks for no test tools.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# make_stubs UID WITH_SUDO: a bin folder in which every package is missing.
make_stubs() {
  local bin="$work/bin-$1-$2"
  mkdir -p "$bin"
  printf '#!/bin/sh\nexit 1\n' >"$bin/dpkg-query"
  printf '#!/bin/sh\necho %s\n' "$1" >"$bin/id"
  printf '#!/bin/sh\necho "apt-get $*" >>"%s/log"\n' "$work" >"$bin/apt-get"
  if [ "$2" = yes ]; then
    printf '#!/bin/sh\necho "sudo $1" >>"%s/log"\n"$@"\n' "$work" >"$bin/sudo"
  fi
  # env must stay reachable: the script calls apt-get through it.
  ln -sf "$(command -v env)" "$bin/env"
  ln -sf "$(command -v grep)" "$bin/grep"
  chmod +x "$bin"/*
  echo "$bin"
}

run_case() {  # run_case UID WITH_SUDO GROUP -> sets rc, log, err
  local bin
  bin=$(make_stubs "$1" "$2")
  : >"$work/log"
  PATH="$bin" /bin/bash "$script" "$3" >"$work/out" 2>"$work/err"
  rc=$?
  log=$(cat "$work/log")
  err=$(cat "$work/err")
}

run_case 0 no test
[ "$rc" -eq 0 ] || fail "root: exit $rc ($err)"
grep -q '^apt-get install' <<<"$log" || fail "root: apt-get install not run"
grep -q '^sudo' <<<"$log" && fail "root: sudo used"

run_case 1000 yes test
[ "$rc" -eq 0 ] || fail "user with sudo: exit $rc ($err)"
grep -q '^sudo env' <<<"$log" || fail "user with sudo: apt-get not run through sudo"
grep -q 'libgtest-dev' <<<"$log" || fail "test group lacks the test packages"

run_case 1000 no test
[ "$rc" -eq 1 ] || fail "user without sudo: exit $rc, want 1"
[ -z "$log" ] || fail "user without sudo: something was run: $log"
grep -q 'Install them as root' <<<"$err" || fail "user without sudo: no clear message: $err"

run_case 0 no run
grep -q 'qt6-base-dev' <<<"$log" || fail "run group lacks Qt"
grep -qE 'libgtest-dev|clang |libvips-tools|xvfb' <<<"$log" && fail "run group installs test tools: $log"

[ "$failures" -eq 0 ] && echo "install-deps: all cases pass"
exit $((failures > 0))
