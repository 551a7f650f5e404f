#!/usr/bin/env bash
# The program's speed in a real window: for each scale, one run of the
# synthetic set on an X server of its own (Xvfb), with QN_PERF's two-second
# reports, the processor time it took and the in-between pictures it drew.
#
#   tools/window_speed.sh [--cpus LIST] [--xcpus LIST] [--seconds N]
#                         [--scales "1 2 3"] [--aspect 16:9] [-- program options]
#
# --cpus runs the program under taskset (say 6,7 for a two-core machine; the
# program then sizes its threads and default scale to those CPUs), --xcpus
# the X server. --scales default means the program's own default. Needs a
# build (tools/run.sh or tools/test.sh) and Xvfb (tools/setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QN_BUILD_DIR:-build/release}
case $build in /*) ;; *) build=$root/$build ;; esac
cpus="" xcpus="" seconds=15 scales="1 2 3 4 5 6" aspect=16:9
while [ $# -gt 0 ]; do
  case $1 in
    --cpus) cpus=$2; shift 2 ;;
    --xcpus) xcpus=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --scales) scales=$2; shift 2 ;;
    --aspect) aspect=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "window_speed: unknown option $1" >&2; exit 2 ;;
  esac
done
program=$build/quorren
[ -x "$program" ] || { echo "window_speed: no $program; build first" >&2; exit 1; }
pin() { if [ -n "$1" ]; then echo "taskset -c $1"; fi; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qn_speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/tools/synth_romset/synth_romset" "$work/set" >/dev/null

# The frame loop passes about 60 times a second under Xvfb.
passes=$((seconds * 60))
echo "window_speed: $(nproc) CPUs, program on ${cpus:-all}, X server on ${xcpus:-all}, load $(cut -d' ' -f1-3 /proc/loadavg)"
for scale in $scales; do
  run=$work/run_$scale
  mkdir -p "$run/build"
  scale_option=()
  [ "$scale" = default ] || scale_option=(--scale "$scale")
  # The X server's messages are of no interest; its number comes on a pipe.
  exec {fd}<> <(:)
  $(pin "$xcpus") Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  read -r -t 30 display <&"$fd" || { echo "window_speed: Xvfb did not start" >&2; kill $xpid; exit 1; }
  exec {fd}>&-
  (cd "$run" && DISPLAY=:$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} QN_PERF=1 QN_LOG_SMOOTH=1 \
     QN_QUIT_AFTER=$passes /usr/bin/time -f 'time %U %S %e' $(pin "$cpus") "$program" \
     "${scale_option[@]}" --aspect "$aspect" "$@" "$work/set" >/dev/null 2>"$run/err") || true
  kill $xpid 2>/dev/null; wait $xpid 2>/dev/null || true
  # The reports after the first (which holds the start).
  awk -v scale="$scale" '
    /pictures\/s/ { n++; for (i = 1; i <= NF; i++) { if ($(i+1) == "pictures/s") p = $i; if ($i == "dropouts") d = $(i+1) }
                    if ($2 ~ /x$/) shown = $2
                    if (n > 1) { if (lo == "" || p < lo) lo = p; if (hi == "" || p > hi) hi = p; drops += d } }
    /^R / { between++ }
    /^time / { cpu = $2 + $3; wall = $4 }
    END {
      if (n < 2 || wall == 0) { printf "scale %s: no reports (see the program'"'"'s messages)\n", scale; exit }
      printf "scale %s (%s): %s-%s pictures/s, %d sound dropouts, %.2f s processor time a second, %.0f in-between pictures a second\n",
             scale, shown, lo, hi, drops, cpu / wall, between / wall
    }' "$run/err"
done
