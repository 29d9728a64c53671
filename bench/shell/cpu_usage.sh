#!/usr/bin/env bash
# CPU share of the whole program, from /proc/<pid>/stat, over a window of SECONDS (default 60):
#   idle:       TervanaQM6 offscreen with no project;
#   monitoring: the program monitoring 21 devices x 8 channels of qm6sim, replies paced at
#               38400 baud (bench_shell_MonitorRun).
# Targets: idle <= 0.2 % of a core, monitoring <= 2 %.
# Usage: bench/shell/cpu_usage.sh [SECONDS]   (after a build; TERVANA_BUILD_DIR as for scripts/build)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin
ticks_per_second=$(getconf CLK_TCK)

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# user + system time of a process, in clock ticks
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# Prints the CPU share of process $2 over the window, labelled $1.
measure() {
  local start end
  start=$(cpu_ticks "$2")
  sleep "$seconds"
  end=$(cpu_ticks "$2")
  awk -v label="$1" -v t="$((end - start))" -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%-11s %6.3f %% of a core (%d ticks of 1/%d s in %d s)\n", label, 100 * t / hz / s, t, hz, s }'
}

# A folder of its own for program $1 with the shipped files; prints the copy's path.
program_folder() {
  local folder=$work/$(basename "$1")
  mkdir -p "$folder"
  cp "$1" "$folder/"
  cp -r "$bin/devices" "$bin/pages" "$bin/Factory.dll" "$folder/"
  echo "$folder/$(basename "$1")"
}

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config

# Idle: the program as a user starts it, measured once its start-up has settled.
idle=$(program_folder "$bin/TervanaQM6")
"$idle" >"$work/idle.out" 2>&1 &
pids+=($!)
sleep 5
measure idle "${pids[-1]}"
kill -TERM "${pids[-1]}"

# Monitoring: the bus first, then the program on it.
"$bin/qm6sim" --devices 21 --channels 8 --baud 38400 --com 9 --no-control >"$work/sim.out" &
pids+=($!)
for _ in $(seq 100); do grep -qx ready "$work/sim.out" && break; sleep 0.1; done
export "$(grep '^TERVANA_COM_MAP=' "$work/sim.out")"
run=$(program_folder "$build/bench/bench_shell_MonitorRun")
"$run" $((seconds + 10)) >"$work/run.out" 2>&1 &
pids+=($!)
for _ in $(seq 1200); do grep -q '^monitoring\|^failed' "$work/run.out" && break; sleep 0.1; done
grep -q '^monitoring' "$work/run.out" || { cat "$work/run.out" >&2; exit 1; }
grep '^monitoring' "$work/run.out"
sleep 5
measure monitoring "${pids[-1]}"
