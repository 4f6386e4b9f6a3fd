#!/usr/bin/env bash
# Builds and runs every test three times: a normal build (g++, warnings as
# errors), whose Debian package is then installed and run; a clang build
# with AddressSanitizer and UndefinedBehaviorSanitizer that also runs each
# fuzz target on its seed corpus for a fixed time; and a ThreadSanitizer
# build of the tests that use threads.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== normal build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLUX_WERROR=ON \
  "${launcher[@]}" >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

echo "== Debian package"
# Made from the tested build, installed with dpkg, run, removed again.
scripts/check-package.sh build/test

echo "== sanitizer build"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DVORLUX_SANITIZE=ON -DVORLUX_FUZZ=ON -DVORLUX_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE benchmark-only

echo "== thread sanitizer build"
# Only the tests whose code runs on several threads: the resampler, the
# encoder, the preview's compression jobs and the command line's batch.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVORLUX_TSAN=ON -DVORLUX_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build build/tsan -j "$jobs" --target tsan_tests
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threads
