#!/usr/bin/env bash
# The status bar while rows wait: bench_shell_RowsWaitingStatus on qm6sim 15 x 8 at 38400 baud,
# the file of recent rows locked by a second process for HOLD seconds (default 25). Prints the
# share of samples of the first pane that show the rows-waiting line (target 95 %) and how long
# "written" stayed after the lock went (target 10 s).
# Usage: bench/shell/rows_waiting_run.sh [HOLD]
set -euo pipefail
cd "$(dirname "$0")/../.."
hold=${1:-25}
build=${TERVANA_BUILD_DIR:-build}
bin=$build/bin

source bench/shell/monitor_bus.sh

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config
start_full_sim
"$(program_folder "$build/bench/bench_shell_RowsWaitingStatus")" "$hold"
