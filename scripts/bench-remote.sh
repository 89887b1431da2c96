#!/usr/bin/env bash
# Runs bench_remote against a PostgreSQL server of its own inside a network namespace of its own,
# once with no delay and once with every packet on the namespace's loopback held DELAY_MS/2, so a
# round trip takes DELAY_MS (30 by default). Needs root (ip netns, tc); removes all it made.
set -euo pipefail
build=${1:-build}
delay=${DELAY_MS:-30}
bench=$(realpath "$build/bench/bench_remote")
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
ns=varnel-bench-$$
dir=$(mktemp -d /tmp/varnel-bench-remote.XXXXXX)
port=55432

cleanup() {
    ip netns exec "$ns" su postgres -c "$pgbin/pg_ctl -D $dir/data -m immediate stop" >/dev/null 2>&1 || true
    ip netns delete "$ns" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

ip netns add "$ns"
ip netns exec "$ns" ip link set lo up
chown postgres "$dir"
su postgres -c "$pgbin/initdb -D $dir/data -U root --auth=trust" >/dev/null
# TCP over the loopback, where the delay applies; Unix sockets would pass it by.
ip netns exec "$ns" su postgres -c "$pgbin/pg_ctl -D $dir/data -l $dir/log -w -o \
    '-p $port -k $dir -c listen_addresses=127.0.0.1 -c log_statement=all -c fsync=off' start" >/dev/null

run() {
    ip netns exec "$ns" env PGHOST=127.0.0.1 PGPORT=$port PGUSER=root PGDATABASE=postgres \
        VARNEL_BENCH_PGLOG="$dir/log" "$bench" "$1" "${CLIENTS:-1978}"
}
run 0
ip netns exec "$ns" tc qdisc add dev lo root netem delay "$((delay / 2))ms"
run "$delay"
