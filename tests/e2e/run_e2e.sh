#!/usr/bin/env bash
# Runs the real-window tests against a built program:
#   run_e2e.sh PROGRAM ARTEFACT_DIR
# Starts four private X servers on free displays: Xvfb with openbox for frames and focus, a bare
# Xvfb, Xvfb with IceWM, and Xorg with the dummy driver, whose screen can change its size; then a
# headless weston for the Wayland cases, and a private D-Bus session with the
# accessibility bus, then the test driver under the system Python (which has pyatspi).
# Screenshots of each screen, and screenshots and program logs of failed cases, go to
# ARTEFACT_DIR. QUIBBET_PLAIN_ENTRY names the plain text field that the input method cases type
# into first (the build's e2e_plainentry; CTest sets it).
# Everything it starts runs in its own process group and is ended on the way out, pass or fail.
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 PROGRAM ARTEFACT_DIR" >&2
    exit 2
fi

# A process group of our own, so that whatever the servers spawn can be found and ended.
if [[ $(ps -o pgid= -p $$ | tr -d ' ') != "$$" ]]; then
    exec setsid --wait "$0" "$@"
fi

program=$(realpath "$1")
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$artefacts"
mkdir -p "$artefacts"
work=$(mktemp -d)
readable=

# Sets "others" to the other members of our process group. pgrep leaves itself out, and runs
# straight from this shell so that no subshell of ours is counted.
find_others() {
    local pid
    others=()
    pgrep -g $$ >"$work/group" || true
    while read -r pid; do
        [[ $pid == "$$" ]] || others+=("$pid")
    done <"$work/group"
}

end_group() {
    local status=$? signal
    trap - EXIT INT TERM HUP
    for signal in TERM KILL; do
        find_others
        ((${#others[@]})) || break
        kill -"$signal" "${others[@]}" 2>/dev/null || true
        for _ in $(seq 50); do
            find_others
            ((${#others[@]})) || break
            sleep 0.1
        done
    done
    rm -rf "$work" ${readable:+"$readable"}
    exit "$status"
}
trap end_group EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The X servers, with a cookie of their own. start_x NAME starts one and prints its display.
# Their screens are 1280 x 1024 pixels, which the scales of 1.5 and 3 do not divide into whole
# device-independent pixels. None resets when its last client leaves, as a server with no window
# manager otherwise does between two commands of a case: a client that connects meanwhile is
# refused, and the reset drops the X resources that a case has just set.
source "$here/../support/xserver.sh"
export XAUTHORITY=$work/Xauthority
: >"$XAUTHORITY"
cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
# The server's core keyboard takes on the map of the XTest keyboard, through which the cases
# press every key, at the first key event that XTest sends it, and tells each client that the
# keyboard map has changed. A window manager then lets go of its key bindings' grabs and takes
# them again one by one: the key that the case sends next (F4 of Alt+F4, say) could reach the
# window that has the focus in between. One key event sent before any client has connected
# makes that change there; none comes later. Released while up, the key presses nothing.
take_keyboard_map() {
    DISPLAY=$1 xdotool keyup Shift_L
}

start_x() {
    local name=$1 display
    quibbet_x_start display "$artefacts/xvfb-$name.log" -auth "$XAUTHORITY" -noreset \
        -screen 0 1280x1024x24 || exit 1
    xauth -q -f "$XAUTHORITY" add "$display" MIT-MAGIC-COOKIE-1 "$cookie"
    # Keys held down repeat soon and often, so that the held-key cases see repeats.
    DISPLAY=$display xset r on r rate 200 40
    take_keyboard_map "$display"
    echo "$display"
}

# The main one, with openbox for frames and focus.
DISPLAY=$(start_x openbox)
export DISPLAY
openbox --sm-disable >"$artefacts/openbox.log" 2>&1 &
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start" >&2; exit 1; }

# A bare one, with no window manager at all.
QUIBBET_BARE_DISPLAY=$(start_x bare)
export QUIBBET_BARE_DISPLAY

# One for IceWM, which the cases that need it start: its Alt+F9 minimises the window that has
# the keyboard.
QUIBBET_ICEWM_DISPLAY=$(start_x icewm)
export QUIBBET_ICEWM_DISPLAY

# Xorg with the dummy driver, whose screen changes its size when xrandr sets another mode, with
# no window manager unless a case starts one. It shares the console it was started from instead of
# taking a virtual terminal of its own, and reads none of the machine's input devices.
fifo=$work/xorg.displayfd
mkfifo "$fifo"
Xorg -displayfd 3 -config "$here/xorg-dummy.conf" -auth "$XAUTHORITY" -nolisten tcp -noreset \
    -sharevts -novtswitch -keeptty -logfile "$artefacts/xorg-dummy.log" \
    3>"$fifo" </dev/null >/dev/null 2>&1 &
read -r -t 20 number <"$fifo" ||
    { echo "Xorg did not start" >&2; cat "$artefacts/xorg-dummy.log" >&2; exit 1; }
QUIBBET_XORG_DISPLAY=:$number
export QUIBBET_XORG_DISPLAY
xauth -q -f "$XAUTHORITY" add "$QUIBBET_XORG_DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
take_keyboard_map "$QUIBBET_XORG_DISPLAY"

export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A Wayland compositor: weston, headless, with its screenshot interface (--debug), its own
# socket, and an output of the X servers' size.
QUIBBET_WAYLAND_DISPLAY=quibbet-$$
WAYLAND_DEBUG= weston --backend=headless-backend.so --use-pixman --debug --idle-time=0 \
    --socket="$QUIBBET_WAYLAND_DISPLAY" --width=1280 --height=1024 \
    >"$artefacts/weston.log" 2>&1 &
for _ in $(seq 100); do
    [[ -S $XDG_RUNTIME_DIR/$QUIBBET_WAYLAND_DISPLAY ]] && break
    sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/$QUIBBET_WAYLAND_DISPLAY ]] ||
    { echo "weston did not start" >&2; cat "$artefacts/weston.log" >&2; exit 1; }
export QUIBBET_WAYLAND_DISPLAY
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER \
    WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS SESSION_MANAGER

# The leak suppressions of the sanitizer tree, copied to a folder that the user whom some cases
# run the program as may read: the clone may lie in a folder that only its owner may enter.
if [[ ${LSAN_OPTIONS:-} =~ (^|:)suppressions=([^:]+) ]]; then
    readable=$(mktemp -d)
    chmod 755 "$readable"
    install -m 644 "${BASH_REMATCH[2]}" "$readable/lsan.supp"
    LSAN_OPTIONS=${LSAN_OPTIONS/"suppressions=${BASH_REMATCH[2]}"/suppressions=$readable/lsan.supp}
fi

export QUIBBET_PROGRAM=$program QUIBBET_ARTEFACTS=$artefacts QUIBBET_WORK=$work
dbus-run-session -- /usr/bin/python3 "$here/driver.py" 2> >(grep -v 'Failed to set fd limit' >&2)
