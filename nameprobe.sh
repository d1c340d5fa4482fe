#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, then starts Nameprobe or runs every test.
#   ./nameprobe.sh run    build and start the program
#   ./nameprobe.sh test   build and run all tests, then again with sanitizers (see run_checks)
#   ./nameprobe.sh build  build only
#   ./nameprobe.sh fuzz   build the fuzz targets with clang and run each for 5 minutes (fuzz/run.sh)
#   ./nameprobe.sh bench  build and run every benchmark (bench/run-all.sh; about 10 minutes)
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libpugixml-dev libpcre2-dev libboost-dev famfamfam-silk
    libgtest-dev libbenchmark-dev libidn-dev libxcb1-dev
    libssl-dev openssl libxcb-damage0-dev
    ccache
    # Packaging: cpack's Debian dependencies, and the checks of the installed files.
    dpkg-dev file desktop-file-utils appstream man-db python3
)
# For the sanitizer builds and fuzzing: libFuzzer and the sanitizers come with clang.
CHECK_PACKAGES=(clang libclang-rt-14-dev)
# Only for the benchmarks: the peer WHOIS client, the timer, a private X display.
BENCH_PACKAGES=(hyperfine whois time xvfb xauth xdotool)
BUILD_DIR=${NAMEPROBE_BUILD_DIR:-build}
ASAN_DIR=${NAMEPROBE_CHECK_BUILD_DIR:-build-asan}
TSAN_DIR=build-tsan
# The tests that run worker threads, which ThreadSanitizer watches (by ctest label).
TSAN_TESTS='^(whois_tests|rdap_tests|update_tests|update_gui_tests|gui_tests)$'

install_missing() {
    local missing=()
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

launcher() {
    command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache || true
}

build() {
    install_missing
    cmake -S . -B "$BUILD_DIR" -G Ninja $(launcher) >/dev/null
    cmake --build "$BUILD_DIR" -j2
}

# configure_checks DIR SANITIZERS [cmake options...]: a clang build of its own.
configure_checks() {
    local dir=$1 sanitizers=$2
    shift 2
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja $(launcher) -DNAMEPROBE_SANITIZE="$sanitizers" \
        -DNAMEPROBE_BUILD_BENCH=OFF "$@" >/dev/null
}

# run_sanitized DIR [ctest options...]: runs the tests with every sanitizer report
# written to DIR/sanitizer-reports; a report from any process, test programs and the
# programs they start alike, fails the run.
run_sanitized() {
    local dir=$1 reports
    shift
    reports="$(pwd)/$dir/sanitizer-reports"
    rm -rf "$reports"
    # Programs that tests run as another user write their reports here too.
    mkdir -p "$reports"
    chmod 1777 "$reports"
    local status=0
    ASAN_OPTIONS="log_path=$reports/asan:detect_stack_use_after_return=1:strict_string_checks=1" \
    UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1" \
    LSAN_OPTIONS="print_suppressions=0:suppressions=$(pwd)/tests/lsan.supp" \
    TSAN_OPTIONS="log_path=$reports/tsan:suppressions=$(pwd)/tests/tsan.supp:halt_on_error=1" \
        ctest --test-dir "$dir" --output-on-failure -j2 "$@" || status=$?
    if [ -n "$(ls -A "$reports")" ]; then
        echo "Sanitizer reports in $reports:" >&2
        cat "$reports"/* >&2
        status=1
    fi
    return $status
}

# The tests once more with AddressSanitizer and UndefinedBehaviorSanitizer (the fuzz
# targets' seeds included), then the threaded ones with ThreadSanitizer.
run_checks() {
    PACKAGES+=("${CHECK_PACKAGES[@]}")
    install_missing
    configure_checks "$ASAN_DIR" address,undefined -DNAMEPROBE_BUILD_FUZZ=ON
    cmake --build "$ASAN_DIR" -j2
    run_sanitized "$ASAN_DIR"
    configure_checks "$TSAN_DIR" thread -DNAMEPROBE_BUILD_FUZZ=OFF
    cmake --build "$TSAN_DIR" -j2 --target $(tr -d '^()$' <<<"$TSAN_TESTS" | tr '|' ' ')
    run_sanitized "$TSAN_DIR" -L "$TSAN_TESTS"
}

case "${1:-}" in
run)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        build
        echo "nameprobe: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session." >&2
        exit 1
    fi
    build
    exec "$BUILD_DIR/bin/nameprobe"
    ;;
test)
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j2
    run_checks
    ;;
build)
    build
    ;;
fuzz)
    PACKAGES+=("${CHECK_PACKAGES[@]}")
    install_missing
    [ -f "$ASAN_DIR/CMakeCache.txt" ] || configure_checks "$ASAN_DIR" address,undefined -DNAMEPROBE_BUILD_FUZZ=ON
    exec fuzz/run.sh "${FUZZ_SECONDS:-300}"
    ;;
bench)
    PACKAGES+=("${BENCH_PACKAGES[@]}")
    build
    bench/run-all.sh "$BUILD_DIR"
    ;;
*)
    echo "usage: $0 run|test|build|fuzz|bench" >&2
    exit 2
    ;;
esac
