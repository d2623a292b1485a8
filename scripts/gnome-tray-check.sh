#!/usr/bin/env bash
# Runs the tray checks against GNOME Shell 43 with its AppIndicator extension on a virtual display,
# with a private session bus, keyring and HOME, and a private system bus for the shell: many
# starts of the program, many extension off/on cycles (GNOME does that at every screen lock), the
# popover under the top bar, and the shell's log. Prints the figures; exits with 1 when a check
# failed. Not part of ctest: it takes minutes. Needs `scripts/deps.sh gnome` and a build with the
# tests (the release build is faster for many starts):
#   scripts/gnome-tray-check.sh [--build DIR] [--starts N] [--cycles N] [--hold SECONDS]
#                               [--orvex PATH]   (default: the build's orvex)
set -uo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside" ]; then
  build=build/sanitize
  args=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --build) build=$2; shift 2 ;;
      *) args+=("$1"); shift ;;
    esac
  done
  driver="$build/tests/gnome_tray_check"
  if [ ! -x "$driver" ]; then
    echo "gnome-tray-check: no $driver; build the target gnome_tray_check first" >&2
    exit 1
  fi
  start=$(date +%s)
  # GNOME Shell starts services of the machine's on its bus as it needs them (dconf for the
  # settings below, the calendar server, the accessibility bus).
  scripts/with-keyring.sh --machine-services scripts/with-display.sh "$0" --inside "$driver" \
    "${args[@]}"
  rc=$?
  echo "run time: $(( $(date +%s) - start )) s"
  exit $rc
fi
shift
driver=$1
shift

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvex-gnome.XXXXXX")
# GNOME Shell's login manager client needs a system bus; there may be none.
dbus-daemon --session --nofork --address="unix:path=$tmp/system-bus" >"$tmp/system-bus.log" 2>&1 &
system_bus=$!
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/system-bus"
for _ in $(seq 100); do
  [ -S "$tmp/system-bus" ] && break
  sleep 0.1
done

gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
LIBGL_ALWAYS_SOFTWARE=1 XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=GNOME \
  gnome-shell --x11 --replace --sm-disable >"$tmp/shell.log" 2>&1 &
shell=$!
cleanup() {
  kill "$shell" 2>/dev/null
  wait "$shell" 2>/dev/null
  kill "$system_bus" 2>/dev/null
  wait "$system_bus" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

if ! gdbus wait --session --timeout 120 org.gnome.Shell; then
  echo "gnome-tray-check: GNOME Shell did not come up:" >&2
  tail -n 20 "$tmp/shell.log" >&2
  exit 1
fi
"$driver" --shell-log "$tmp/shell.log" "$@"
