#!/usr/bin/env bash
# Installs the Debian packages Orvex needs to build (with "test", also to run its tests; with
# "bench", also to run the benchmarks: bench/refresh puts an HTTP/2 server in front of the fake,
# bench/startup/instructions.sh counts instructions under valgrind; with "gnome", also GNOME Shell
# with its AppIndicator extension for scripts/gnome-tray-check.sh).
# Only what dpkg reports missing is installed; apt-get update runs once, when something is missing.
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qcoro-qt6-dev libsecret-1-dev
            libfontconfig-dev libfreetype-dev libxcb1-dev libxcb-xinput-dev)
# The faces the views are drawn in (text, monospaced figures, the serif accent) and the symbol
# font; the program and the rendering tests both need them.
font_pkgs=(fonts-inter fonts-jetbrains-mono fonts-noto-core fonts-material-design-icons-iconfont)
# The TLS tests make their certificates with the openssl command; the install test checks the
# desktop entries with desktop-file-validate; scripts/check-format.sh runs clang-format (Debian
# 12's is version 14); the X11 tests run on Xvfb and click through the X test extension. The desktop
# test runs the program beside real panels (lxqt-panel with openbox as window manager, trayer) and
# watches the tray's calls with dbus-monitor.
test_pkgs=(gnome-keyring dbus-x11 dbus-daemon dbus-bin libglib2.0-bin libsecret-tools xvfb xauth
           openssl desktop-file-utils clang-format libxcb-xtest0-dev lxqt-panel openbox trayer)
gnome_pkgs=(gnome-shell gnome-shell-extension-appindicator xwayland)
bench_pkgs=(nghttp2-proxy valgrind)

wanted=("${build_pkgs[@]}" "${font_pkgs[@]}")
case "${1:-}" in
  test) wanted+=("${test_pkgs[@]}") ;;
  bench) wanted+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  gnome) wanted+=("${test_pkgs[@]}" "${gnome_pkgs[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
