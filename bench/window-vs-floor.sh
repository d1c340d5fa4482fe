#!/usr/bin/env bash
# Nameprobe's main window against the floor of a Qt Widgets program (one bare window):
# the time from the start of the process until the window is first drawn on the screen,
# and the peak memory, Nameprobe's after one lookup. On a private Xvfb display.
#   bench/window-vs-floor.sh [BUILD_DIR]      (default: build; RUNS=15)
# The lookup goes to a WHOIS server on a loopback address at port 43, the port the
# window always asks; binding it takes root (or CAP_NET_BIND_SERVICE).
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

BUILD=$(readlink -f "${1:-build}")
RUNS=${RUNS:-15}
for tool in xvfb-run xauth xdotool; do
    command -v "$tool" >/dev/null || { echo "window-vs-floor: $tool is missing (Debian xvfb, xauth, xdotool)" >&2; exit 2; }
done
for program in "$BUILD/bin/nameprobe" "$BUILD/bench/window_bench" "$BUILD/bench/bare_qt_window" "$BUILD/bench/bare_qt_form" \
    "$BUILD/bench/whois_test_server"; do
    [ -x "$program" ] || { echo "window-vs-floor: build $program first" >&2; exit 2; }
done

work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A loopback address of its own, so that port 43 is free whoever else runs servers.
address=127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).43
sed 's/$/\r/' bench/data/example-answer.txt >"$work/answer.txt"
"$BUILD/bench/whois_test_server" --address "$address" --port 43 --port-file "$work/port" \
    --queries "$work/queries" --answer "$work/answer.txt" 2>"$work/server.err" &
server=$!
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/port" ]; then
    echo "window-vs-floor: no server on $address:43 ($(cat "$work/server.err")); run as root" >&2
    exit 2
fi

# The program's folder as installed: the program and its data files side by side, the
# shipped zones with .com served by the test server.
folder=$work/nameprobe
mkdir "$folder"
cp "$BUILD/bin/nameprobe" "$folder/"
for file in about.rtf rdap.json; do
    [ -f "$BUILD/bin/$file" ] && cp "$BUILD/bin/$file" "$folder/"
done
sed "s|name=\".com\" inherit=\"false\" servers=\"[^\"]*\"|name=\".com\" inherit=\"false\" servers=\"$address\"|" \
    data/zones.xml >"$folder/zones.xml"

mkdir -m 700 "$work/runtime"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
XDG_RUNTIME_DIR=$work/runtime xvfb-run -a -s "-screen 0 1280x800x24" \
    "$BUILD/bench/window_bench" --runs "$RUNS" --type example.com "$folder/nameprobe" "$BUILD/bench/bare_qt_window" \
    "$BUILD/bench/bare_qt_form"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
lookups=$(grep -c '^example.com$' "$work/queries" || true)
echo "lookups that reached the server: $lookups of $((RUNS + 1)) (one per run of Nameprobe)"
