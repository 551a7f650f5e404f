#!/usr/bin/env bash
# Builds the fuzz targets (clang, -DQN_FUZZ=ON) in build/fuzz, replays every
# seed and regression input of fuzz/corpus, then fuzzes each target for
# QN_FUZZ_SECONDS seconds (default 10), as many at once as there are cores.
# New inputs go to a scratch folder, never into the repository's corpus.
# Exits non-zero on any crash, leak, timeout or sanitizer report; the failing
# input is kept in build/fuzz/findings. Everything a run writes stays in the
# build folder: the scratch folder build/fuzz/scratch (each target's logs, new
# inputs and TMPDIR, where the targets write their files) is cleared when a
# run starts, since a finding ends a target without its own clean-up, and
# removed when the run passes; after a finding it is kept for a look.
#   QN_FUZZ_SECONDS=600 tools/fuzz.sh [target ...]   # a longer local campaign
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
seconds=${QN_FUZZ_SECONDS:-10}
jobs=${QN_FUZZ_JOBS:-$(nproc)}
build=${QN_FUZZ_BUILD_DIR:-build/fuzz}
started=$(date +%s)

source tools/fuzz_config.sh
qn_fuzz_configure "$build"
cmake --build "$build" -j "$jobs" --target fuzz_targets
built=$(date +%s)

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd fuzz/corpus && ls -d fuzz_* | sort)
fi

build_abs="$root/$build"
[[ $build = /* ]] && build_abs="$build"
findings="$build_abs/findings"
mkdir -p "$findings"
scratch="$build_abs/scratch"
rm -rf "$scratch"
mkdir -p "$scratch"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A slow input is a finding too: 25 s for one input, 2 GB for the process.
common=(-rss_limit_mb=2048 -timeout=25 -print_final_stats=1)

# Each target's own TMPDIR (fuzz/fuzz_support.h writes its inputs' files
# there), fresh for each run of a target.
target_tmp() {
  rm -rf "$scratch/$1.tmp"
  mkdir -p "$scratch/$1.tmp"
  echo "$scratch/$1.tmp"
}

# Every kept input must run clean.
for t in "${targets[@]}"; do
  echo "fuzz: replaying fuzz/corpus/$t"
  if ! TMPDIR=$(target_tmp "$t") "$build/fuzz/$t" "${common[@]}" -runs=0 -artifact_prefix="$findings/$t-" \
       "fuzz/corpus/$t" >"$scratch/$t.replay.log" 2>&1; then
    cat "$scratch/$t.replay.log"
    echo "fuzz: $t fails on its corpus"
    exit 1
  fi
done
replayed=$(date +%s)

# Then each target fuzzes for a fixed time, starting from its corpus.
run_one() {
  local t=$1
  mkdir -p "$scratch/$t"
  TMPDIR=$(target_tmp "$t") "$build/fuzz/$t" "${common[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$findings/$t-" "$scratch/$t" "fuzz/corpus/$t" >"$scratch/$t.log" 2>&1
}
failed=()
pids=()
names=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  t=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz: $t $(grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$t.log" | tail -1)"
  else
    tail -60 "$scratch/$t.log"
    failed+=("$t")
  fi
done
done_at=$(date +%s)
echo "fuzz: build $((built - started)) s, replay $((replayed - built)) s, fuzzing $((done_at - replayed)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; inputs in $findings"
  exit 1
fi
rm -rf "$scratch"
echo "fuzz: ${#targets[@]} targets clean"
