#!/usr/bin/env bash
# Builds the Debian package as a packager would, twice: from two copies of the sources at two
# paths, each a git checkout of one commit made at the sources' last commit time, with their
# files written minutes apart, each built as a Release tree. The two packages must be the same
# bytes. Then it judges the package: lintian at its pedantic level finds nothing but the tags the
# package overrides, the installed program is hardened (PIE, full RELRO, a stack protector,
# fortified calls), and the package holds what the build put in its program folder.
# Usage: release_package.sh SOURCE_DIR PROGRAMDIR APPID
set -euo pipefail
source_dir=$1 programdir=$2 appid=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/layout.sh"
source "$here/package.sh"
source "$here/clone.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# package FOLDER: a Release tree in FOLDER/build/package and its package in FOLDER/deb. The two
# builds run side by side, on half the processors each, at a low priority.
jobs=$((($(nproc) + 1) / 2))
package() {
    # No SOURCE_DATE_EPOCH from outside: the build takes its time from the commit.
    (cd "$1" && env -u SOURCE_DATE_EPOCH cmake -S . -B build/package -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >build.log &&
        env -u SOURCE_DATE_EPOCH nice -n 10 cmake --build build/package -j "$jobs" >>build.log &&
        env -u SOURCE_DATE_EPOCH cpack --config build/package/CPackConfig.cmake -B deb >>build.log) ||
        { tail -n 40 "$1/build.log" >&2; fail "building the package in $1 failed"; }
}

now=$(date +%s)
one=$work/one/quibbet
two=$work/a/second/clone/quibbet
# Written in the past, or the builds would find their sources newer than what they made.
clone_sources "$source_dir" "$one" "$((now - 600))"
clone_sources "$source_dir" "$two" "$((now - 283))"
package "$one" &
first=$!
package "$two" || { wait "$first" || true; exit 1; }
wait "$first"

debs=("$one"/deb/*.deb)
((${#debs[@]} == 1)) || fail "expected one package, got ${debs[*]}"
deb=${debs[0]}
name=$(basename "$deb")
echo "package: $name, $(stat -c %s "$deb") bytes, sha256 $(sha256sum <"$deb" | cut -c1-16)"
if ! cmp -s "$deb" "$two/deb/$name"; then
    # What differs, to fix it by: the members of the archive, then each file.
    cmp "$deb" "$two/deb/$name" >&2 || true
    dpkg-deb -R "$deb" "$work/r1"
    dpkg-deb -R "$two/deb/$name" "$work/r2"
    diff -r "$work/r1" "$work/r2" >&2 || true
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$two/deb/$name") >&2 || true
    fail "two builds of the package differ"
fi
echo "two builds, from $one and $two: identical"

# Every tag lintian finds at any level fails unless the package overrides it; the overridden
# ones are shown (O:) with their reasons (N:).
lintian_log=$(lintian --pedantic --display-info --show-overrides --fail-on none "$deb") ||
    fail "lintian could not judge the package"
echo "$lintian_log"
! grep -q '^[EWIPX]: ' <<<"$lintian_log" || fail "lintian found tags that the package does not override"

check_package "$deb" "$one/build/package/program" "$programdir" "$appid" "$work"

program="$work/root/usr/$programdir/quibbet"
dynamic=$(readelf -dW "$program")
grep -Eq '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" || fail "the program is not a PIE"
grep -Eq '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" ||
    fail "the program is not linked with -z now (no BIND_NOW)"
readelf -lW "$program" | grep -q GNU_RELRO || fail "the program has no RELRO segment"
imports=$(nm -D --undefined-only "$program")
grep -q ' __stack_chk_fail\b' <<<"$imports" || fail "the program has no stack protector"
fortified=$(grep -Eo ' __[a-z_]+_chk\b' <<<"$imports" | grep -v __stack_chk_fail | tr -d ' ' |
    sort -u | tr '\n' ' ')
[[ -n $fortified ]] || fail "the program calls no fortified function"
echo "hardened: PIE, BIND_NOW, RELRO, __stack_chk_fail, $fortified"
