#!/usr/bin/env bash
# Start-up to listening of `orlix -no-browser` on a large ledger: the time
# from starting the process until /api/ping answers, median of five runs.
#
#   bash bench/startup/run.sh            # 1,000,000 entries
#   ORLIX_BENCH_ROWS=200000 bash bench/startup/run.sh
#
# The generated database is cached in bench/data/ (not versioned); the build
# goes to build-bench/ unless ORLIX_BUILD names another folder.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${ORLIX_BUILD:-$root/build-bench}
rows=${ORLIX_BENCH_ROWS:-1000000}
runs=5
data="$root/bench/data"
db="$data/ledger-$rows.sqlite"

cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target orlix orlix_gen -j2 >/dev/null

mkdir -p "$data"
if [[ ! -f "$db" ]]; then
    echo "generating $rows entries into $db ..."
    "$build/bench/generator/orlix_gen" "$db.partial" "$rows" >/dev/null
    mv "$db.partial" "$db"
    rm -f "$db.partial-wal" "$db.partial-shm"
fi

# One start: milliseconds from starting the process until the first
# successful ping. The polling runs in one Python process so that starting a
# client per poll does not add to the figure.
measure_once() {
    local work
    work=$(mktemp -d)
    python3 - "$build/orlix" "$db" "$work" <<'PY'
import http.client, socket, subprocess, sys, time

binary, db, work = sys.argv[1:4]
s = socket.socket()
s.bind(("127.0.0.1", 0))
port = s.getsockname()[1]
s.close()

start = time.perf_counter()
proc = subprocess.Popen([binary, "-no-browser", "-port", str(port), "-db", db], cwd=work,
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
while True:
    if proc.poll() is not None:
        sys.exit("orlix ended before listening:\n" + proc.stderr.read().decode())
    try:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=1)
        conn.request("GET", "/api/ping")
        if conn.getresponse().status == 200:
            break
    except OSError:
        time.sleep(0.001)
elapsed = time.perf_counter() - start
proc.kill()
proc.wait()
print(round(elapsed * 1000))
PY
    rm -rf "$work"
}

times=()
for ((i = 1; i <= runs; i++)); do
    t=$(measure_once)
    times+=("$t")
    echo "run $i: ${t} ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "start-up to listening on $rows entries (median of $runs): ${median} ms"
