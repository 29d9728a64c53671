# Sourced by the scripts of bench/shell: the program in a folder of its own, on a qm6sim bus.
# Expects $bin (the build's bin/). Makes the scratch folder $work and the array pids of the
# processes to end; both go when the script exits.

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A folder of its own for program $1 with the shipped files; prints the copy's path.
program_folder() {
  local folder=$work/$(basename "$1")
  mkdir -p "$folder"
  cp "$1" "$folder/"
  cp -r "$bin/devices" "$bin/pages" "$bin/Factory.dll" "$folder/"
  echo "$folder/$(basename "$1")"
}

# Starts qm6sim with 15 devices x 8 channels (the most the program can address) paced at
# 38400 baud as COM9 and exports its map.
start_full_sim() {
  "$bin/qm6sim" --devices 15 --channels 8 --baud 38400 --com 9 --no-control >"$work/sim.out" &
  pids+=($!)
  for _ in $(seq 100); do grep -qx ready "$work/sim.out" && break; sleep 0.1; done
  export "$(grep '^TERVANA_COM_MAP=' "$work/sim.out")"
}

# Starts the full simulated bus, then program $1 (bench_shell_MonitorRun) monitoring it for $2
# seconds; returns once it monitors, or fails with its output. Its pid is the last of pids.
start_monitor_run() {
  start_full_sim
  local run
  run=$(program_folder "$1")
  "$run" "$2" >"$work/run.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 1200); do grep -q '^monitoring\|^failed' "$work/run.out" && break; sleep 0.1; done
  grep -q '^monitoring' "$work/run.out" || { cat "$work/run.out" >&2; return 1; }
  grep '^monitoring' "$work/run.out"
}

# Starts qm6sim with options $@ reading control lines from fd 3, as COM9; exports its map.
start_controlled_sim() {
  mkfifo "$work/control"
  "$bin/qm6sim" "$@" --com 9 <"$work/control" >"$work/sim.out" &
  pids+=($!)
  exec 3>"$work/control"
  for _ in $(seq 100); do grep -qx ready "$work/sim.out" && break; sleep 0.1; done
  export "$(grep '^TERVANA_COM_MAP=' "$work/sim.out")"
}

# Starts program $1 (bench_shell_MonitorRun) with the device profile's baud set to $2,
# monitoring for $3 seconds (further arguments go to the program); returns once it monitors (or fails with its output), with $run
# its path and $start the time monitoring began. Its pid is the last of pids.
start_paced_run() {
  run=$(program_folder "$1")
  sed -i "s|<BAUDRATE>[0-9]*</BAUDRATE>|<BAUDRATE>$2</BAUDRATE>|" "$(dirname "$run")/devices/QM-6.xml"
  "$run" "${@:3}" >"$work/run.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 1200); do grep -q '^monitoring\|^failed' "$work/run.out" && break; sleep 0.1; done
  grep -q '^monitoring' "$work/run.out" || { cat "$work/run.out" >&2; return 1; }
  start=$(date +%s.%N)
}

# Sends control line $2 at $1 seconds after $start; prints the wall time it went.
at() {
  local wait
  wait=$(echo "$start + $1 - $(date +%s.%N)" | bc)
  [[ $wait == -* ]] || sleep "$wait"
  echo "$2" >&3
  date +%s.%N
}

# Waits for the paced run to end, ends qm6sim and prints what either said besides monitoring.
end_paced_run() {
  wait "${pids[-1]}"
  echo quit >&3
  grep -v '^monitoring' "$work/run.out" || true
  grep '^error' "$work/sim.out" || true
}

# SQL for database $1: attaches its file of recent rows when there is one and makes the view
# rows (stime, deviceid, channelid, pv) of both, of the seconds after $2 and before $3 if given.
rows_view_sql() {
  local columns="stime, deviceid, channelid, pv"
  local rows="SELECT $columns FROM history"
  if [[ -f $1-recent ]]; then
    echo "ATTACH '$1-recent' AS recent;"
    rows="$rows UNION ALL SELECT $columns FROM recent.history"
  fi
  local range=""
  [[ $# -ge 3 ]] && range=" WHERE stime > $2 AND stime < $3"
  echo "CREATE TEMP VIEW rows AS SELECT * FROM ($rows)$range;"
}

# SQL columns for device d of the view rows: how many seconds after $1 and before $2 have no
# row of it, and which (counted from $1).
seconds_without_row_sql() {
  cat <<SQL
  ($2 - $1 - 1) - (SELECT COUNT(DISTINCT stime) FROM rows WHERE deviceid = d) AS seconds_without_row,
  (WITH RECURSIVE s(t) AS (SELECT $1 + 1 UNION ALL SELECT t + 1 FROM s WHERE t < $2 - 1)
   SELECT COALESCE(GROUP_CONCAT(t - $1, ' '), '') FROM s
   WHERE NOT EXISTS (SELECT 1 FROM rows WHERE deviceid = d AND stime = t)) AS seconds_without_row_at
SQL
}
