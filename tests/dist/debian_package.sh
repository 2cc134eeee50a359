#!/usr/bin/env bash
# Builds the Debian package of a build tree with CPack, lets lintian judge it (errors fail), and
# checks its declared dependencies, the owner of its files and its unpacked contents.
# Usage: debian_package.sh BUILD_DIR PROGRAMDIR APPID
set -euo pipefail
build=$1 programdir=$2 appid=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/layout.sh"
source "$here/package.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
packages=("$work"/*.deb)
((${#packages[@]} == 1)) || fail "expected one package, got ${packages[*]}"
deb=${packages[0]}
echo "package: $(basename "$deb")"

lintian --fail-on error --display-info "$deb" || fail "lintian found errors"
check_package "$deb" "$build/program" "$programdir" "$appid" "$work"
