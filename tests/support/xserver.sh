#!/usr/bin/env bash
# The one way the tests and the benchmark start an X server of their own: Xvfb on a display
# number it picks itself (-displayfd), so that runs side by side never collide, reachable
# through its local socket only.
#
# Sourced, it gives two functions:
#   quibbet_x_start VAR LOG [XVFB_ARGUMENT...]
#       starts a server with the arguments given (a screen of 1280x1024x24 unless one is given),
#       its output going to LOG, waits until it takes connections and sets VAR to its display
#       (":N"). Fails, showing LOG, if it does not start within 10 s.
#   quibbet_x_stop_all
#       ends every server started so far and waits for them; call it from the caller's exit
#       trap.
# Run as a command, it starts one server, runs the command with DISPLAY set to it, ends the
# server and exits with the command's status:
#   xserver.sh [XVFB_ARGUMENT...] -- COMMAND [ARGUMENT...]

quibbet_x_servers=()

quibbet_x_start() {
    # Its own names are prefixed, so that VAR may be any name of the caller's.
    local _qx_var=$1 _qx_log=$2 _qx_fifo _qx_display=""
    shift 2
    local _qx_arguments=("$@")
    [[ " ${_qx_arguments[*]} " == *" -screen "* ]] || _qx_arguments+=(-screen 0 1280x1024x24)
    _qx_fifo=$(mktemp -u)
    mkfifo "$_qx_fifo"
    Xvfb -displayfd 3 -nolisten tcp "${_qx_arguments[@]}" 3>"$_qx_fifo" >"$_qx_log" 2>&1 &
    quibbet_x_servers+=("$!")
    # The server writes its display number to the descriptor once it takes connections.
    read -r -t 10 _qx_display <"$_qx_fifo" || true
    rm -f "$_qx_fifo"
    if [[ -z $_qx_display ]]; then
        echo "Xvfb did not start:" >&2
        cat "$_qx_log" >&2
        return 1
    fi
    printf -v "$_qx_var" ':%s' "$_qx_display"
}

quibbet_x_stop_all() {
    local pid
    for pid in "${quibbet_x_servers[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${quibbet_x_servers[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    quibbet_x_servers=()
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    xvfb_arguments=()
    while (($#)) && [[ $1 != -- ]]; do
        xvfb_arguments+=("$1")
        shift
    done
    if (($# < 2)); then
        echo "usage: $0 [XVFB_ARGUMENT...] -- COMMAND [ARGUMENT...]" >&2
        exit 2
    fi
    shift
    log=$(mktemp)
    trap 'quibbet_x_stop_all; rm -f "$log"' EXIT
    quibbet_x_start DISPLAY "$log" "${xvfb_arguments[@]}"
    export DISPLAY
    status=0
    "$@" || status=$?
    exit "$status"
fi
