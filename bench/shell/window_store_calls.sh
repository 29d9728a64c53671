#!/usr/bin/env bash
# bench_shell_WindowStoreCalls on qm6sim 15 x 8 at 38400 baud for SECONDS (default 120), 停止 and
# 开始 every STOP_EVERY seconds (default 30): quiet, beside a second program that reads the
# history again and again ("reader"), or beside 8 busy processes ("busy"). Prints each store call
# of the window's thread with its longest time (target: none over 100 ms).
# Usage: bench/shell/window_store_calls.sh [quiet|reader|busy] [SECONDS] [STOP_EVERY]
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=${1:-quiet}
seconds=${2:-120}
stop_every=${3:-30}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
if [[ $mode == busy ]]; then
  for _ in $(seq 8); do (while :; do :; done) & pids+=($!); done
fi
start_full_sim
run=$(program_folder "$build/bench/bench_shell_WindowStoreCalls")
"$run" "$seconds" "$stop_every" >"$work/run.out" 2>&1 &
program=$!
for _ in $(seq 1200); do grep -q '^monitoring\|^failed' "$work/run.out" && break; sleep 0.1; done
if [[ $mode == reader ]]; then
  "$build/bench/bench_shell_SecondProgramReader" "$(dirname "$run")" read 2 0 >"$work/reader.out" &
  pids+=($!)
fi
status=0
wait "$program" || status=$?
cat "$work/run.out"
echo "exit status $status"
if [[ $mode == reader ]]; then
  wait "${pids[-1]}" || true
  grep -c '^read' "$work/reader.out" | sed 's/^/second program reads: /' || true
fi
