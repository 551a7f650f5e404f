#!/usr/bin/env bash
# Builds the unit tests in build/fuzz (clang, the address and undefined-behaviour
# sanitizers, see tools/fuzz_config.sh) and runs them there; any report fails
# the test. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
source tools/fuzz_config.sh
build=${QN_FUZZ_BUILD_DIR:-build/fuzz}
jobs=$(nproc)
qn_fuzz_configure "$build"
cmake --build "$build" -j "$jobs" --target qn_unit_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -L unit "$@"
