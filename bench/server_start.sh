# Sourced by the server benchmarks: starts "$bin" with its data in "$data", and sets port, base,
# account, password and sid (a session of the demo account). The server gets two cores and the load
# generator two others ($server_cpus, $client_cpus), where there are enough to split.
server_cpus="" client_cpus=""
if command -v taskset >/dev/null && [ "$(nproc)" -ge 4 ]; then
  server_cpus="taskset -c 0,1"
  client_cpus="taskset -c 2,3"
fi
$server_cpus "$bin" --data-dir "$data" --port 0 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do grep -q '^port:' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port="$(awk '/^port:/ {print $2}' "$work/server.out")"
[ -n "$port" ] || { echo "server did not start:" >&2; cat "$work/server.err" >&2; exit 1; }
base="http://127.0.0.1:$port/index.php"

# A session for the demo account the first start made.
read -r account password < <(awk '/^demo account:/ {print $3, $5}' "$data/demo-account.txt")
curl -s -c "$work/jar" -X POST "$base/Public/login" \
  --data-urlencode "username=$account" --data-urlencode "password=$password" -d "ajax=1" >/dev/null
sid="$(awk '$6 == "TOBRINSID" {print $7}' "$work/jar")"
[ -n "$sid" ] || { echo "login failed" >&2; exit 1; }
