#!/usr/bin/env bash
# The threaded parts under the thread sanitizer, built by clang in build/tsan:
# the unit and end-to-end tests of the picture path, the host and the
# recompiler's runtime, then the program itself on the synthetic set in a
# virtual X display (interpreter and recompiler; scales 1, 2, 4 and 6, with
# and without supersampling; and the scale and shape keys mid-run). Any
# report, from a test, a program a test started or a run here, fails it.
# Extra arguments go to ctest. QN_TSAN_BUILD_DIR names another build folder:
# an absolute one, or one relative to the checkout, as the other tools take
# theirs, whatever the working folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
build=${QN_TSAN_BUILD_DIR:-build/tsan}
# Absolute from here on: the program runs happen in folders of their own.
[[ $build = /* ]] || build=$root/$build
jobs=$(nproc)
# The same clang, runtime and symbolizer as the fuzz build.
source tools/fuzz_config.sh
test_dirs=(video polygons smoothing host host_app menu program_run rec x64 sdl3)

# -O1 with assertions, as the fuzz build: quick to build, and line tables
# are all a report needs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_TSAN=ON -DQN_BENCH=OFF \
      -DCMAKE_C_COMPILER="$qn_clang" -DCMAKE_CXX_COMPILER="$qn_clangxx" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only"
targets=(quorren synth_romset x_server_run)
for d in "${test_dirs[@]}"; do targets+=("tests/$d/all"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# Every process writes its reports to logs/tsan.<pid> and stops at the
# first; the logs are the verdict, since not every test looks at the exit
# status of the program it started. A crash is left to the system (the
# guard-page test crashes on purpose), so that every log is a report.
# Left to merge reports of one address or one pair of stacks, the sanitizer
# dropped a race's first report in about half the runs here; with the first
# report ending the process there is nothing to merge.
logs=$build/tsan_logs
rm -rf "$logs"
mkdir -p "$logs"
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppress_equal_stacks=0 suppress_equal_addresses=0 \
second_deadlock_stack=1 handle_segv=0 log_path=$logs/tsan \
external_symbolizer_path=$ASAN_SYMBOLIZER_PATH"
# The software OpenGL of the virtual display runs its own threads, which
# synchronise in ways the sanitizer cannot see (it reports their mutexes and
# barriers): its drawing threads and its shader cache's disk threads. Without
# them it draws on the calling thread and keeps no cache.
export LP_NUM_THREADS=0
export MESA_SHADER_CACHE_DISABLE=true

failed=0
names=$(for d in "${test_dirs[@]}"; do
          ctest --test-dir "$build/tests/$d" -N | sed -n 's/^ *Test *#[0-9]*: //p'
        done | paste -sd '|')
ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "^($names)\$" "$@" || failed=1

# The program runs on an X server of its own per run (x_server_run, as the
# window tests do), which picks a free display number itself.
runs=$build/tsan_runs
rm -rf "$runs"
mkdir -p "$runs"
x_server_run=$build/tests/support/x_display/x_server_run
xvfb=$(command -v Xvfb) || { echo "tsan: Xvfb is missing (tools/setup.sh installs it)" >&2; exit 1; }

# A set per supersampling setting; the scale comes from the command line.
for aa in 1 2; do
  "$build/tools/synth_romset/synth_romset" "$runs/set_aa$aa" >/dev/null
  echo "antialiasing = $aa" >"$runs/set_aa$aa/settings.ini"
done

# run NAME AA KEYS ARGS...: one run of QN_QUIT_AFTER passes (more when keys
# are pressed: from pass 30, one every 6) in its own folder, where the
# program leaves build/host_last.png at the end.
run() {
  local name=$1 aa=$2 keys=$3
  shift 3
  local dir=$runs/$name passes=40
  [ -n "$keys" ] && passes=$((30 + 6 * $(tr ',' '\n' <<<"$keys" | wc -l) + 6))
  mkdir -p "$dir/build"
  local start=$SECONDS status=0
  (cd "$dir" && SDL_AUDIODRIVER=dummy QN_QUIT_AFTER=$passes QN_MENU_KEYS=$keys \
     timeout -k 10 900 "$x_server_run" "$xvfb" "$build/quorren" --arcade "$@" "$runs/set_aa$aa" \
     >stdout.txt 2>stderr.txt) ||
    status=$?
  if [ "$status" -ne 0 ] || ! [ -s "$dir/build/host_last.png" ]; then
    echo "tsan: program run $name ($*, antialiasing $aa) failed with exit status $status:"
    tail -n 20 "$dir/stderr.txt"
    failed=1
  else
    echo "tsan: program run $name ($*, antialiasing $aa) passed in $((SECONDS - start)) s"
  fi
}
for mode in interp rec; do
  flag=()
  [ "$mode" = interp ] && flag=(--interp)
  for scale in 1 2 4 6; do
    run "${mode}_scale${scale}" 1 "" "${flag[@]}" --scale "$scale"
    # At 6 the render factor has no room left for supersampling.
    if [ "$scale" -lt 6 ]; then
      run "${mode}_scale${scale}_aa2" 2 "" "${flag[@]}" --scale "$scale"
    fi
  done
  # The picture path rebuilt under way: scale up through 2, 3 and 4, and
  # every picture shape.
  run "${mode}_keys" 2 "F5,F6,F5,F6,F5,F6,F6,F6" "${flag[@]}" --scale 1
done

shopt -s nullglob
reports=("$logs"/tsan.*)
if [ ${#reports[@]} -gt 0 ]; then
  for r in "${reports[@]}"; do
    echo "==== $r"
    cat "$r"
  done
  echo "tsan: ${#reports[@]} process(es) reported"
  failed=1
fi
[ "$failed" = 0 ] && echo "tsan: no reports"
exit "$failed"
