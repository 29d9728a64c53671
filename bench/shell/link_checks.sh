#!/usr/bin/env bash
# The whole program (the release build's bench_shell_MonitorRun) on qm6sim with 15 devices x 8
# channels paced at BAUD (replies streamed as a line carries them, the device profile's baud set
# to match), on a line that is not the prompt one the other benches use:
#   turnaround MS  every reply MS later: 60 s of monitoring with 读全部 of device 1 at 10 s; per
#                  device the seconds without a row, the share of seconds logged, 读全部's time.
#   echo           the same on an adapter that hands every request back ahead of its reply (compare
#                  with turnaround 0).
#   starts N       N whole-program starts (scan, 一键联机, 开始, 5 s of monitoring) beside 8 busy
#                  processes: how many monitored, and the boxes of those that did not.
#   readall N      N runs of 读全部 of device 1, 3 s into monitoring, beside 8 busy processes: how
#                  many finished, and in what time.
# Usage: bench/shell/link_checks.sh BAUD CHECK [MS|N]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin
program=$build/bench/bench_shell_MonitorRun
baud=${1:?BAUD}
check=${2:?CHECK}
sim_options=(--devices 15 --channels 8 --baud "$baud" --stream)

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config

# Eight processes that keep a processor busy each, ended with the script.
start_busy_processes() {
  for _ in $(seq 8); do
    bash -c 'while :; do :; done' &
    pids+=($!)
  done
}

# One monitored run of `seconds` with 读全部 at 10 s; prints what the database holds of it.
monitored_run() {
  local seconds=60
  start_controlled_sim "${sim_options[@]}"
  start_paced_run "$program" "$baud" "$seconds" --read-all 10
  local first last
  first=$(printf '%.0f' "$start")
  last=$((first + seconds - 1))
  end_paced_run
  grep '^read all' "$work/run.out" || echo "read all did not end"
  local db
  db=$(dirname "$run")/db/db_qm6.db3
  sqlite3 -column -header "$db" <<SQL
$(rows_view_sql "$db" "$first" "$last")
WITH RECURSIVE devices(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM devices WHERE d < 15)
SELECT d AS device,
$(seconds_without_row_sql "$first" "$last"),
  printf('%.1f %%', 100.0 * (SELECT COUNT(DISTINCT stime) FROM rows WHERE deviceid = d) / ($last - $first - 1)) AS logged
FROM devices;
SQL
}

# N runs of the program for `seconds` with run options $3...; counts those whose output matches $2.
repeated_runs() {
  local runs=$1 pattern=$2 seconds=$3
  shift 3
  start_controlled_sim "${sim_options[@]}" --frozen
  start_busy_processes
  local passed=0
  for i in $(seq "$runs"); do
    rm -rf "$work/$(basename "$program")"
    if start_paced_run "$program" "$baud" "$seconds" "$@" 2>"$work/failed.out"; then
      wait "${pids[-1]}" || true
    fi
    if grep -q "$pattern" "$work/run.out"; then
      passed=$((passed + 1))
      grep '^read all' "$work/run.out" || true
    else
      echo "run $i: $(grep -v '^monitoring' "$work/run.out" | tr '\n' ' ')"
    fi
  done
  echo "$passed of $runs runs: $pattern (load $(cut -d' ' -f1 /proc/loadavg))"
  echo quit >&3
}

case $check in
  turnaround)
    sim_options+=(--turnaround "${3:?MS}")
    echo "turnaround $3 ms at $baud baud"
    monitored_run
    ;;
  echo)
    sim_options+=(--echo)
    echo "echoing adapter at $baud baud"
    monitored_run
    ;;
  starts) repeated_runs "${3:?N}" '^monitoring' 5 ;;
  readall) repeated_runs "${3:?N}" '^read all from' 25 --read-all 3 ;;
  *) echo "unknown check $check" >&2; exit 2 ;;
esac
