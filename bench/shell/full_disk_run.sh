#!/usr/bin/env bash
# The whole program logging 15 devices x 8 channels of qm6sim at 38400 baud for SECONDS (default
# 40) with its database folder on a small file system of its own (a tmpfs mounted there; needs
# root), which is filled FILL seconds (default 10) into the run and is still full at the close;
# then the space is freed and the program started again for 3 s. Prints the boxes of both runs
# and, per device, the seconds of the first run missing from the history (target: none).
# Usage: sudo bench/shell/full_disk_run.sh [SECONDS] [FILL]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-40}
fill=${2:-10}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
# The spill folders outside the database's: on the machine's own disk, with room.
export XDG_DATA_HOME=$work/data TMPDIR=$work/tmp
mkdir -p "$XDG_DATA_HOME" "$TMPDIR"
folder=$work/bench_shell_MonitorRun
db=$folder/db
mkdir -p "$db"
mount -t tmpfs -o size=16m tervana-full-disk "$db"
unmount() { umount "$db" 2>/dev/null || true; cleanup; }
trap unmount EXIT

start_monitor_run "$build/bench/bench_shell_MonitorRun" "$seconds"
from=$(date +%s)
sleep "$fill"
dd if=/dev/zero of="$db/filler" bs=64k status=none 2>/dev/null || true
echo "database folder full $(($(date +%s) - from)) s into the run: $(df --output=avail -B1 "$db" | tail -1) bytes free"
status=0
wait "${pids[-1]}" || status=$?
to=$(date +%s)
echo "first run (exit status $status):"
grep -v '^monitoring' "$work/run.out" || true
echo "free at the close: $(df --output=avail -B1 "$db" | tail -1) bytes; spills elsewhere: $(find "$XDG_DATA_HOME" "$TMPDIR" -name '*-spill-*' | wc -l)"
rm -f "$db/filler"

"$folder/bench_shell_MonitorRun" 3 >"$work/restart.out" 2>&1 || status=$?
echo "restart (exit status $status):"
grep -v '^monitoring' "$work/restart.out" || true
echo "spills left elsewhere: $(find "$XDG_DATA_HOME" "$TMPDIR" -name '*-spill-*' | wc -l)"

# A second is counted from the first whole one after "monitoring" to the last whole one before the exit.
sqlite3 "$db/db_qm6.db3" <<SQL
$(rows_view_sql "$db/db_qm6.db3" "$from" "$to")
.headers on
WITH RECURSIVE dev(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM dev WHERE d < 15)
SELECT d AS device,
$(seconds_without_row_sql "$from" "$to")
FROM dev;
SELECT COUNT(*) AS rows_twice FROM (SELECT 1 FROM rows GROUP BY stime, deviceid, channelid HAVING COUNT(*) > 1);
SQL
