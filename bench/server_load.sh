#!/usr/bin/env bash
# Load benchmark of the reference server on loopback with wrk.
#   bench/server_load.sh [path/to/tobrin-server] [seconds per run] [connections]
# The server gets 2 cores (taskset -c 0,1) and wrk two others when the machine has
# at least 4; each run is bounded by its duration and only targets 127.0.0.1.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-$here/../build-server/server/tobrin-server}"
secs="${2:-10}"
conns="${3:-32}"
command -v wrk >/dev/null || { echo "wrk is missing (Debian package wrk)" >&2; exit 1; }
[ -x "$bin" ] || { echo "no server binary at $bin (build the target tobrin-server)" >&2; exit 1; }

data="$(mktemp -d)"
work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$data" "$work"
}
trap cleanup EXIT

source "$here/server_start.sh"

# Check what is measured answers as it should before timing it.
curl -s -X POST -H "Cookie: TOBRINSID=$sid" -H "Content-Length: 0" "$base/User/getuserinfo" | grep -q '"status":1' \
  || { echo "getuserinfo with the session does not answer status 1" >&2; exit 1; }
curl -s -X POST -d "os=ios&n=1&perPage=15&ajax=1" "$base/Public/adlist" | grep -q '"adtotal":5' \
  || { echo "adlist does not answer the channel list" >&2; exit 1; }

cat >"$work/getuserinfo.lua" <<LUA
wrk.method = "POST"
wrk.headers["Cookie"] = "TOBRINSID=$sid"
wrk.headers["Content-Length"] = "0"
LUA
cat >"$work/adlist.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "os=ios&n=1&perPage=15&ajax=1"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA

echo "server: 2 cores${server_cpus:+ ($server_cpus)}, wrk: -t2 -c$conns -d${secs}s on 127.0.0.1:$port"
for run in getuserinfo adlist; do
  path="User/getuserinfo"; [ "$run" = adlist ] && path="Public/adlist"
  echo "== $path"
  $client_cpus wrk -t2 -c"$conns" -d"${secs}s" --latency -s "$work/$run.lua" "$base/$path" | tee "$work/$run.txt" \
    | grep -E 'Requests/sec|Latency  |  99%|Non-2xx|Socket errors|requests in'
done
