#!/usr/bin/env bash
# Installs what is missing, builds, starts the reference server on a free loopback port and Tobrin
# against it. Extra arguments go to tobrin (e.g. --console).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only what running needs: the application (with its artwork) and the reference server, quietly
# (scripts/build-progress.awk). A build that fails before it shows anything shows all it printed.
build_log="$(mktemp)"
trap 'rm -f "$build_log" "$build_log.dir"' EXIT
set +e
bash scripts/build.sh release tobrin tobrin-server 2>&1 >"$build_log.dir" | tee "$build_log" | awk -f scripts/build-progress.awk
statuses=("${PIPESTATUS[@]}")
set -e
dir="$(tail -n 1 "$build_log.dir" 2>/dev/null)"
if [ "${statuses[0]}" -ne 0 ]; then
  [ "${statuses[2]}" -eq 3 ] || cat "$build_log" >&2
  echo "the build failed" >&2
  exit "${statuses[0]}"
fi
data="${TOBRIN_DEMO_DIR:-$HOME/.local/share/tobrin-demo}"
mkdir -p "$data/server" "$data/app"
# The reference server prints "port: N" once it listens on a free loopback port.
log="$data/server/server.log"
# --demo-networks: the server also plays the advertising networks that credit completed offers.
"$dir/server/tobrin-server" --data-dir "$data/server" --port 0 --demo-networks >"$log" 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true; rm -f "$build_log" "$build_log.dir"' EXIT
port=""
for _ in $(seq 100); do
  port="$(sed -n 's/^port: //p' "$log" | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$log" >&2; echo "tobrin-server did not start" >&2; exit 1; }
# The server keeps the demo account's passwords in a private file of its data folder.
[ -f "$data/server/demo-account.txt" ] && cat "$data/server/demo-account.txt"
echo "text messages the server sends: $data/server/sms-outbox.jsonl"
export TOBRIN_BASE_URL="http://127.0.0.1:$port/index.php/"
# The payout signing constant is shared with the server; hand it over without printing it.
TOBRIN_PAY_SIGN_KEY="$(awk -F' = ' '$1=="pay_sign_key"{print $2}' "$data/server/server.conf")"
export TOBRIN_PAY_SIGN_KEY
# The walls tell the (demo) networks of completed offers; the networks credit the user through the
# server with a secret that stays on the server's side.
TOBRIN_OFFER_NETWORK_URL="$(sed -n 's/^demo networks: //p' "$log" | head -n 1)"
export TOBRIN_OFFER_NETWORK_URL
# Channel 0's credentials are a build setting of the application; the demo makes its own once.
if [ ! -f "$data/app/config.json" ]; then
  (umask 077; printf '{"o2omobi_app_id": "%s", "o2omobi_app_secret": "%s"}\n' \
     "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" \
     >"$data/app/config.json")
fi
"$dir/app/tobrin" --data-dir "$data/app" --resources-dir "$dir/resources/bundle" "$@"
