#!/usr/bin/env bash
# A whole game on a real X display, under strace: start screen, Enter, the fuse ticking, 21
# presses with the hand-over boxes, the explosion and "終了". The program must open no file for
# writing, nor create, rename, link or remove one.
#
# Allowed, and why:
#   /dev/null                       opened read-write by the C library and Qt for child
#                                   processes' standard streams; what is written there vanishes
#   fontconfig's caches             $HOME/.cache/fontconfig and /var/cache/fontconfig: the
#                                   system's font cache, which fontconfig rewrites when the
#                                   installed fonts have changed since it was made
#   mkdir of $XDG_RUNTIME_DIR       Qt's check that the session's runtime folder is there; it
#                                   is, so the call fails with EEXIST and makes nothing
# The X connection is a socket (connect), not a file, so it never shows here. The session bus
# is switched off (DBUS_SESSION_BUS_ADDRESS=disabled:): without a desktop session Qt would
# otherwise start dbus-launch, another program that keeps its own files.
#
# usage: writesnothing.sh PROBE QUIBBET
set -euo pipefail
probe=$1 quibbet=$2
source "$(dirname "$0")/../support/xserver.sh"
work=$(mktemp -d)
cleanup() {
    quibbet_x_stop_all
    rm -rf "$work"
}
trap cleanup EXIT

quibbet_x_start DISPLAY "$work/xvfb.log"
export DISPLAY QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
# Qt makes the runtime folder itself when none is given; a desktop session always gives one.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

calls=open,openat,openat2,creat,rename,renameat,renameat2,unlink,unlinkat,rmdir,mkdir,mkdirat
calls+=,truncate,link,linkat,symlink,symlinkat,mknod,mknodat
result=$("$probe" game 0 0 0 -- strace -f -qq -o "$work/split" -e trace="$calls" "$quibbet")
echo "$result"
# A call that another thread's call interrupts is split into "PID call(args <unfinished ...>"
# and "PID <... call resumed>rest": joined again, each call is one line of the trace, with the
# result after a single space, as strace writes a long line.
awk '/ <unfinished \.\.\.>$/ { sub(/ <unfinished \.\.\.>$/, ""); split_call[$1] = $0; next }
     match($0, /^[0-9]+ +<\.\.\. [a-z0-9_]+ resumed>/) {
         $0 = split_call[$1] substr($0, RLENGTH + 1); delete split_call[$1] }
     { sub(/\) +=/, ") ="); print }
     END { for (pid in split_call) print split_call[pid] }' "$work/split" >"$work/trace"
[[ $result == *ended=key* ]] || { echo "FAIL: the game did not run to its own end"; exit 1; }
grep -q 'bomb00[12]\.jpg' "$work/trace" || echo "note: the trace shows no fuse picture read"
opens=$(grep -cE 'open(at)?\(' "$work/trace")
((opens > 50)) || { echo "FAIL: the trace saw only $opens opens"; exit 1; }

writes=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|creat\(|rename|unlink|rmdir|mkdir|truncate|link|mknod' \
    "$work/trace" |
    grep -vE '"/dev/null"' |
    grep -vF "mkdir(\"$XDG_RUNTIME_DIR\", 0700) = -1 EEXIST" |
    grep -vE "\"($HOME/\.cache/fontconfig|/var/cache/fontconfig)/" || true)
if [[ -n $writes ]]; then
    echo "FAIL: written, created or removed:"
    echo "$writes"
    exit 1
fi
echo "1 passed, 0 failed: $opens opens, none for writing"
