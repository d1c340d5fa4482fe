#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, then starts Nameprobe or runs every test.
#   ./nameprobe.sh run    build and start the program
#   ./nameprobe.sh test   build and run all tests
#   ./nameprobe.sh build  build only
#   ./nameprobe.sh fuzz   build the fuzz targets with clang and fuzz the RTF reader for 5 minutes
#   ./nameprobe.sh bench  build and run every benchmark (bench/run-all.sh; about 10 minutes)
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libpugixml-dev libpcre2-dev libboost-dev famfamfam-silk
    libgtest-dev libbenchmark-dev libidn-dev libxcb1-dev
    libssl-dev openssl libxcb-damage0-dev
    # Packaging: cpack's Debian dependencies, and the checks of the installed files.
    dpkg-dev file desktop-file-utils appstream man-db python3
)
# Only for fuzzing: libFuzzer and the sanitizers come with clang.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# Only for the benchmarks: the peer WHOIS client, the timer, a private X display.
BENCH_PACKAGES=(hyperfine whois time xvfb xauth xdotool)
BUILD_DIR=${NAMEPROBE_BUILD_DIR:-build}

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

build() {
    install_missing
    cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
    cmake --build "$BUILD_DIR" -j2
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
    ;;
build)
    build
    ;;
fuzz)
    PACKAGES+=("${FUZZ_PACKAGES[@]}")
    install_missing
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DNAMEPROBE_BUILD_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j2 --target rtf_fuzz
    corpus=$(mktemp -d)
    cp fuzz/corpus/rtf/* "$corpus"/
    build-fuzz/fuzz/rtf_fuzz -dict=fuzz/rtf.dict -max_total_time="${FUZZ_SECONDS:-300}" "$corpus"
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
