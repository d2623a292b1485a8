#!/usr/bin/env bash
# Runs the tray checks against GNOME Shell 43 with its AppIndicator extension, with a private
# session bus, keyring and HOME, and a private system bus for the shell: many starts of the
# program, many extension off/on cycles (GNOME does that at every screen lock), the popover under
# the top bar and what closes it, and the shell's log. Prints the figures; exits with 1 when a
# check failed. Not part of ctest: it takes minutes. Needs `scripts/deps.sh gnome` and a build with
# the tests (the release build is faster for many starts):
#   scripts/gnome-tray-check.sh [--build DIR] [--wayland | --both] [--starts N] [--cycles N]
#                               [--hold SECONDS] [--orvex PATH]   (default: the build's orvex)
# By default the shell runs as an X11 window manager on a virtual display (Xvfb). With --wayland
# it runs as a Wayland compositor without a screen (headless, one virtual 1280 × 800 monitor) and
# the program on the shell's Xwayland, as in Debian's default session; the checks click and take
# screenshots through the shell's D-Bus there, and check besides that Escape and a second double
# click on the icon close the popover, and that it ends open when the program is busy while the
# user clicks the desktop and then double-clicks the icon. With --both it runs the X11 session,
# then the Wayland one.
set -uo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside" ]; then
  build=build/sanitize
  sessions=(x11)
  args=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --build) build=$2; shift 2 ;;
      --wayland) sessions=(wayland); shift ;;
      --both) sessions=(x11 wayland); shift ;;
      *) args+=("$1"); shift ;;
    esac
  done
  driver="$build/tests/gnome_tray_check"
  if [ ! -x "$driver" ]; then
    echo "gnome-tray-check: no $driver; build the target gnome_tray_check first" >&2
    exit 1
  fi
  rc=0
  # GNOME Shell starts services of the machine's on its bus as it needs them (dconf for the
  # settings below, the calendar server, the accessibility bus).
  for session in "${sessions[@]}"; do
    echo "GNOME Shell on $session:"
    start=$(date +%s)
    if [ "$session" = x11 ]; then
      scripts/with-keyring.sh --machine-services scripts/with-display.sh "$0" --inside x11 \
        "$driver" "${args[@]}"
    else
      scripts/with-keyring.sh --machine-services "$0" --inside wayland "$driver" "${args[@]}"
    fi
    [ $? -eq 0 ] || rc=1
    echo "run time: $(( $(date +%s) - start )) s"
  done
  exit $rc
fi
session=$2
driver=$3
shift 3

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
driver_args=()
if [ "$session" = x11 ]; then
  LIBGL_ALWAYS_SOFTWARE=1 XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=GNOME \
    gnome-shell --x11 --replace --sm-disable >"$tmp/shell.log" 2>&1 &
else
  # mutter starts Xwayland with itself (no systemd unit runs it here, which would make it start
  # Xwayland on demand); Xwayland's sockets go into /tmp/.X11-unix, which must exist and be
  # writable by every user.
  if [ ! -d /tmp/.X11-unix ]; then
    mkdir -p /tmp/.X11-unix
    chmod 1777 /tmp/.X11-unix
  fi
  unset DISPLAY
  LIBGL_ALWAYS_SOFTWARE=1 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
    gnome-shell --wayland --headless --virtual-monitor 1280x800 --wayland-display orvex-check \
    >"$tmp/shell.log" 2>&1 &
  driver_args=(--wayland)
fi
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
if [ "$session" = wayland ]; then
  # The shell's log names the X display its Xwayland serves; the authority is mutter's own file.
  display=
  for _ in $(seq 600); do
    display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$tmp/shell.log" | head -n1)
    [ -n "$display" ] && break
    sleep 0.1
  done
  auth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
  if [ -z "$display" ] || [ -z "$auth" ]; then
    echo "gnome-tray-check: GNOME Shell started no Xwayland:" >&2
    tail -n 20 "$tmp/shell.log" >&2
    exit 1
  fi
  export WAYLAND_DISPLAY=orvex-check DISPLAY=$display XAUTHORITY=$auth XDG_SESSION_TYPE=wayland
  # The program picks Xwayland itself, as in a user's session.
  unset QT_QPA_PLATFORM
fi
"$driver" --shell-log "$tmp/shell.log" "${driver_args[@]}" "$@"
