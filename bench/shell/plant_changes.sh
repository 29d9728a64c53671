#!/usr/bin/env bash
# The whole program (the release build's bench_shell_MonitorRun) monitoring 15 devices x 8
# channels of qm6sim paced at BAUD (the device profile's baud set to match) for SECONDS while
# the plant changes: device 5 is silent (a bulk block of zeros) from 10 s to 30 s, then answers
# again; device 9's channel 1 gets a front-panel decimal point 1 -> 0 at 40 s and 0 -> 1 at
# 50 s. PVs are frozen, so every channel keeps one temperature for the whole run. Prints per
# device, from the database: the seconds without a row (and which, counted from the start of
# monitoring), rows at a wrong scale (off the channel's temperature by a factor of 5 or more),
# rows logged while it was silent and rows of 0; then when device 5 was logged again and the
# values device 9's channel 1 logged around the changes.
# Usage: bench/shell/plant_changes.sh [BAUD] [SECONDS]   (defaults 38400 60; SECONDS >= 55)
set -euo pipefail
cd "$(dirname "$0")/../.."
baud=${1:-38400}
seconds=${2:-60}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin
silent_device=5 silent_from=10 silent_to=30
scale_device=9 scale_at=40 scale_back_at=50

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config

start_controlled_sim --devices 15 --channels 8 --frozen --baud "$baud"
start_paced_run "$build/bench/bench_shell_MonitorRun" "$baud" "$seconds"

silent_start=$(at "$silent_from" "silent $silent_device")
silent_end=$(at "$silent_to" "answer $silent_device")
scale_time=$(at "$scale_at" "set $scale_device 0x10 0")
scale_back_time=$(at "$scale_back_at" "set $scale_device 0x10 1")
end_paced_run

db=$(dirname "$run")/db/db_qm6.db3
first=$(printf '%.0f' "$start")
last=$((first + seconds - 1))  # the run's last second may be cut short
silent_start=${silent_start%.*}
silent_end=${silent_end%.*}
echo "baud $baud, $seconds s monitored; device $silent_device silent from +$((silent_start - first)) s to +$((silent_end - first)) s;" \
  "device $scale_device channel 1 decimal point 1 -> 0 at +$(( ${scale_time%.*} - first)) s," \
  "0 -> 1 at +$(( ${scale_back_time%.*} - first)) s"
sqlite3 -column -header "$db" <<SQL
$(rows_view_sql "$db" "$first" "$last")
-- a channel's temperature: the value it logs most often
CREATE TEMP TABLE truth AS SELECT deviceid, channelid, pv, MAX(n) FROM
  (SELECT deviceid, channelid, pv, COUNT(*) AS n FROM rows WHERE pv <> 0 GROUP BY deviceid, channelid, pv)
  GROUP BY deviceid, channelid;
WITH RECURSIVE devices(d) AS (SELECT 1 UNION ALL SELECT d + 1 FROM devices WHERE d < 15)
SELECT d AS device,
$(seconds_without_row_sql "$first" "$last"),
  (SELECT COUNT(*) FROM rows r JOIN truth t USING (deviceid, channelid)
     WHERE r.deviceid = d AND r.pv <> 0 AND (ABS(r.pv) >= 5 * ABS(t.pv) OR 5 * ABS(r.pv) <= ABS(t.pv))) AS wrong_scale_rows,
  (SELECT COUNT(*) FROM rows WHERE deviceid = d AND d = $silent_device
     AND stime > $silent_start AND stime < $silent_end) AS rows_while_silent,
  (SELECT COUNT(*) FROM rows WHERE deviceid = d AND pv = 0) AS zero_rows
FROM devices;
.headers off
SELECT COALESCE('device $silent_device: first row after answering again at +' ||
  ((SELECT MIN(stime) FROM rows WHERE deviceid = $silent_device AND stime >= $silent_end) - $silent_end) || ' s',
  'device $silent_device: no row after answering again');
SELECT 'device $scale_device channel ' || channelid || ': ' || pv || ' logged ' || COUNT(*) || ' times, seconds +' ||
  (MIN(stime) - ${scale_time%.*}) || ' .. +' || (MAX(stime) - ${scale_time%.*}) || ' from the first change'
FROM rows WHERE deviceid = $scale_device AND channelid = (SELECT MIN(channelid) FROM rows) GROUP BY pv ORDER BY MIN(stime);
SELECT COALESCE('device $scale_device: wrong-scale rows in seconds +' || (MIN(r.stime) - ${scale_time%.*}) || ' .. +' ||
  (MAX(r.stime) - ${scale_time%.*}) || ' after the change',
  'device $scale_device: no wrong-scale rows')
FROM rows r JOIN truth t USING (deviceid, channelid)
WHERE r.deviceid = $scale_device AND r.pv <> 0 AND (ABS(r.pv) >= 5 * ABS(t.pv) OR 5 * ABS(r.pv) <= ABS(t.pv));
SQL
