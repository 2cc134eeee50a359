#!/usr/bin/env bash
# Builds the Debian package with CPack, lets lintian judge it (errors fail), and checks its
# declared dependencies, the owner of its files and its unpacked contents.
# Usage: debian_package.sh BUILD_DIR PROGRAMDIR APPID
set -euo pipefail
build=$1 programdir=$2 appid=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/layout.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
packages=("$work"/*.deb)
((${#packages[@]} == 1)) || fail "expected one package, got ${packages[*]}"
deb=${packages[0]}
echo "package: $(basename "$deb")"

lintian --fail-on error --display-info "$deb" || fail "lintian found errors"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libxcb-randr0 xdg-utils; do
    [[ ", $depends," =~ ,\ $package[\ ,] ]] || fail "Depends lacks $package"
done
# The program brings its own Japanese font.
[[ ! ", $depends" =~ ,\ fonts- ]] || fail "Depends names a font package: $depends"

owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[[ -z $owners ]] || fail "files not owned by root: $owners"

dpkg-deb -x "$deb" "$work/root"
check_layout "$work/root/usr" "$programdir" "$appid" "$build/program"
for doc in copyright changelog.Debian.gz; do
    [[ -f "$work/root/usr/share/doc/quibbet/$doc" ]] || fail "usr/share/doc/quibbet/$doc is missing"
done
grep -q '^Files: assets/fonts/QuibbetGothic.ttf' "$work/root/usr/share/doc/quibbet/copyright" ||
    fail "the copyright file does not cover the program's font"
