#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: Xvfb on the first free display number, ended
# with the command. Qt's platform is set to xcb for it.
#   scripts/with-display.sh [--size WxH] COMMAND [ARGS...]
set -uo pipefail

size=1280x800
if [ "${1:-}" = "--size" ]; then
  size=$2
  shift 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvex-display.XXXXXX")
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/log" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb writes the display's number once it accepts connections.
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "with-display: Xvfb did not start:" >&2
    cat "$tmp/log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$tmp/display" ]; then
  echo "with-display: Xvfb gave no display within 10 s" >&2
  exit 1
fi

export DISPLAY=":$(head -n1 "$tmp/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
