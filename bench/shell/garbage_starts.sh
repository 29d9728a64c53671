#!/usr/bin/env bash
# The whole program started RUNS times (default 20) on qm6sim 15 x 8 at 38400 baud, each time with
# 40,000 new random bytes where the file of recent rows lives, monitoring for SECONDS (default 4)
# each. Prints per start whether it monitored and the device-seconds of its run missing from the
# history (on a miss, which seconds, and the program's output: boxes, devices going offline); ends
# with "N of RUNS starts monitor and log every second".
# Usage: bench/shell/garbage_starts.sh [RUNS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-20}
seconds=${2:-4}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
start_full_sim
run=$(program_folder "$build/bench/bench_shell_MonitorRun")
db=$(dirname "$run")/db/db_qm6.db3
mkdir -p "$(dirname "$db")"
whole=0
for i in $(seq "$runs"); do
  head -c 40000 /dev/urandom >"$db-recent"
  "$run" "$seconds" >"$work/run.out" 2>&1 &
  pid=$!
  for _ in $(seq 1500); do grep -q '^monitoring\|^failed' "$work/run.out" && break; sleep 0.1; done
  # The second monitoring began in, as the program tells it: a look at its output can come a
  # second later on a loaded machine.
  from=$(sed -n 's/^monitoring .* from \([0-9]*\)\..*/\1/p' "$work/run.out")
  status=0
  wait "$pid" || status=$?
  from=${from:-$(date +%s)}
  to=$((from + seconds))  # the run closes SECONDS after it monitors
  missing=$(sqlite3 "$db" "$(rows_view_sql "$db" "$from" "$to")
    WITH RECURSIVE dev(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM dev WHERE d < 15)
    SELECT SUM(seconds_without_row) FROM (SELECT $(seconds_without_row_sql "$from" "$to" | head -1 | sed 's/,$//') FROM dev);")
  if grep -q '^monitoring' "$work/run.out" && [[ $status == 0 && $missing == 0 ]]; then
    whole=$((whole + 1))
    echo "start $i: monitored, every second logged"
  else
    echo "start $i: exit status $status, device-seconds missing: ${missing:-?}"
    grep -v '^monitoring [0-9]' "$work/run.out" || true
    sqlite3 "$db" "$(rows_view_sql "$db" "$from" "$to")
      WITH RECURSIVE dev(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM dev WHERE d < 15)
      SELECT 'device ' || d || ' has no row in second(s) ' || seconds_without_row_at || ' of monitoring'
      FROM (SELECT d, $(seconds_without_row_sql "$from" "$to") FROM dev) WHERE seconds_without_row > 0;"
  fi
  grep '^scan again\|^online check again' "$work/run.out" || true
done
echo "$whole of $runs starts monitor and log every second"
