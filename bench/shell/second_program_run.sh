#!/usr/bin/env bash
# The whole program logging 15 devices x 8 channels of qm6sim at 38400 baud onto a day-sized
# history, while a second program in the same folder reads as the history dialog does (the
# device list, then one device over every logged second), again and again, from 15 s into the
# run until after the owner has ended, so that a read spans the end. Prints the times of the
# second program's reads, the owner's lag (now less its newest committed second; target: never
# more than 1 s beyond the lag without reads), and after a restart the seconds of the run in
# the history (target: every second once).
# Usage: bench/shell/second_program_run.sh DAY_FILE [SECONDS]   (DAY_FILE is copied, not changed;
# bench_history_WriteCost_bench makes one as day-indexed.db3 in its folder)
set -euo pipefail
cd "$(dirname "$0")/../.."
day=$1
seconds=${2:-90}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
folder=$work/bench_shell_MonitorRun
mkdir -p "$folder/db"
cp "$day" "$folder/db/db_qm6.db3"
from=$(date +%s)
start_monitor_run "$build/bench/bench_shell_MonitorRun" "$seconds"
"$build/bench/bench_shell_SecondProgramReader" "$folder" read 15 5 &
reader=$!
status=0
wait "${pids[-1]}" || status=$?
wait "$reader"
grep -v '^monitoring' "$work/run.out" || true
echo "owner's exit status $status"
"$build/bench/bench_shell_SecondProgramReader" "$folder" count "$from"
ls "$folder/db"
