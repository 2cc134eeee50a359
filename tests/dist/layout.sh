# check_layout ROOT PROGRAMDIR APPID BUILT_PROGRAM_FOLDER: checks an installation under ROOT
# (a prefix, or usr/ of an unpacked package) and fails the calling script on the first fault.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

check_layout() {
    local root=$1 programdir=$2 appid=$3 built=$4
    local folder="$root/$programdir"

    # The program folder holds everything the build keeps beside the executable.
    local file name
    for file in "$built"/*; do
        name=$(basename "$file")
        [[ -f "$folder/$name" ]] || fail "$programdir/$name is missing"
        [[ $name == quibbet ]] || cmp -s "$file" "$folder/$name" || fail "$programdir/$name differs"
    done
    [[ -x "$folder/quibbet" ]] || fail "$programdir/quibbet is not executable"
    for name in bomb001.jpg bomb002.jpg; do
        [[ -f "$folder/$name" ]] || fail "$programdir/$name is missing"
    done

    # The command is a relative link to the real executable.
    [[ -L "$root/bin/quibbet" ]] || fail "bin/quibbet is not a link"
    [[ $(readlink "$root/bin/quibbet") != /* ]] || fail "bin/quibbet is an absolute link"
    [[ $(readlink -f "$root/bin/quibbet") == $(readlink -f "$folder/quibbet") ]] ||
        fail "bin/quibbet does not lead to $programdir/quibbet"

    # The menu entry names an installed command and an installed icon.
    local desktop="$root/share/applications/$appid.desktop"
    [[ -f $desktop ]] || fail "the desktop entry is missing"
    local exec icon
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [[ -x "$root/bin/$exec" ]] || fail "Exec=$exec is not in bin/"
    # At every size: 32 is the window icon's 16 colours, the others drawn at their size, with
    # far more colours than an enlargement (or a reduction to a palette) of those 16 would have.
    local size png found colours
    for size in 16 24 32 48 64 128 256; do
        png="$root/share/icons/hicolor/${size}x$size/apps/$icon.png"
        [[ -f $png ]] || fail "no ${size}x$size icon named $icon"
        found=$(identify -format '%m %wx%h %k' "$png") || fail "$png is not a picture"
        colours=${found##* }
        [[ ${found% *} == "PNG ${size}x$size" ]] || fail "the ${size}x$size icon is $found"
        if ((size == 32)); then
            ((colours <= 16)) || fail "the 32x32 icon has $colours colours, not the window icon's 16"
        else
            ((colours > 32)) || fail "the ${size}x$size icon has only $colours colours: enlarged?"
        fi
    done
    [[ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ]] ||
        fail "no scalable icon named $icon"

    # The metainfo launches that same entry.
    local metainfo="$root/share/metainfo/$appid.metainfo.xml"
    [[ -f $metainfo ]] || fail "the metainfo is missing"
    grep -q "<launchable type=\"desktop-id\">$appid.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $appid.desktop"
}
