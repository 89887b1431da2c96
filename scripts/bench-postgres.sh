#!/usr/bin/env bash
# Runs the benches that work on either engine against PostgreSQL: a cluster of their own, kept
# under the build's bench cache (a million clients take minutes to generate), started for the run
# and stopped after it. Each bench prints its figures beside the same statements through libpq.
# Needs root (the cluster runs as postgres). Arguments after the build folder go to every bench
# (a size, which each of them takes).
set -euo pipefail
build=$(realpath "${1:-build}")
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
cluster=$build/bench/cache/pgcluster
port=${BENCH_PGPORT:-55433}

if [ ! -d "$cluster/data" ]; then
    mkdir -p "$cluster"
    chown postgres "$cluster"
    su postgres -c "$pgbin/initdb -D $cluster/data -U root --auth=trust" >/dev/null
fi
chown postgres "$cluster"
su postgres -c "$pgbin/pg_ctl -D $cluster/data -l $cluster/log -w -o \
    '-p $port -k $cluster -c listen_addresses=' start" >/dev/null
trap 'su postgres -c "$pgbin/pg_ctl -D $cluster/data -m fast stop" >/dev/null 2>&1 || true' EXIT

export VARNEL_BENCH_ENGINE=postgres PGHOST=$cluster PGPORT=$port PGUSER=root PGDATABASE=postgres
for bench in bench_clientlist bench_clientstatistics bench_recordmanagers bench_goodspicker bench_salesquery \
    bench_import; do
    echo "== $bench on PostgreSQL"
    "$build/bench/$bench" "${@:2}"
done
