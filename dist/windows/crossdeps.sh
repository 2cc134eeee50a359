#!/usr/bin/env bash
# crossdeps.sh TOOLCHAIN: builds, once, the libraries that the Windows program links, from
# Debian's own source packages of the versions installed on this machine: Qt's qtbase (Core,
# Gui, Widgets and the plugins, as DLLs) and libjpeg-turbo (static). Each lands in a folder of
# the cache (QUIBBET_CACHE, default ~/.cache/quibbet) named by its version and a key of
# everything that shapes the build (options, toolchain file, compiler), and is reused while
# that folder is complete. Prints the two folders, Qt's first, one a line.
set -euo pipefail
toolchain=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
cache=${QUIBBET_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quibbet}
mkdir -p "$cache"
# Builds share the machine: all cores, but at a lower priority than interactive work.
jobs=$(nproc)

# One build at a time per cache, whichever work tree asks.
exec 9>"$cache/lock"
flock 9

compiler=$(x86_64-w64-mingw32-g++-posix --version | head -n 1)
# Raised whenever what a cached folder holds changes in a way that its options do not show.
layout=3
source_version() { dpkg-query -W -f='${source:Version}' "$1"; }

# key NAME OPTIONS...: the cache folder for a build of NAME with OPTIONS.
key() {
    local name=$1
    shift
    local hash
    hash=$(printf '%s\n' "$@" "$compiler" "$layout" "$(cat "$toolchain")" | sha256sum | cut -c1-12)
    echo "$cache/$name-$hash"
}

# build NAME PACKAGE VERSION PREFIX OPTIONS...: configures PACKAGE's source at VERSION with
# OPTIONS and installs it into PREFIX, with the licence texts license_texts (paths in the
# source, shell patterns) in PREFIX/share/licenses/NAME, unless PREFIX is complete already.
build() {
    local name=$1 package=$2 version=$3 prefix=$4
    shift 4
    [[ -e $prefix/.complete ]] && return
    local work=$cache/work-$name
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    echo "Building $name for Windows (once; cached in $prefix)" >&2
    DOWNLOADS=$cache/apt "$here/debsource.sh" "$package" "$version" "$work/src" \
        >"$work/fetch.log" 2>&1 || { cat "$work/fetch.log" >&2; return 1; }
    if ! { cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
        nice -n 10 cmake --build "$work/build" --parallel "$jobs" &&
        cmake --install "$work/build"; } >"$work/build.log" 2>&1; then
        tail -n 40 "$work/build.log" >&2
        echo "crossdeps.sh: building $name failed; the log is $work/build.log" >&2
        return 1
    fi
    # The licence texts travel with the libraries, for the program's folder: Debian's
    # statement of every copyright in the source, and the texts that the source ships.
    local licenses=$prefix/share/licenses/$name
    mkdir -p "$licenses"
    cp "$work/src/debian/copyright" "$licenses/copyright.txt"
    # Where the source of what is shipped comes from, as the LGPL asks of object code.
    {
        echo "Built from Debian's source package $package, version $version"
        echo "(apt-get source $package=$version), with these CMake options:"
        printf '  %s\n' "$@"
    } >"$licenses/source.txt"
    (cd "$work/src" && shopt -s nullglob && for pattern in "${license_texts[@]}"; do
        # shellcheck disable=SC2086 # the patterns are meant to expand here
        for text in $pattern; do cp --parents "$text" "$licenses/"; done
    done)
    touch "$prefix/.complete"
    rm -rf "$work"
}

qt_version=$(source_version qt6-base-dev)
qt_options=(
    -DQT_HOST_PATH=/usr
    -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    # The source package lacks the tablet driver's headers (src/3rdparty/wintab).
    -DFEATURE_tabletevent=OFF
    # Only what the game uses: Core, Gui and Widgets (OpenGL stays on, as the Windows
    # platform plugin needs it, dynamic: loaded only when a window asks for it).
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF
    -DFEATURE_opengl_dynamic=ON
    # Qt's bundled copies: nothing of the build machine ends up in the program.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON
    -DFEATURE_jpeg=ON -DFEATURE_png=ON
)
license_texts=(LICENSES/LGPL-3.0-only.txt LICENSES/GPL-3.0-only.txt LICENSES/GPL-2.0-only.txt
    'src/3rdparty/*/LICEN[CS]E*' 'src/3rdparty/*/COPYING*' src/3rdparty/freetype/docs/FTL.TXT
    src/3rdparty/libjpeg/src/README.ijg)
qt_prefix=$(key "qtbase-$qt_version" "${qt_options[@]}")
build qtbase qt6-base "$qt_version" "$qt_prefix" "${qt_options[@]}"

jpeg_version=$(source_version libjpeg62-turbo-dev)
jpeg_options=(-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_SIMD=ON
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)
license_texts=(LICENSE.md README.ijg)
jpeg_prefix=$(key "libjpeg-turbo-${jpeg_version#*:}" "${jpeg_options[@]}")
build libjpeg-turbo libjpeg-turbo "$jpeg_version" "$jpeg_prefix" "${jpeg_options[@]}"

echo "$qt_prefix"
echo "$jpeg_prefix"
