#!/usr/bin/env bash
# Runs bench_remote against a PostgreSQL server of its own inside a network namespace of its own,
# once with no delay and once with every packet on the namespace's loopback held DELAY_MS/2 (tc
# netem), so a round trip takes DELAY_MS (30 by default). A kernel without netem gets the same
# delay from bench/delay_proxy.py between the program and the server. Needs root (ip netns, tc);
# removes all it made.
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
    ip netns exec "$ns" env PGHOST=127.0.0.1 PGPORT="$2" PGUSER=root PGDATABASE=postgres \
        VARNEL_BENCH_PGLOG="$dir/log" "$bench" "$1" "${CLIENTS:-1978}"
}
run 0 $port
if ip netns exec "$ns" tc qdisc add dev lo root netem delay "$((delay / 2))ms" 2>/dev/null; then
    run "$delay" $port
else
    echo "(no netem in this kernel: the delay comes from a proxy on the namespace's loopback)"
    ip netns exec "$ns" python3 "$(dirname "$0")/../bench/delay_proxy.py" $((port + 1)) $port "$delay" \
        >"$dir/proxy.log" 2>&1 &
    proxy=$!
    for _ in $(seq 50); do grep -q ready "$dir/proxy.log" 2>/dev/null && break; sleep 0.1; done
    run "$delay" $((port + 1))
    kill "$proxy"
fi
