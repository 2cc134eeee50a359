#!/usr/bin/env bash
# Counts the instructions of a first paint under callgrind, which the machine's load does not
# change: from exec to the program's first image put to the X server (xcb_put_image, or its
# shared-memory form), all threads together and the GUI thread alone, for Quibbet and for the
# start screen's floor (bench/floor.cpp), as bench/run.sh builds them.
#
#   bench/instructions.sh
#
# Needs valgrind and Xvfb; run bench/run.sh (or its cmake lines) first to build build/bench.
set -euo pipefail
cd "$(dirname "$0")/.."
quibbet=build/bench/program/quibbet
floor=build/bench/bench/bench_floor
[[ -x $quibbet && -x $floor ]] || { echo "build/bench is not built: run bench/run.sh" >&2; exit 1; }

source tests/support/xserver.sh
work=$(mktemp -d)
trap 'quibbet_x_stop_all; rm -rf "$work"' EXIT
quibbet_x_start DISPLAY "$work/xvfb.log" -screen 0 1280x1024x24
export DISPLAY QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
unset QT_SCALE_FACTOR

# count NAME PROGRAM [ARGS]: prints NAME, then the totals at the first image put.
count() {
    local name=$1 out=$work/$1
    shift
    local line=()
    for threads in no yes; do
        valgrind --tool=callgrind --separate-threads=$threads --callgrind-out-file="$out.$threads" \
            --dump-before=xcb_put_image --dump-before=xcb_shm_put_image "$@" \
            >"$out.log" 2>&1 &
        local pid=$!
        # The first dump is complete once the second (the next put) has begun.
        for _ in $(seq 600); do
            compgen -G "$out.$threads.2*" >/dev/null && break
            sleep 0.2
        done
        kill "$pid" && wait "$pid" 2>/dev/null || true
        local first
        first=$(compgen -G "$out.$threads.1*" | sort | head -1)
        line+=("$(sed -n 's/^totals: //p' "$first")")
    done
    awk -v n="$name" -v all="${line[0]}" -v gui="${line[1]}" \
        'BEGIN {printf "%-8s all threads %6.2f M   GUI thread %6.2f M\n", n, all / 1e6, gui / 1e6}'
}
count quibbet "$quibbet"
count floor "$floor" start
