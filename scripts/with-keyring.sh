#!/usr/bin/env bash
# Runs a command on a private D-Bus session with a fresh, unlocked gnome-keyring in a temporary
# HOME, so that nothing touches the user's own keyring, settings or bus. The bus starts none of
# the machine's D-Bus services on demand (scripts/test-bus.conf): a desktop installed here cannot
# stand in for what the tests fake or leave out. With --machine-services it does, as a desktop
# session's bus would, for a desktop that runs inside it (scripts/gnome-tray-check.sh).
#   scripts/with-keyring.sh [--machine-services] COMMAND [ARGS...]
set -uo pipefail

if [ "${1:-}" = "--inside-bus" ]; then
  shift
  printf 'orvex-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  if ! gdbus wait --session --timeout 10 org.freedesktop.secrets; then
    echo "with-keyring: the keyring did not come up on the private bus" >&2
    kill "$keyring" 2>/dev/null
    exit 1
  fi
  "$@"
  rc=$?
  kill "$keyring" 2>/dev/null
  wait "$keyring" 2>/dev/null
  exit $rc
fi

bus_config=(--config-file="$(cd "$(dirname "$0")" && pwd)/test-bus.conf")
if [ "${1:-}" = "--machine-services" ]; then
  shift
  bus_config=()
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvex-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
unset DBUS_SESSION_BUS_ADDRESS

dbus-run-session "${bus_config[@]}" -- "$0" --inside-bus "$@"
