#!/usr/bin/env bash
# The whole program (the release build's bench_shell_MonitorRun) monitoring 15 devices x 8
# channels of qm6sim paced at BAUD (the device profile's baud set to match) through one plant
# CHECK (replies streamed as a line carries them), then per device, from the database: the seconds without a row (counted from the start
# of monitoring), rows of 0, and what the check itself asks.
#   silent   device 5 silent for 90 s (a bulk block of zeros for 45 s, then its last block
#            repeated), then answering again: every other device logged in every second, device
#            5 not logged while silent and logged again soon after.
#   repeat   device 5 silent for 30 s with its last block repeated by the main unit (a steady
#            instrument: every block repeats), then answering again: the seconds device 5 was
#            logged while silent, past its first 3 s; every other device logged in every second.
#   faults   one fault every 5 s for 5 minutes (crc, short, silence, garbage, late in turn, on
#            whatever reply comes next): the seconds each device lost, and per fault.
#   bulkfaults  the same with every fault on the next bulk reply (crc, short, silence, garbage,
#            late, split in turn), the reply that carries most of the line's bytes.
#   zeros    device 3's PVs, SVs and status words all 0 for 75 s: the seconds it logged 0.0.
#   shrink   device 7's entry shrunk 8 -> 4 channels on a main unit that refuses registers past
#            an entry's channels: when its channels 1-4 were logged again.
#   readall  读全部 of device 1 10 s into monitoring: how long from the click to its parameters
#            shown, and the seconds each device went without a row meanwhile.
# Usage: bench/shell/plant_checks.sh BAUD CHECK
set -euo pipefail
cd "$(dirname "$0")/../.."
baud=${1:?BAUD}
check=${2:?CHECK}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin
sim_options=(--devices 15 --channels 8 --frozen --baud "$baud" --stream)
run_options=()
case $check in
  silent) seconds=110 ;;
  repeat) seconds=50 ;;
  faults | bulkfaults) seconds=310 ;;
  zeros) seconds=85 ;;
  shrink) seconds=30 sim_options+=(--refuse-past-entry) ;;
  readall) seconds=40 run_options=(--read-all 10) ;;
  *) echo "unknown check $check" >&2; exit 2 ;;
esac

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config

start_controlled_sim "${sim_options[@]}"

if [[ $check == zeros ]]; then
  for k in $(seq 0 7); do
    for base in 0 8 24; do echo "set 3 $((base + k)) 0" >&3; done
  done
fi

start_paced_run "$build/bench/bench_shell_MonitorRun" "$baud" "$seconds" "${run_options[@]}"
first=$(printf '%.0f' "$start")
last=$((first + seconds - 1))  # the run's last second may be cut short

extra=""
case $check in
  silent)
    from=$(at 10 "silent 5")
    from=${from%.*}
    at 55 "repeat 5" >/dev/null
    to=$(at 100 "answer 5")
    to=${to%.*}
    extra="SELECT 'device 5: rows while silent (+' || ($from - $first) || ' .. +' || ($to - $first) || ' s): ' ||
             (SELECT COUNT(DISTINCT stime) FROM rows WHERE deviceid = 5 AND stime > $from + 3 AND stime < $to) ||
             ' seconds after its first 3 s; first row after answering at +' ||
             COALESCE((SELECT MIN(stime) FROM rows WHERE deviceid = 5 AND stime >= $to) - $to, -1) || ' s';"
    ;;
  repeat)
    from=$(at 10 "repeat 5")
    from=${from%.*}
    to=$(at 40 "answer 5")
    to=${to%.*}
    extra="SELECT 'device 5 repeated from +' || ($from - $first) || ' s: logged in ' ||
             (SELECT COUNT(DISTINCT stime) FROM rows WHERE deviceid = 5 AND stime > $from + 3 AND stime < $to) ||
             ' of its silent seconds past the first 3, logged up to +' ||
             ((SELECT MAX(stime) FROM rows WHERE deviceid = 5 AND stime >= $from AND stime < $to) - $from) ||
             ' s after; first row after answering at +' ||
             COALESCE((SELECT MIN(stime) FROM rows WHERE deviceid = 5 AND stime >= $to) - $to, -1) || ' s';"
    ;;
  faults | bulkfaults)
    names=(crc short silence garbage late)
    aim=""
    [[ $check == bulkfaults ]] && names+=(split) aim=" 1 bulk"
    n=0
    faults_sql="CREATE TEMP TABLE faults(name, at);"
    for t in $(seq 5 5 300); do
      name=${names[$((n % ${#names[@]}))]}
      went=$(at "$t" "fault $name$aim")
      faults_sql+=" INSERT INTO faults VALUES ('$name', ${went%.*});"
      n=$((n + 1))
    done
    # Each fault's seconds: from its second to the next fault's; what a device lost in them.
    extra="$faults_sql
      CREATE TEMP TABLE lost AS WITH RECURSIVE devices(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM devices WHERE d < 15)
        SELECT f.name, f.at, d,
          (COALESCE((SELECT MIN(at) FROM faults WHERE at > f.at), $last + 1) - f.at) -
          (SELECT COUNT(DISTINCT stime) FROM rows WHERE deviceid = d AND stime >= f.at
             AND stime < COALESCE((SELECT MIN(at) FROM faults WHERE at > f.at), $last + 1)) AS seconds
        FROM faults f, devices;
      SELECT '$n faults over 300 s; seconds lost per fault and device: ' || printf('%.2f', AVG(seconds)) ||
        ', worst ' || MAX(seconds) || ' (fault at +' || ((SELECT at FROM lost ORDER BY seconds DESC LIMIT 1) - $first) || ' s)' FROM lost;
      SELECT name || ': worst ' || MAX(seconds) || ' s for a device, ' || printf('%.2f', AVG(seconds)) || ' s on average, faults costing a device 2 s or more: ' ||
        (SELECT COUNT(DISTINCT at) FROM lost l WHERE l.name = lost.name AND seconds >= 2) FROM lost GROUP BY name;"
    ;;
  zeros)
    extra="SELECT 'device 3: ' || (SELECT COUNT(DISTINCT stime) FROM rows WHERE deviceid = 3 AND pv = 0 AND stime >= $first + 5
             AND stime < $first + 80) || ' of 75 s logged 0.0, ' || (SELECT COUNT(*) FROM rows WHERE deviceid = 3 AND pv <> 0) ||
             ' rows not 0';"
    ;;
  shrink)
    at_shrink=$(at 10 "entry 7 4")
    at_shrink=${at_shrink%.*}
    extra="SELECT 'device 7 after its entry shrank at +' || ($at_shrink - $first) || ' s: channels 1-4 logged from +' ||
             COALESCE((SELECT MIN(stime) FROM rows WHERE deviceid = 7 AND stime >= $at_shrink AND channelid <= 4) - $at_shrink, -1) ||
             ' s on, in ' || (SELECT COUNT(DISTINCT stime) FROM rows WHERE deviceid = 7 AND stime >= $at_shrink AND channelid <= 4) ||
             ' of ' || ($last - $at_shrink) || ' s; rows of channels 5-8 since: ' ||
             (SELECT COUNT(*) FROM rows WHERE deviceid = 7 AND stime > $at_shrink + 3 AND channelid > 4);"
    ;;
  readall) ;;
esac
end_paced_run

db=$(dirname "$run")/db/db_qm6.db3
echo "check $check at $baud baud, $seconds s monitored"
sqlite3 -column -header "$db" <<SQL
$(rows_view_sql "$db" "$first" "$last")
WITH RECURSIVE devices(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM devices WHERE d < 15)
SELECT d AS device,
$(seconds_without_row_sql "$first" "$last"),
  (SELECT COUNT(*) FROM rows WHERE deviceid = d AND pv = 0) AS zero_rows
FROM devices;
.headers off
$extra
SQL
if [[ $check == readall ]]; then
  read -r from to < <(sed -n 's/^read all from \([0-9.]*\) to \([0-9.]*\).*/\1 \2/p' "$work/run.out")
  [[ -n ${from:-} ]] || { echo "read all did not end" >&2; exit 1; }
  sqlite3 "$db" <<SQL
$(rows_view_sql "$db")
WITH RECURSIVE devices(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM devices WHERE d < 15),
  s(t) AS (SELECT CAST($from AS INTEGER) UNION ALL SELECT t + 1 FROM s WHERE t < CAST($to AS INTEGER) + 1)
SELECT 'seconds without a row from the click to 1 s after its end, all devices: ' ||
  (SELECT COUNT(*) FROM devices, s WHERE NOT EXISTS (SELECT 1 FROM rows WHERE deviceid = d AND stime = t));
SQL
fi
