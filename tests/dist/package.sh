# check_package DEB BUILT_PROGRAM_FOLDER PROGRAMDIR APPID WORK: checks a built Debian package's
# declared dependencies, the owner of its files and its unpacked contents (unpacked into
# WORK/root), and fails the calling script on the first fault. Needs layout.sh.

check_package() {
    local deb=$1 built=$2 programdir=$3 appid=$4 work=$5

    local depends package
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # A library that Debian 13 renamed for its 64-bit time_t keeps its name with "t64" added
    # (libqt6core6t64); either name is the library.
    for package in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libxcb-randr0 \
        libjpeg62-turbo xdg-utils; do
        [[ ", $depends," =~ ,\ $package(t64)?[\ ,] ]] || fail "Depends lacks $package"
    done
    # The program brings its own Japanese font.
    [[ ! ", $depends" =~ ,\ fonts- ]] || fail "Depends names a font package: $depends"

    local owners
    owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
    [[ -z $owners ]] || fail "files not owned by root: $owners"

    rm -rf "$work/root"
    dpkg-deb -x "$deb" "$work/root"
    check_layout "$work/root/usr" "$programdir" "$appid" "$built"
    local doc
    for doc in copyright changelog.Debian.gz; do
        [[ -f "$work/root/usr/share/doc/quibbet/$doc" ]] ||
            fail "usr/share/doc/quibbet/$doc is missing"
    done
    grep -q '^Files: assets/fonts/QuibbetGothic.ttf' "$work/root/usr/share/doc/quibbet/copyright" ||
        fail "the copyright file does not cover the program's font"
}
