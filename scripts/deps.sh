#!/usr/bin/env bash
# Installs the Debian packages that building ("play"), packaging ("package"), testing ("test"),
# benchmarking ("bench") or building and checking the Windows program ("windows") needs, only
# those that are missing. Safe to run again. Uses sudo when not run as root.
set -euo pipefail

# The packages are named as Debian 12, Debian 13 and unstable all call them, none by a release of
# the compiler or the library: clang is each release's default clang, libjpeg-dev its
# libjpeg-turbo.
build_packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libjpeg-dev libxcb1-dev
    libxcb-randr0-dev pkg-config xdg-utils)
# Building the Debian package: dpkg-shlibdeps, and file for finding the binaries to scan.
package_packages=("${build_packages[@]}" dpkg-dev file)
# The tests also validate the menu entry and the metainfo, judge the package, compile the
# Windows resources, and start the installed program under its own X server. The real-window
# tests add two window managers (openbox, and IceWM with its minimise key), Xorg with the dummy
# driver for a screen that changes its size, the accessibility bus and its Python bindings, the
# Orca screen reader, keyboard input and screenshots, a headless Wayland compositor with Qt's
# Wayland platform, ibus and fcitx5 (with its module for Qt 6) running Mozc, and dark colour
# schemes through Qt's GTK platform theme and the Adwaita style (KDE's comes with Qt itself).
# The sanitizer build and the fuzzers need clang and libFuzzer; the whole-game trace needs
# strace and the benchmark's X probe (xcb). The test command also checks the C++ files' format
# with clang-format, and builds the benchmarks, whose probe reads the first frames back from the X
# server after its Damage reports. The package's reproducibility test commits copies of the
# sources with git. llvm brings llvm-symbolizer, which symbolises the sanitizers' stacks.
test_packages=("${package_packages[@]}" desktop-file-utils appstream lintian git
    binutils-mingw-w64-x86-64 cpp qt6-qpa-plugins fonts-ipafont-gothic xvfb xdotool
    xauth openbox dbus dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
    x11-utils x11-xserver-utils fontconfig imagemagick libxcomposite1 procps weston qt6-wayland
    clang libclang-rt-dev strace libxcb1-dev pkg-config orca ibus ibus-mozc fcitx5
    fcitx5-mozc fcitx5-frontend-qt6 clang-format libxcb-damage0-dev icewm xserver-xorg-core
    xserver-xorg-video-dummy qt6-gtk-platformtheme adwaita-qt6 llvm qt6ct)
bench_packages=("${test_packages[@]}")

# The Windows program: the MinGW-w64 cross compiler, the host's Qt tools (moc, rcc, uic) and
# dpkg-source for building Qt and libjpeg-turbo (with its SIMD code) from Debian's sources; then
# Wine on its own X server with keyboard input and screenshots, Wine's own fonts, and the PE
# reader and X bindings that the checks use. The installer is built with wixl (wixl-data holds
# its include files) and read back with msitools.
windows_packages=(cmake ninja-build qt6-base-dev g++-mingw-w64-x86-64-posix dpkg-dev
    debian-archive-keyring nasm wine wine64 fonts-wine fontconfig xvfb xdotool x11-utils
    imagemagick python3-pefile python3-xlib wixl wixl-data msitools)

case "${1:-play}" in
play) wanted=("${build_packages[@]}") ;;
package) wanted=("${package_packages[@]}") ;;
test) wanted=("${test_packages[@]}") ;;
bench) wanted=("${bench_packages[@]}") ;;
windows) wanted=("${windows_packages[@]}") ;;
*)
    echo "usage: $0 play|package|test|bench|windows" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
((${#missing[@]})) || exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
