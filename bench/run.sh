#!/usr/bin/env bash
# Builds Quibbet and the benchmark's tools (Release) and prints one table of figures, each
# against a floor measured in the same run: a minimal Qt 6 Widgets program that maps a window
# of the start screen's size with one label and two buttons (bench/floor.cpp).
#
#   bench/run.sh            RUNS alternating start-ups (default 11), 3 games, 20 s idle
#   RUNS=21 bench/run.sh    more start-ups
#
# Needs Xvfb and xdotool (./scripts/deps.sh bench installs them). Starts its own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh bench >/dev/null
runs=${RUNS:-11}
games=${GAMES:-3}
idle=${IDLE:-20}

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DQUIBBET_BENCH=ON >/dev/null
cmake --build build/bench >/dev/null
quibbet=build/bench/program/quibbet
floor=build/bench/bench/bench_floor
probe=build/bench/tests/xprobe/quibbet-xprobe

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
# No session bus: both programs would otherwise start one on their first run.
export DBUS_SESSION_BUS_ADDRESS=disabled:
unset QT_QPA_FONTDIR

# One measurement; a probe that fails stops the run with what it said.
probe() {
    "$probe" "$@" 2>"$work/probe.log" || { grep -v XDG_RUNTIME "$work/probe.log" >&2; exit 1; }
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

# Start-up: the start screen (250 × 198) mapped, alternating with the floor; one warm-up each.
probe startup 250 198 -- "$quibbet" >/dev/null
probe startup 250 198 -- "$floor" >/dev/null
# A second floor fits its label to its caption before it shows, as the start screen's labels do.
q_start=() f_start=() m_start=()
for _ in $(seq "$runs"); do
    q_start+=("$(probe startup 250 198 -- "$quibbet")")
    f_start+=("$(probe startup 250 198 -- "$floor")")
    m_start+=("$(probe startup 250 198 -- "$floor" --measure)")
done

# A whole game to the explosion, the idle fuse animation measured on its game screen in the
# first one; the floor is held open as long and measured the same way.
q_rss=() f_rss=() q_idle="" f_idle=""
for g in $(seq "$games"); do
    secs=$([[ $g == 1 ]] && echo "$idle" || echo 0)
    out=$(probe game 250 198 "$secs" -- "$quibbet")
    q_rss+=("$(field maxrss_kb <<<"$out")")
    [[ $g == 1 ]] && q_idle=$(field cpu_ms <<<"$out")
    out=$(probe hold 250 198 "$((secs + 8))" "$secs" -- "$floor")
    f_rss+=("$(field maxrss_kb <<<"$out")")
    [[ $g == 1 ]] && f_idle=$(field cpu_ms <<<"$out")
done

qs=$(printf '%s\n' "${q_start[@]}" | median)
fs=$(printf '%s\n' "${f_start[@]}" | median)
ms=$(printf '%s\n' "${m_start[@]}" | median)
qm=$(printf '%s\n' "${q_rss[@]}" | median)
fm=$(printf '%s\n' "${f_rss[@]}" | median)
awk -v qs="$qs" -v fs="$fs" -v ms="$ms" -v qm="$qm" -v fm="$fm" -v qi="$q_idle" -v fi="$f_idle" \
    -v idle="$idle" -v runs="$runs" -v games="$games" 'BEGIN {
    printf "| Figure | Quibbet | Floor | Ratio | Target | Met |\n"
    printf "|---|---|---|---|---|---|\n"
    r = qs / fs
    printf "| Start-up to window mapped (median of %d) | %.1f ms | %.1f ms | %.2f | <= 1.10 | %s |\n", \
        runs, qs / 1000, fs / 1000, r, r <= 1.10 ? "yes" : "no"
    printf "| Start-up, against a floor that fits its label first (median of %d) | %.1f ms | %.1f ms | %.2f | - | - |\n", \
        runs, qs / 1000, ms / 1000, qs / ms
    r = qm / fm
    printf "| Peak resident memory, start to explosion (median of %d) | %.1f MB | %.1f MB | %.2f | <= 1.15 | %s |\n", \
        games, qm / 1024, fm / 1024, r, r <= 1.15 ? "yes" : "no"
    p = qi / (idle * 10)
    printf "| Idle CPU, %d s of fuse animation | %.2f %% (%.1f ms) | %.2f %% (%.1f ms) | - | <= 0.3 %% of a core | %s |\n", \
        idle, p, qi, fi / (idle * 10), fi, p <= 0.3 ? "yes" : "no"
}'
