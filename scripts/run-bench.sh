#!/usr/bin/env bash
# Runs the benchmarks; each prints its own table of figures and ratios.
set -euo pipefail
build=${1:-build}
"$build/bench/bench_clientlist"
"$build/bench/bench_workspace" "${@:2}"
"$build/bench/bench_goodspicker"
"$build/bench/bench_clientsearch"
"$build/bench/bench_clientstatistics"
"$build/bench/bench_upgrade"
"$build/bench/bench_clientpicker"
"$build/bench/bench_statisticslists"
"$build/bench/bench_mainwindow"
"$build/bench/bench_clienteditor"
"$build/bench/bench_recordmanagers"
"$build/bench/bench_reportpdf"
"$build/bench/bench_salesdocument"
"$build/bench/bench_salesquery"
"$build/bench/bench_salesday"
"$build/bench/bench_backup"
"$build/bench/bench_wholelist"
"$build/bench/bench_import"
"$build/bench/bench_legacymigration"
# The program's actions against PostgreSQL behind a delayed link needs root for its namespace.
if [ "$(id -u)" = 0 ]; then
    "$(dirname "$0")/bench-remote.sh" "$build"
    "$(dirname "$0")/bench-postgres.sh" "$build"
fi
