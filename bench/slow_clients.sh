#!/usr/bin/env bash
# Slow and idle clients against the reference server on loopback, beside a normal client.
#   bench/slow_clients.sh [path/to/tobrin-server] [path/to/slow_clients] [requests=200]
# Runs with 64 and 500 slow request heads, then 64 idle kept-alive connections, then 32
# connections flooding the server with wrong logins, all from 127.0.0.2,
# and prints the normal client's latencies (it connects from 127.0.0.1). Each run is bounded;
# traffic stays on this machine.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-$here/../build/server/tobrin-server}"
load="${2:-$here/../build/bench/slow_clients}"
requests="${3:-200}"
[ -x "$bin" ] || { echo "no server binary at $bin" >&2; exit 1; }
[ -x "$load" ] || { echo "no load program at $load (build the target slow_clients)" >&2; exit 1; }
for run in "64 0 0" "500 0 0" "0 64 0" "0 0 32"; do
  read -r slow idle flood <<<"$run"
  data="$(mktemp -d)"
  out="$data/server.out"
  "$bin" --data-dir "$data" --port 0 >"$out" 2>"$data/server.err" &
  pid=$!
  for _ in $(seq 100); do grep -q '^port:' "$out" 2>/dev/null && break; sleep 0.1; done
  port="$(awk '/^port:/ {print $2}' "$out")"
  echo "== $slow slow heads, $idle idle connections, $flood flooding logins"
  "$load" "$port" "$slow" "$idle" "$requests" "$flood" || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$data"
done
