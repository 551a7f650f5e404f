# Sourced by tools/fuzz.sh and tools/sanitize.sh: configures the clang build in
# which every library carries the fuzzer's coverage and the address and
# undefined-behaviour sanitizers. The fuzz targets and the unit tests share it,
# so the libraries compile once for both. -O1 with assertions: quick to build,
# and fast enough to fuzz.
qn_fuzz_configure() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1
}
