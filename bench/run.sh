#!/usr/bin/env bash
# Builds Quibbet and the benchmark's tools (Release), starts its own Xvfb and prints one table of
# figures, each against a floor (bench/floor.cpp) measured in the same run, Quibbet and floor
# alternating run by run, medians:
#
#   first paint    from spawning the program to the first frame whose pixels show the start
#                  screen's title on its colour, read back after a Damage event; floor: the start
#                  screen's texts in the same font
#   animation      CPU time of the program's threads and of the X server over ANIM_SECONDS of
#                  the game screen with the fuse ticking, at 1× and at 2× (QT_SCALE_FACTOR=2), and
#                  at 1× with two phone photos at the fuse (4000 × 3000 and 8000 × 6000, quality
#                  90, made by bench_photo beside a copy of the program); floor: the game screen's
#                  layout swapping the shipped pictures, decoded once
#   peak memory    the peak resident set (VmHWM) at the explosion, after a whole game; floor: a
#                  full-screen red window with the sound word and one button; and the same game
#                  with the 8000 × 6000 photos at the fuse, against the shipped pictures
#   one tick       tick_bench (offscreen) on each folder: from the fuse timer's timeout to its
#                  picture painted, median and longest over TICKS ticks, the files unchanged
#
#   bench/run.sh                       21 first paints, 5 animations of each kind, 5 games
#   RUNS=41 ANIMATIONS=9 GAMES=9 ANIM_SECONDS=20 TICKS=301 bench/run.sh
#
# Needs Xvfb, xdotool and the Damage extension's headers (./scripts/deps.sh bench installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh bench >/dev/null
runs=${RUNS:-21}
animations=${ANIMATIONS:-5}
games=${GAMES:-5}
seconds=${ANIM_SECONDS:-20}
ticks=${TICKS:-301}

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DQUIBBET_BENCH=ON >/dev/null
cmake --build build/bench >/dev/null
folder=build/bench/program
quibbet=$folder/quibbet
floor=build/bench/bench/bench_floor
probe=build/bench/tests/xprobe/quibbet-xprobe
photo=build/bench/bench/bench_photo
tick=build/bench/bench/tick_bench

source tests/support/xserver.sh
work=$(mktemp -d)
trap 'quibbet_x_stop_all; rm -rf "$work"' EXIT
quibbet_x_start DISPLAY "$work/xvfb.log" -screen 0 1280x1024x24
xvfb=${quibbet_x_servers[-1]} # its CPU is counted with the programs'
export DISPLAY QT_QPA_PLATFORM=xcb

# Two photos at the fuse, beside a copy of the program, which reads them from its own folder.
photos() {
    mkdir "$work/$1"
    cp "$quibbet" "$work/$1/"
    "$photo" "$2" "$3" 90 2 "$work/$1/bomb002.jpg"
    "$photo" "$2" "$3" 90 1 "$work/$1/bomb001.jpg"
}
photos photos12 4000 3000
photos photos48 8000 6000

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
    keep anim12.q "$(animate 1 "$work/photos12/quibbet")"
    keep anim48.q "$(animate 1 "$work/photos48/quibbet")"
done

# Peak memory at the explosion: a whole game driven with Enter, against the floor's screen, and
# with the large photos at the fuse.
for _ in $(seq "$games"); do
    keep peak.q "$(probe peak -- "$quibbet" | field hwm_kb)"
    keep peak.f "$(probe peak -- "$floor" explosion | field hwm_kb)"
    keep peak48.q "$(probe peak -- "$work/photos48/quibbet" | field hwm_kb)"
done

# One tick, the file unchanged: median and longest, in microseconds.
for pictures in "$folder" "$work/photos12" "$work/photos48"; do
    out=$(QT_QPA_PLATFORM=offscreen "$tick" "$ticks" "$pictures" 2>/dev/null)
    sed -n 's/^tick .*median \([0-9.e+]*\) us, longest \([0-9.e+]*\) us$/\1 \2/p' <<<"$out" \
        >"$work/tick.$(basename "$pictures")"
done
tick_of() { cut -d' ' -f"$2" "$work/tick.$1"; }

awk -v pq="$(of paint.q)" -v pf="$(of paint.f)" \
    -v a1q="$(of anim1.q)" -v a1f="$(of anim1.f)" -v a2q="$(of anim2.q)" -v a2f="$(of anim2.f)" \
    -v a12q="$(of anim12.q)" -v a48q="$(of anim48.q)" \
    -v mq="$(of peak.q)" -v mf="$(of peak.f)" -v m48q="$(of peak48.q)" \
    -v tq="$(tick_of program 1)" -v tqx="$(tick_of program 2)" \
    -v t12="$(tick_of photos12 1)" -v t12x="$(tick_of photos12 2)" \
    -v t48="$(tick_of photos48 1)" -v t48x="$(tick_of photos48 2)" \
    -v runs="$runs" -v animations="$animations" -v games="$games" -v seconds="$seconds" \
    -v ticks="$ticks" 'BEGIN {
    printf "| Figure | Runs each | Quibbet | Floor | Ratio | Target | Met |\n"
    printf "|---|---|---|---|---|---|---|\n"
    r = pq / pf
    printf "| First paint of the start screen | %d | %.1f ms | %.1f ms | %.3f | <= 0.95 | %s |\n", \
        runs, pq / 1000, pf / 1000, r, r <= 0.95 ? "yes" : "no"
    r = a1q / a1f
    printf "| Animation at 1x, CPU of program and X server over %d s | %d | %.1f ms | %.1f ms | %.2f | <= 1.05 | %s |\n", \
        seconds, animations, a1q, a1f, r, r <= 1.05 ? "yes" : "no"
    sq = a1q / (seconds * 10); sf = a1f / (seconds * 10)
    printf "| Animation at 1x, share of a core | %d | %.3f %% | %.3f %% | - | <= 0.2 %% | %s |\n", \
        animations, sq, sf, sq <= 0.2 ? "yes" : "no"
    r = a2q / a2f
    printf "| Animation at 2x, CPU of program and X server over %d s | %d | %.1f ms | %.1f ms | %.2f | <= 1.05 | %s |\n", \
        seconds, animations, a2q, a2f, r, r <= 1.05 ? "yes" : "no"
    r = a12q / a1f
    printf "| Animation at 1x, two 4000 x 3000 photos at the fuse | %d | %.1f ms | %.1f ms | %.2f | <= 1.5 | %s |\n", \
        animations, a12q, a1f, r, r <= 1.5 ? "yes" : "no"
    r = a48q / a1f
    printf "| Animation at 1x, two 8000 x 6000 photos at the fuse | %d | %.1f ms | %.1f ms | %.2f | <= 1.5 | %s |\n", \
        animations, a48q, a1f, r, r <= 1.5 ? "yes" : "no"
    r = mq / mf
    printf "| Peak memory at the explosion (VmHWM) | %d | %.1f MB | %.1f MB | %.3f | <= 1.05 | %s |\n", \
        games, mq / 1024, mf / 1024, r, r <= 1.05 ? "yes" : "no"
    d = (m48q - mq) / 1024
    printf "| Peak memory, 8000 x 6000 photos at the fuse, against the shipped pictures | %d | %.1f MB | %.1f MB | %+.1f MB | <= +4 MB | %s |\n", \
        games, m48q / 1024, mq / 1024, d, d <= 4 ? "yes" : "no"
    printf "| One tick, shipped pictures: median (longest) | %d | %.3f ms (%.2f ms) | - | - | - | - |\n", \
        ticks, tq / 1000, tqx / 1000
    printf "| One tick, 4000 x 3000 photos unchanged: median (longest) | %d | %.3f ms (%.2f ms) | - | - | <= 1 ms | %s |\n", \
        ticks, t12 / 1000, t12x / 1000, t12 <= 1000 ? "yes" : "no"
    printf "| One tick, 8000 x 6000 photos unchanged: median (longest) | %d | %.3f ms (%.2f ms) | - | - | <= 1 ms | %s |\n", \
        ticks, t48 / 1000, t48x / 1000, t48 <= 1000 ? "yes" : "no"
}'
