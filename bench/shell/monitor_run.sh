#!/usr/bin/env bash
# The whole program scanning, connecting and monitoring 15 devices of qm6sim for SECONDS
# (default 60), then closing by its Exit command: bench_shell_MonitorRun of the ThreadSanitizer
# build (or of $TERVANA_BUILD_DIR). Prints the program's output; exits with its status, so a
# sanitizer report fails it.
# Usage: bench/shell/monitor_run.sh [SECONDS]   (after scripts/test --sanitize thread)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=${TERVANA_BUILD_DIR:-build-tsan}
bin=$build/bin

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
export TSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/tsan.supp ${TSAN_OPTIONS:-}"
start_monitor_run "$build/bench/bench_shell_MonitorRun" "$seconds"
status=0
wait "${pids[-1]}" || status=$?
cat "$work/run.out"
echo "exit status $status"
exit "$status"
