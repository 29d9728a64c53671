#!/usr/bin/env bash
# CPU share of the whole program, from /proc/<pid>/stat, over a window of SECONDS (default 60),
# and the wake-ups per second of each of its threads (voluntary context switches, summed over
# the threads of one name):
#   idle:       TervanaQM6 offscreen with no project;
#   monitoring: the program monitoring 15 devices x 8 channels of qm6sim (the most it can
#               address), replies paced at 38400 baud (bench_shell_MonitorRun).
# Targets: idle <= 0.2 % of a core, monitoring <= 1 %.
# Usage: bench/shell/cpu_usage.sh [SECONDS]   (after a build; TERVANA_BUILD_DIR as for scripts/build)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin
ticks_per_second=$(getconf CLK_TCK)

# user + system time of a process, in clock ticks
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# "tid name switches ticks" for every thread of process $1: its voluntary context switches and
# its user + system time so far; the main thread is named UI. A thread that ends meanwhile is
# left out.
thread_switches() {
  local task tid name switches
  for task in /proc/"$1"/task/*; do
    tid=${task##*/}
    name=$(tr ' ' '_' 2>/dev/null <"$task/comm") || continue
    switches=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null) || continue
    [ "$tid" = "$1" ] && name=UI
    printf '%s %s %s %s\n' "$tid" "$name" "$switches" "$(cpu_ticks "$1/task/$tid" 2>/dev/null || echo 0)"
  done
}

# Prints the CPU share of process $2 over the window, labelled $1, and its threads' wake-ups.
measure() {
  local start end
  thread_switches "$2" >"$work/switches.start"
  start=$(cpu_ticks "$2")
  sleep "$seconds"
  end=$(cpu_ticks "$2")
  thread_switches "$2" >"$work/switches.end"
  awk -v label="$1" -v t="$((end - start))" -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%-11s %6.3f %% of a core (%d ticks of 1/%d s in %d s)\n", label, 100 * t / hz / s, t, hz, s }'
  # Per thread alive at the end; one that started within the window counts from 0, one that
  # lived only within it is not seen.
  awk -v s="$seconds" 'NR == FNR { before[$1] = $3; ticks[$1] = $4; next }
    { printf "  %-8s %-16s %7.1f wake-ups/s %5d ticks\n", $1, $2, ($3 - before[$1]) / s, $4 - ticks[$1] }' \
    "$work/switches.start" "$work/switches.end" | sort -k3 -rn
}

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config

# Idle: the program as a user starts it, measured once its start-up has settled.
idle=$(program_folder "$bin/TervanaQM6")
"$idle" >"$work/idle.out" 2>&1 &
pids+=($!)
sleep 5
measure idle "${pids[-1]}"
kill -TERM "${pids[-1]}"

# Monitoring: the bus first, then the program on it. It is told to run far longer than the
# window, so that on a loaded machine it is still running when the figures are read; it is
# ended once they are.
start_monitor_run "$build/bench/bench_shell_MonitorRun" $((10 * seconds + 600))
sleep 5
measure monitoring "${pids[-1]}"
kill -TERM "${pids[-1]}"
