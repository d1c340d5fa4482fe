#!/usr/bin/env bash
# nameprobe-cli against Debian's whois on the same loopback server, and against the
# start-up floor of a Qt program. Prints the median of each and their ratio.
#   bench/lookup-vs-peer.sh [BUILD_DIR]      (default: build)
# ROUNDS and RUNS set how many hyperfine rounds (alternating which program goes first)
# and runs per round are taken; the medians are over all runs of all rounds.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

BUILD=$(readlink -f "${1:-build}")
CLI=$BUILD/bin/nameprobe-cli
SERVER=$BUILD/bench/whois_test_server
FLOOR=$BUILD/bench/bare_qt_core
ROUNDS=${ROUNDS:-4}
RUNS=${RUNS:-10}

for tool in hyperfine whois python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "lookup-vs-peer: $tool is missing (Debian package $(basename "$tool"))" >&2; exit 2; }
done
for program in "$CLI" "$SERVER" "$FLOOR"; do
    [ -x "$program" ] || { echo "lookup-vs-peer: build $program first" >&2; exit 2; }
done

work=$(mktemp -d)
servers=()
cleanup() {
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Starts a server (its options follow the name) and sets PORT.
start_server() {
    local name=$1
    shift
    rm -f "$work/$name.port"
    "$SERVER" --port-file "$work/$name.port" --queries "$work/$name.queries" "$@" &
    servers+=($!)
    for _ in $(seq 100); do
        [ -s "$work/$name.port" ] && break
        sleep 0.05
    done
    PORT=$(cat "$work/$name.port")
}

queries() { [ -f "$work/$1.queries" ] && wc -l <"$work/$1.queries" || echo 0; }

# Queries one run of a command sends to a server: "nameprobe/whois".
queries_of() {
    local server=$1 port=$2 name=$3 before counts=()
    for program in "$CLI" whois; do
        before=$(queries "$server")
        "$program" -h 127.0.0.1 -p "$port" "$name" >/dev/null || true
        counts+=($(($(queries "$server") - before)))
    done
    echo "${counts[0]}/${counts[1]}"
}

# The realistic answer of a registry, with CR LF line ends as servers send them; it names
# the registrar's server, so each client asks once.
sed 's/$/\r/' bench/data/example-answer.txt >"$work/answer-4k.txt"
# 50 MB of answer lines behind the same head: the referral comes early, as it does.
python3 - "$work/answer-4k.txt" "$work/answer-50m.txt" <<'EOF'
import sys
head = open(sys.argv[1], 'rb').read()
size = 50_000_000
body = (head * (size // len(head) + 1))[:size]
body = body[:body.rfind(b'\n') + 1]
open(sys.argv[2], 'wb').write(body)
EOF
seq -f "name%g.example.com" 200 >"$work/names.txt"

# Medians (ms) of each command over all rounds, their ratio, and the ratio of the CPU time
# they take (user and system, hyperfine's mean per round, median of the rounds): on a busy
# machine the times also hold the waits for a processor. The order alternates between rounds.
compare() {
    local label=$1 a=$2 b=$3
    local files=()
    for round in $(seq "$ROUNDS"); do
        local json="$work/$label.$round.json"
        if [ $((round % 2)) -eq 1 ]; then
            set -- "$a" "$b"
        else
            set -- "$b" "$a"
        fi
        # Its warnings about outliers say only that the machine is busy.
        if ! hyperfine -N --style none --warmup 2 --runs "$RUNS" --export-json "$json" "$@" \
            >/dev/null 2>"$work/hyperfine.err"; then
            cat "$work/hyperfine.err" >&2
            return 1
        fi
        files+=("$json")
    done
    python3 - "$a" "$b" "${files[@]}" <<'EOF'
import json, statistics, sys
a, b, files = sys.argv[1], sys.argv[2], sys.argv[3:]
times = {a: [], b: []}
cpu = {a: [], b: []}
for name in files:
    for result in json.load(open(name))['results']:
        times[result['command']] += result['times']
        cpu[result['command']].append(result['user'] + result['system'])
ma, mb = statistics.median(times[a]) * 1000, statistics.median(times[b]) * 1000
ca, cb = statistics.median(cpu[a]), statistics.median(cpu[b])
print(f"{ma:.2f} {mb:.2f} {ma / mb:.3f} {ca / cb:.3f}")
EOF
}

# Peak resident memory (KiB) of a command, output thrown away.
peak_kib() {
    /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null 2>&1 || true
    cat "$work/peak"
}

results=()
report() { results+=("$(printf '%-34s %12s %12s %8s %8s %10s' "$@")"); }
verdict() { python3 -c "import sys; print('met' if float(sys.argv[1]) $2 float(sys.argv[2]) else 'MISSED')" "$1" "$3"; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

start_server small --answer "$work/answer-4k.txt"
SMALL=$PORT
out=$(compare version "$CLI --version" "$FLOOR")
read -r cli peer ratio cpu <<<"$out"
report "start-up: --version / bare Qt" "$cli ms" "$peer ms" "$ratio" "$cpu" "$(verdict "$ratio" '<=' 1.2) (<=1.2)"

out=$(compare one "$CLI -h 127.0.0.1 -p $SMALL example.com" "whois -h 127.0.0.1 -p $SMALL example.com")
read -r cli peer ratio cpu <<<"$out"
report "one lookup, 4 KB answer" "$cli ms" "$peer ms" "$ratio" "$cpu" "(no target)"
one_queries=$(queries_of small "$SMALL" example.com)

names=$(tr '\n' ' ' <"$work/names.txt")
out=$(compare many "$CLI -h 127.0.0.1 -p $SMALL $names" \
    "bash -c 'while read -r n; do whois -h 127.0.0.1 -p $SMALL \$n; done <$work/names.txt'")
read -r cli peer ratio cpu <<<"$out"
report "200 names: one call / whois loop" "$cli ms" "$peer ms" "$ratio" "$cpu" "$(verdict "$ratio" '<=' 0.5) (<=0.5)"

start_server large --answer "$work/answer-50m.txt"
LARGE=$PORT
out=$(compare large "$CLI -h 127.0.0.1 -p $LARGE example.com" \
    "whois -h 127.0.0.1 -p $LARGE example.com")
read -r cli peer ratio cpu <<<"$out"
report "50 MB answer" "$cli ms" "$peer ms" "$ratio" "$cpu" "$(verdict "$ratio" '<=' 1.0) (<=1.0)"
large_queries=$(queries_of large "$LARGE" example.com)
cli_peak=$(peak_kib "$CLI" -h 127.0.0.1 -p "$LARGE" example.com)
peer_peak=$(peak_kib whois -h 127.0.0.1 -p "$LARGE" example.com)
report "50 MB answer: peak memory" "$((cli_peak / 1024)) MiB" "$((peer_peak / 1024)) MiB" \
    "$(python3 -c "print(f'{$cli_peak / 1024 / 50e6 * 1024 * 1024:.2f}x')")" "" "(x answer)"

# The CPU a wait costs: a silent server keeps nameprobe-cli waiting 2 x 2.5 s (the plain
# query, then the one with "domain "); the same run against a server that closes at once
# costs everything but the waiting.
start_server silent --silent
SILENT=$PORT
start_server closing --close
CLOSING=$PORT
out=$(python3 - "$CLI" "$SILENT" "$CLOSING" <<'EOF'
import os, statistics, subprocess, sys, time
cli, silent, closing = sys.argv[1:]
def cpu(port):
    start = time.monotonic()
    child = subprocess.Popen([cli, '-h', '127.0.0.1', '-p', port, '--timeout', '2500', 'example.com'],
                             stdout=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return (usage.ru_utime + usage.ru_stime) * 1000, (time.monotonic() - start) * 1000
waits = [cpu(silent) for _ in range(5)]
quicks = [cpu(closing) for _ in range(5)]
total = statistics.median(c for c, _ in waits)
quick = statistics.median(c for c, _ in quicks)
wall = statistics.median(w for _, w in waits)
print(f"{total - quick:.1f} {total:.1f} {quick:.1f} {wall:.0f}")
EOF
)
read -r waiting total quick wall <<<"$out"
report "waiting 5 s on a silent server" "$waiting ms" "" "" "" "$(verdict "$waiting" '<' 20) (<20 ms)"

echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %12s %12s %8s %8s %10s\n' "median of ${ROUNDS}x${RUNS} runs" "nameprobe" "peer/floor" "ratio" "CPU" "target"
printf '%s\n' "${results[@]}"
echo "queries per lookup (nameprobe/whois): 4 KB answer $one_queries, 50 MB answer $large_queries"
echo "waiting: CPU of the whole run ${total} ms over ${wall} ms, of the same run without waiting ${quick} ms"
