#!/usr/bin/env bash
# The whole program (the release build's bench_dialogs_HistorySoak) monitoring 15 devices x 8
# channels of qm6sim at 38400 baud for SECONDS (default 1200) while the history-curve dialog is
# opened, queried (全部 over the last week and over all dates in turn) on a log of DAYS
# (default 8) of every channel every 10 s, zoomed, panned, exported to .xls and closed, again
# and again. Prints each cycle and the program's resident size every minute, then per device
# the seconds of the run without a row (and which, counted from the start of monitoring).
# With "reader" a second program in the same folder reads the history as its dialog does, again
# and again from 15 s into the run (bench_shell_SecondProgramReader), and prints each read's
# time and the owner's lag (now less its newest committed second; target: never over 2 s).
# Usage: bench/dialogs/history_soak.sh [SECONDS] [DAYS] [reader]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-1200}
days=${2:-8}
reader=${3:-}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
soak=$build/bench/bench_dialogs_HistorySoak
run=$(program_folder "$soak")
"$run" --generate-log "$days"
start_monitor_run "$soak" "$seconds"
if [[ $reader == reader ]]; then
  "$build/bench/bench_shell_SecondProgramReader" "$(dirname "$run")" read 15 5 >"$work/reader.out" &
  readerPid=$!
fi
status=0
wait "${pids[-1]}" || status=$?
grep -v '^monitoring' "$work/run.out" || true
echo "exit status $status"
if [[ -n ${readerPid:-} ]]; then
  wait "$readerPid" || echo "the second program failed"
  cat "$work/reader.out"
fi

db=$(dirname "$run")/db/db_qm6.db3
first=$(grep -m1 '^monitoring' "$work/run.out" | cut -d' ' -f2)
last=$((first + seconds - 1))  # the run's last second may be cut short
sqlite3 -column -header "$db" <<SQL
$(rows_view_sql "$db" "$first" "$last")
WITH RECURSIVE devices(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM devices WHERE d < 15)
SELECT d AS device,
$(seconds_without_row_sql "$first" "$last")
FROM devices;
SQL
exit "$status"
