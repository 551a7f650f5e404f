#!/usr/bin/env bash
# Sets up, builds the program and the synthetic-set tool, and starts the
# program; arguments go to the program. The tests and benchmarks are left to
# tools/test.sh, which builds them in the same folder with the same options.
# The build happens in the repository; the program runs in the caller's
# folder, so a relative FOLDER or QN_DATA means what was typed.
set -euo pipefail
caller=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
build=${QN_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target quorren synth_romset
case $build in
  /*) ;;
  *) build=$root/$build ;;
esac
if [ ! -x "$build/quorren" ]; then
  echo "run: the build did not produce $build/quorren." >&2
  exit 1
fi
cd "$caller"
exec "$build/quorren" "$@"
