#!/usr/bin/env bash
# Installs the Debian packages that building ("play"), testing ("test") or benchmarking
# ("bench") needs, only those that are missing. Safe to run again. Uses sudo when not run as root.
set -euo pipefail

build_packages=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-ipafont-gothic xdg-utils)
# The sanitizer build and the fuzzers (clang, libFuzzer), the real-display tests (Xvfb, xdotool,
# the benchmark's X probe) and the trace of a whole game (strace).
test_packages=("${build_packages[@]}" clang-14 libclang-rt-14-dev strace xvfb xdotool
    libxcb1-dev pkg-config)
bench_packages=("${test_packages[@]}")

case "${1:-play}" in
play) wanted=("${build_packages[@]}") ;;
test) wanted=("${test_packages[@]}") ;;
bench) wanted=("${bench_packages[@]}") ;;
*)
    echo "usage: $0 play|test|bench" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
((${#missing[@]})) || exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
