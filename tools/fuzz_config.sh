# Sourced by tools/fuzz.sh and tools/sanitize.sh: configures the clang build in
# which every library carries the fuzzer's coverage and the address and
# undefined-behaviour sanitizers. The fuzz targets and the unit tests share it,
# so the libraries compile once for both. -O1 with assertions: quick to build,
# and fast enough to fuzz.
# One clang throughout: the compiler, its sanitizer and fuzzer runtime
# (libclang-rt-N-dev) and the symbolizer come from the same version, named in
# tools/packages.txt, whatever the distribution's default clang is.
qn_clang_version=14
qn_clang=clang-$qn_clang_version
qn_clangxx=clang++-$qn_clang_version
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-$qn_clang_version
export UBSAN_SYMBOLIZER_PATH=$ASAN_SYMBOLIZER_PATH

qn_fuzz_configure() {
  local tool
  for tool in "$qn_clang" "$qn_clangxx" "$ASAN_SYMBOLIZER_PATH"; do
    if ! command -v "$tool" >/dev/null; then
      echo "fuzz_config: $tool is missing (tools/setup.sh installs it from tools/packages.txt)" >&2
      return 1
    fi
  done
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_FUZZ=ON \
        -DCMAKE_C_COMPILER="$qn_clang" -DCMAKE_CXX_COMPILER="$qn_clangxx" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1
}
