#!/usr/bin/env bash
# Every benchmark, one after another, with the machine and the date: what bench/README.md
# reports. Build first (the benchmarks are built with everything else).
#   bench/run-all.sh [BUILD_DIR]      (default: build)
# lookup-vs-peer.sh needs hyperfine and whois; window-vs-floor.sh needs xvfb, xauth and
# xdotool, and root for port 43. ./nameprobe.sh bench installs them, builds and runs this.
set -uo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."
BUILD=$(readlink -f "${1:-build}")
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
trap 'rm -rf "$runtime"' EXIT

section() { printf '\n== %s\n' "$*"; }
failed=()
# Runs a command, its output rid of the libraries' noise; a failure is named at the end.
run() {
    "$@" 2>&1 | grep -v -E 'built as DEBUG|^\*\*\*WARNING|XDG_RUNTIME_DIR|propagateSizeHints|_(mean|stddev|cv) '
    [ "${PIPESTATUS[0]}" -eq 0 ] || failed+=("$(basename "$1")")
}

section "machine"
echo "date:   $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "cpu:    $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "memory: $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "system: $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
echo "load:   $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"
echo "commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"

# Google Benchmark programs: the median of repetitions, which a busy machine moves less.
for bench in idn_bench store_bench zones_bench rtf_bench rdap_bench log_bench; do
    section "$bench"
    run "$BUILD/bench/$bench" --benchmark_repetitions=5 --benchmark_display_aggregates_only=true
done

for bench in zones_editor_bench log_memory_bench answer_memory_bench; do
    section "$bench"
    run "$BUILD/bench/$bench"
done

section "nameprobe-cli against whois and the Qt floor (bench/lookup-vs-peer.sh)"
run bench/lookup-vs-peer.sh "$BUILD"

section "the window against the Qt Widgets floors (bench/window-vs-floor.sh)"
unset QT_QPA_PLATFORM
run bench/window-vs-floor.sh "$BUILD"

if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}" >&2
    exit 1
fi
