#!/usr/bin/env bash
# The reference server under load beside a static-file server, on loopback with wrk.
#   bench/server_bench.sh [path/to/tobrin-server] [seconds per run]
# Starts tobrin-server (and lighttpd when it is installed) on the same 2 cores, wrk on two others,
# and prints: the read ratio (Public/adlist at 64 connections against lighttpd serving the same
# bytes as a file), the lottery rate and p99 at 1, 8 and 64 connections, and the login rate at 8
# and 64 connections with wrk's time-outs (2 s). Each run is bounded by its duration; every
# request goes to 127.0.0.1. See bench/README-server.md.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-$here/../build/server/tobrin-server}"
secs="${2:-10}"
command -v wrk >/dev/null || { echo "wrk is missing (Debian package wrk)" >&2; exit 1; }
command -v openssl >/dev/null || { echo "openssl is missing" >&2; exit 1; }
[ -x "$bin" ] || { echo "no server binary at $bin (build the target tobrin-server)" >&2; exit 1; }

data="$(mktemp -d)"
work="$(mktemp -d)"
server_pid="" static_pid=""
cleanup() {
  for pid in $server_pid $static_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$data" "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

source "$here/server_start.sh"
secret="$(awk -F' = ' '$1 == "postback_secret" {print $2}' "$data/server.conf")"
for i in $(seq 30); do
  fields="network=youmi&user=$account&points=100000&txid=bench-$i"
  sign="$(printf '%s' "$fields" | openssl dgst -sha256 -hmac "$secret" | awk '{print $NF}')"
  curl -s -X POST -d "$fields&sign=$sign&ajax=1" "$base/Offer/postback" | grep -q '"status":1' \
    || { echo "the points postback was refused" >&2; exit 1; }
done

# What is measured answers as it should before it is timed.
adlist_body="os=ios&n=1&perPage=15&ajax=1"
curl -s -X POST -d "$adlist_body" "$base/Public/adlist" >"$work/adlist.json"
grep -q '"adtotal":5' "$work/adlist.json" || { echo "adlist does not answer the channel list" >&2; exit 1; }
curl -s -X POST -H "Cookie: TOBRINSID=$sid" -d "ajax=1" "$base/User/lottery" | grep -q '"status":1' \
  || { echo "the lottery does not draw" >&2; exit 1; }

cat >"$work/adlist.lua" <<LUA
wrk.method = "POST"
wrk.body = "$adlist_body"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA
cat >"$work/lottery.lua" <<LUA
wrk.method = "POST"
wrk.body = "ajax=1"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Cookie"] = "TOBRINSID=$sid"
LUA
cat >"$work/login.lua" <<LUA
wrk.method = "POST"
wrk.body = "username=$account&password=$password&ajax=1"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA

# run NAME CONNECTIONS URL [SCRIPT]: one wrk run; its output stays in $work/NAME.txt.
run() {
  local name="$1" conns="$2" url="$3" script="${4:-}" threads=2
  [ "$conns" -lt 2 ] && threads=1
  $client_cpus wrk -t"$threads" -c"$conns" -d"${secs}s" --timeout 2s --latency ${script:+-s "$script"} "$url" \
    >"$work/$name.txt"
  echo "== $name: $(rate "$name") req/s, p99 $(p99 "$name")$(problems "$name")"
}
rate() { awk '/^Requests\/sec:/ {print $2}' "$work/$1.txt"; }
p99() { awk '$1 == "99%" {print $2}' "$work/$1.txt"; }
problems() {
  local f="$work/$1.txt" out=""
  local non2xx timeouts
  non2xx="$(awk '/Non-2xx or 3xx responses:/ {print $NF}' "$f")"
  timeouts="$(awk '/Socket errors:/ {print $NF}' "$f")"
  [ -n "$non2xx" ] && out="$out, $non2xx non-2xx"
  [ -n "$timeouts" ] && [ "$timeouts" != 0 ] && out="$out, $timeouts timed out"
  printf '%s' "$out"
}

echo "tobrin-server on 127.0.0.1:$port, ${server_cpus:-no pinning}; wrk ${client_cpus:-unpinned}, ${secs}s a run"
run adlist-64 64 "$base/Public/adlist" "$work/adlist.lua"

static_rate=""
if command -v lighttpd >/dev/null; then
  mkdir -p "$work/www"
  cp "$work/adlist.json" "$work/www/adlist.json"
  static_port="$(free_port)"
  cat >"$work/lighttpd.conf" <<CONF
server.document-root = "$work/www"
server.bind = "127.0.0.1"
server.port = $static_port
server.errorlog = "$work/lighttpd.err"
server.max-connections = 1024
CONF
  $server_cpus lighttpd -D -f "$work/lighttpd.conf" &
  static_pid=$!
  for _ in $(seq 50); do curl -sf "http://127.0.0.1:$static_port/adlist.json" >/dev/null && break; sleep 0.1; done
  run static-64 64 "http://127.0.0.1:$static_port/adlist.json"
  static_rate="$(rate static-64)"
  kill "$static_pid"; wait "$static_pid" 2>/dev/null || true; static_pid=""
else
  echo "== static file: lighttpd is not installed (apt-get install lighttpd to compare)"
fi

for c in 1 8 64; do run "lottery-$c" "$c" "$base/User/lottery" "$work/lottery.lua"; done
for c in 8 64; do run "login-$c" "$c" "$base/Public/login" "$work/login.lua"; done

echo
echo "summary"
if [ -n "$static_rate" ]; then
  awk -v a="$(rate adlist-64)" -v s="$static_rate" \
    'BEGIN { printf "  reads: adlist %.0f req/s, static file %.0f req/s, ratio %.2f (goal >= 0.5)\n", a, s, a / s }'
else
  echo "  reads: adlist $(rate adlist-64) req/s (no static-file server to compare with)"
fi
echo "  lottery: 1/8/64 connections $(rate lottery-1) / $(rate lottery-8) / $(rate lottery-64) req/s," \
  "p99 $(p99 lottery-1) / $(p99 lottery-8) / $(p99 lottery-64) (goal: p99 at 64 <= 20ms)"
echo "  login: 8/64 connections $(rate login-8) / $(rate login-64) req/s$(problems login-64)" \
  "(goal: the rate at 64 within 10% of the rate at 8, no time-outs)"
