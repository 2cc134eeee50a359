#!/usr/bin/env bash
# The program's floors depend one way only: shell (app/main.cpp, app/mdlmain.*, app/program.*)
# → screens (start/, game/, explosion/) → run-time layer (app/rt/) → Qt. The shared settings
# (app/mdlpublic.*) include nothing of the program. A screen includes another screen's header
# only where it shows that screen: the start screen shows the game screen, the game screen the
# explosion screen. Fails with each include that breaks this.
#
# usage: layering.sh SOURCE_DIR
set -euo pipefail
cd "$1"
status=0

# forbid FILES... -- PATTERN WHY: no file of FILES includes a header matching PATTERN.
forbid() {
    local files=() pattern why hits
    while [[ $1 != -- ]]; do
        files+=("$1")
        shift
    done
    pattern=$2 why=$3
    hits=$(grep -nE "^#include \"($pattern)" "${files[@]}" || true)
    if [[ -n $hits ]]; then
        printf 'FAIL: %s\n%s\n' "$why" "$hits"
        status=1
    fi
}

shell='app/(mdlmain|program)\.h'
forbid app/rt/*.h app/rt/*.cpp -- "$shell|app/mdlpublic\.h|start/|game/|explosion/" \
    "the run-time layer includes nothing of the program"
forbid app/mdlpublic.* -- "app/|start/|game/|explosion/" \
    "the shared settings include nothing of the program"
forbid explosion/*.h explosion/*.cpp -- "$shell|start/|game/" \
    "the explosion screen reaches no other screen and not the shell"
forbid game/*.h game/*.cpp -- "$shell|start/" "the game screen reaches neither the start screen nor the shell"
forbid game/*.h game/turnrules.* game/fusesequence.* -- "explosion/" \
    "only the game screen's code that shows the explosion screen includes it"
forbid start/*.h start/*.cpp -- "$shell|explosion/" \
    "the start screen reaches neither the explosion screen nor the shell"
forbid start/*.h start/entries.* -- "game/" \
    "only the start screen's code that shows the game screen includes it"

if ((status == 0)); then
    echo "includes run one way: shell → screens → run-time layer → Qt"
fi
exit "$status"
