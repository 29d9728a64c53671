#!/usr/bin/env bash
# Bytes the whole program writes per second while it monitors 15 devices x 8 channels of
# qm6sim at 38400 baud and logs every second, on a database that already holds HOURS (default 1)
# of such rows, filled with the query indexes present (as a file grows in use): /proc/<pid>/io (wchar and write_bytes) over SECONDS
# (default 30) after WARMUP seconds (default 15), the rows logged meanwhile and any second
# logged twice. A fold comes every 600 s of monitoring: HOURS=24 WARMUP=60 ... 600 measures a
# day file over a whole fold period.
# Target: <= 100 KB a second (aim 30 KB); anchor: 1.3 MB a second with each second committed
# straight into `history` and its index.
# Usage: bench/shell/disk_writes.sh [SECONDS]   (after a build; TERVANA_BUILD_DIR as for scripts/build)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
hours=${HOURS:-1}
warmup=${WARMUP:-15}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
program=$build/bench/bench_shell_MonitorRun
db=$work/$(basename "$program")/db/db_qm6.db3
mkdir -p "$(dirname "$db")"
now=$(date +%s)
sqlite3 "$db" <<SQL
CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, stime INTEGER, station INTEGER DEFAULT (0), deviceid INTEGER DEFAULT (0), channelid INTEGER DEFAULT (0), pv  DOUBLE DEFAULT (0) );
CREATE TABLE alarm (id INTEGER PRIMARY KEY AUTOINCREMENT, stime INTEGER, station INTEGER DEFAULT (0), deviceid INTEGER DEFAULT (0), channelid INTEGER DEFAULT (0), type INTEGER DEFAULT (0), val DOUBLE  DEFAULT (0) );
CREATE TABLE authorize (xname VARCHAR (32)  PRIMARY KEY, xdata VARCHAR (128) );
INSERT INTO authorize VALUES ('author', 'tvana'), ('version', '20230501'), ('create', '2024-01-01 00:00:00');
CREATE INDEX tervana_idx_history_series ON history (deviceid, channelid, stime, station, pv);
CREATE INDEX tervana_idx_alarm_device_time ON alarm (deviceid, stime);
CREATE INDEX tervana_idx_alarm_time ON alarm (stime);
SQL
for ((hour = 0; hour < hours; ++hour)); do
  sqlite3 "$db" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3600 * 120 - 1)
INSERT INTO history (stime, station, deviceid, channelid, pv)
SELECT $now - ($hours + 1 - $hour) * 3600 + i / 120, 1, (i / 8) % 15 + 1, i % 8 + 1, 20 + (i % 100) / 10.0 FROM n;
COMMIT;
SQL
done
start_monitor_run "$program" $((seconds + warmup + 15)) >/dev/null
pid=${pids[-1]}
sleep "$warmup"
io() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$pid/io"; }
rows() { sqlite3 "$db" "SELECT COUNT(*) FROM history;" 2>/dev/null || echo 0; }
wchar=$(io wchar); written=$(io write_bytes); start=$(date +%s.%N)
sleep "$seconds"
wchar=$(( $(io wchar) - wchar )); written=$(( $(io write_bytes) - written ))
elapsed=$(echo "$(date +%s.%N) - $start" | bc)
wait "$pid" || true
printf 'wchar %.1f KB/s, write_bytes %.1f KB/s over %.1f s\n' \
  "$(echo "$wchar / 1024 / $elapsed" | bc -l)" "$(echo "$written / 1024 / $elapsed" | bc -l)" "$elapsed"
echo "rows logged while monitoring: $(( $(rows) - hours * 3600 * 120 ))"
echo "rows logged twice: $(sqlite3 "$db" "SELECT COUNT(*) FROM (SELECT 1 FROM history WHERE stime > $now GROUP BY stime, deviceid, channelid HAVING COUNT(*) > 1);")"
sqlite3 "$db" "SELECT COUNT(*) || ' seconds of ' || MIN(n) || '..' || MAX(n) || ' rows' FROM (SELECT stime, COUNT(*) AS n FROM history WHERE stime > $now GROUP BY stime);"
