#!/usr/bin/env bash
# Installs the build into a fresh prefix (with a blank in its name), checks what landed
# there, and starts the installed command under its own X server from an unrelated working
# directory: the start screen must appear, and its help button must hand the opener the help
# page of the installed program folder, which proves the program found that folder through
# the link in bin/.
# Usage: installed_program.sh BUILD_DIR PROGRAMDIR APPID
set -euo pipefail
build=$1 programdir=$2 appid=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/layout.sh"
source "$here/../support/xserver.sh"

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    quibbet_x_stop_all
    rm -rf "$work"
}
trap cleanup EXIT

prefix="$work/some prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
check_layout "$prefix" "$programdir" "$appid" "$build/program"

# The help page goes to xdg-open; a stand-in records what it was given.
mkdir "$work/fakebin"
cat >"$work/fakebin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" >"$work/opened.part" && mv "$work/opened.part" "$work/opened"
SCRIPT
chmod +x "$work/fakebin/xdg-open"

# The start screen's caption, as the tests spell it.
title=$(sed -n 's/^TITLE = "\(.*\)"$/\1/p' "$here/../support/texts.py")
[[ -n $title ]] || fail "no title in texts.py"

quibbet_x_start DISPLAY "$work/xvfb.log" -screen 0 1024x768x24 || fail "Xvfb did not start"
export DISPLAY

(cd / && exec env -u QT_QPA_PLATFORM PATH="$work/fakebin:$PATH" "$prefix/bin/quibbet") \
    >"$work/log" 2>&1 &
program=$!
pids=("$program" "${pids[@]}")

window=
for _ in $(seq 150); do
    kill -0 "$program" 2>/dev/null || { cat "$work/log" >&2; fail "the program ended"; }
    window=$(xdotool search --all --onlyvisible --pid "$program" --name "^${title//./\\.}\$" \
        2>/dev/null |
        head -n1) || true
    [[ -n $window ]] && break
    sleep 0.2
done
[[ -n $window ]] || { cat "$work/log" >&2; fail "no start screen appeared"; }
echo "start screen: window $window"

# Docks tie the running window to the installed entry by the class of its WM_CLASS.
startup_class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/$appid.desktop")
window_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[[ -n $startup_class && $window_class == "$startup_class" ]] ||
    fail "the window's class is '$window_class', the entry's StartupWMClass '$startup_class'"
echo "window class: $window_class"

# Focus starts in the bomb number; the tab order leads to the help button in three steps.
xdotool windowfocus --sync "$window"
xdotool key --delay 100 Tab Tab Tab space
for _ in $(seq 100); do
    [[ -f "$work/opened" ]] && break
    sleep 0.1
done
[[ -f "$work/opened" ]] || { cat "$work/log" >&2; fail "the help button opened nothing"; }

expected="file://${prefix// /%20}/$programdir/Index.htm"
opened=$(cat "$work/opened")
[[ $opened == "$expected" ]] || fail "help opened '$opened', expected '$expected'"
echo "help page: $opened"
