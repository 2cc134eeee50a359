#!/usr/bin/env bash
# Builds Quibbet and the benchmark's tools (Release), starts its own Xvfb and prints one table of
# three figures, each against a floor (bench/floor.cpp) measured in the same run, Quibbet and
# floor alternating run by run, medians:
#
#   first paint    from spawning the program to the first frame whose pixels show the start
#                  screen's title on its colour, read back after a Damage event; floor: the start
#                  screen's texts in the same font
#   animation      CPU time of the program's threads and of the X server over ANIM_SECONDS of
#                  the game screen with the fuse ticking, at 1× and at 2× (QT_SCALE_FACTOR=2);
#                  floor: the game screen's layout swapping two pictures decoded once
#   peak memory    the peak resident set (VmHWM) at the explosion, after a whole game; floor: a
#                  full-screen red window with the sound word and one button
#
#   bench/run.sh                       21 first paints, 5 animations at each scale, 5 games
#   RUNS=41 ANIMATIONS=9 GAMES=9 ANIM_SECONDS=20 bench/run.sh
#
# Needs Xvfb, xdotool and the Damage extension's headers (./scripts/deps.sh bench installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh bench >/dev/null
runs=${RUNS:-21}
animations=${ANIMATIONS:-5}
games=${GAMES:-5}
seconds=${ANIM_SECONDS:-20}

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DQUIBBET_BENCH=ON >/dev/null
cmake --build build/bench >/dev/null
folder=build/bench/program
quibbet=$folder/quibbet
floor=build/bench/bench/bench_floor
probe=build/bench/tests/xprobe/quibbet-xprobe

source tests/support/xserver.sh
work=$(mktemp -d)
trap 'quibbet_x_stop_all; rm -rf "$work"' EXIT
quibbet_x_start DISPLAY "$work/xvfb.log" -screen 0 1280x1024x24
xvfb=${quibbet_x_servers[-1]} # its CPU is counted with the programs'
export DISPLAY QT_QPA_PLATFORM=xcb
# No session bus: both programs would otherwise start one on their first run.
export DBUS_SESSION_BUS_ADDRESS=disabled:
unset QT_QPA_FONTDIR QT_SCALE_FACTOR

# One measurement; a probe that fails stops the run with what it said.
probe() {
    "$probe" "$@" 2>"$work/probe.log" || { grep -v XDG_RUNTIME "$work/probe.log" >&2; exit 1; }
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
# Appends one figure to the file named after the series.
keep() { echo "$2" >>"$work/$1"; }
of() { median <"$work/$1"; }

# First paint: the start screen is 250 × 198 pixels and its title's box RGB (255, 224, 192).
paint() { probe paint 250 198 ffe0c0 -- "$@"; }
paint "$quibbet" >/dev/null # warm-up: the font files and libraries in the page cache
paint "$floor" start >/dev/null
for _ in $(seq "$runs"); do
    keep paint.q "$(paint "$quibbet")"
    keep paint.f "$(paint "$floor" start)"
done

# Animation: the game screen is 167 × 232 pixels at 1×; CPU of both the program and Xvfb.
animate() {
    local scale=$1
    shift
    local out
    out=$(QT_SCALE_FACTOR=$scale probe animate $((167 * scale)) $((232 * scale)) "$seconds" \
        "$xvfb" -- "$@")
    awk -v a="$(field cpu_ms <<<"$out")" -v b="$(field server_ms <<<"$out")" \
        'BEGIN {print a + b}'
}
for _ in $(seq "$animations"); do
    for scale in 1 2; do
        keep "anim$scale.q" "$(animate "$scale" "$quibbet")"
        keep "anim$scale.f" "$(animate "$scale" "$floor" game "$folder")"
    done
done

# Peak memory at the explosion: a whole game driven with Enter, against the floor's screen.
for _ in $(seq "$games"); do
    keep peak.q "$(probe peak -- "$quibbet" | field hwm_kb)"
    keep peak.f "$(probe peak -- "$floor" explosion | field hwm_kb)"
done

awk -v pq="$(of paint.q)" -v pf="$(of paint.f)" \
    -v a1q="$(of anim1.q)" -v a1f="$(of anim1.f)" -v a2q="$(of anim2.q)" -v a2f="$(of anim2.f)" \
    -v mq="$(of peak.q)" -v mf="$(of peak.f)" \
    -v runs="$runs" -v animations="$animations" -v games="$games" -v seconds="$seconds" 'BEGIN {
    printf "| Figure | Runs each | Quibbet | Floor | Ratio | Target | Met |\n"
    printf "|---|---|---|---|---|---|---|\n"
    r = pq / pf
    printf "| First paint of the start screen | %d | %.1f ms | %.1f ms | %.3f | <= 1.05 | %s |\n", \
        runs, pq / 1000, pf / 1000, r, r <= 1.05 ? "yes" : "no"
    r = a1q / a1f
    printf "| Animation at 1x, CPU of program and X server over %d s | %d | %.1f ms | %.1f ms | %.2f | <= 1.5 | %s |\n", \
        seconds, animations, a1q, a1f, r, r <= 1.5 ? "yes" : "no"
    sq = a1q / (seconds * 10); sf = a1f / (seconds * 10)
    printf "| Animation at 1x, share of a core | %d | %.3f %% | %.3f %% | - | <= 0.2 %% | %s |\n", \
        animations, sq, sf, sq <= 0.2 ? "yes" : "no"
    r = a2q / a2f
    printf "| Animation at 2x, CPU of program and X server over %d s | %d | %.1f ms | %.1f ms | %.2f | <= 1.6 | %s |\n", \
        seconds, animations, a2q, a2f, r, r <= 1.6 ? "yes" : "no"
    r = mq / mf
    printf "| Peak memory at the explosion (VmHWM) | %d | %.1f MB | %.1f MB | %.3f | <= 1.08 | %s |\n", \
        games, mq / 1024, mf / 1024, r, r <= 1.08 ? "yes" : "no"
}'
