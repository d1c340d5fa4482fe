#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each, two at a time, at low priority.
#   fuzz/run.sh SECONDS [STEM...]     e.g. fuzz/run.sh 600, fuzz/run.sh 60 punycode referral
# Builds the targets first in build-asan/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, the build ./nameprobe.sh test makes). Each target starts
# from its seeds in fuzz/corpus/<stem>/ and keeps what it finds in
# build-asan/fuzz/work/<stem>/; an input that breaks a target is written to
# build-asan/fuzz/findings/<stem>/ and the run ends with status 1.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [STEM...]}
shift
build=${NAMEPROBE_CHECK_BUILD_DIR:-build-asan}
jobs=${FUZZ_JOBS:-2}

if [ ! -f "$build/CMakeCache.txt" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja "${launcher[@]}" \
        -DNAMEPROBE_SANITIZE=address,undefined -DNAMEPROBE_BUILD_BENCH=OFF -DNAMEPROBE_BUILD_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j2 --target $(cut -d' ' -f1 "$build/fuzz/targets.txt" | sed 's/$/_fuzz/')

stems=("$@")
[ ${#stems[@]} -eq 0 ] && mapfile -t stems < <(cut -d' ' -f1 "$build/fuzz/targets.txt")

export QT_QPA_PLATFORM=offscreen
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

fuzz_one() {
    local stem=$1 line dictionary options
    line=$(grep "^$stem " "$build/fuzz/targets.txt") || { echo "$stem: no such target" >"$results/$stem"; return 1; }
    dictionary=$(cut -d' ' -f2 <<<"$line")
    read -r -a options <<<"$(cut -d' ' -f3- <<<"$line")"
    [ "$dictionary" != - ] && options+=("-dict=$dictionary")
    local work="$build/fuzz/work/$stem" findings="$build/fuzz/findings/$stem"
    mkdir -p "$work" "$findings"
    local status=0
    nice -n 10 "$build/fuzz/${stem}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" "${options[@]}" "$work" "fuzz/corpus/$stem" \
        >"$build/fuzz/$stem.log" 2>&1 || status=$?
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/$stem.log" | grep -o '[0-9]*$' || echo "?")
    if [ $status -eq 0 ]; then
        echo "$stem: ok, $runs inputs in ${seconds}s, corpus $(ls "$work" | wc -l)" >"$results/$stem"
    else
        echo "$stem: FAILED (status $status), see $build/fuzz/$stem.log and $findings/" >"$results/$stem"
    fi
    cat "$results/$stem"
    return $status
}
export -f fuzz_one
export build seconds results

failed=0
printf '%s\n' "${stems[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {} || failed=1
echo "--"
cat "$results"/*
exit $failed
