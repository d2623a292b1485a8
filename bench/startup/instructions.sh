#!/usr/bin/env bash
# Counts the instructions Orvex and the bare Qt tray program execute, all threads together, from
# their start to their first frame (the end of the first QBackingStore::flush), under callgrind
# on a virtual X display. Unlike the times of run.sh the counts do not depend on the machine's
# load: they compare builds on a busy machine. Uses the programs run.sh built (build/release);
# Orvex runs with a fresh HOME and an unlocked, empty keyring, as there.
#   bench/startup/instructions.sh [--keep DIR]   (DIR keeps the profiles for callgrind_annotate)
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/release
if [ ! -x "$build/orvex" ] || [ ! -x "$build/bench/startup/bare_tray" ]; then
  echo "No release build: run bench/startup/run.sh first." >&2
  exit 2
fi
command -v valgrind >/dev/null || { echo "valgrind is missing: scripts/deps.sh bench" >&2; exit 2; }
keep=""
[ "${1:-}" = "--keep" ] && keep="${2:?--keep DIR}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Runs inside the virtual display: each program until its first frame's profile is written.
cat >"$out/measure.sh" <<'EOF'
set -eu
out=$1; shift
for pair in "$@"; do
  name=${pair%%=*}; program=${pair#*=}
  valgrind --tool=callgrind --dump-after='QBackingStore::flush*' \
    --callgrind-out-file="$out/$name" "$program" >/dev/null 2>"$out/$name.log" &
  pid=$!
  for _ in $(seq 1200); do [ -s "$out/$name.1" ] && break; sleep 0.1; done
  sleep 0.5
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s "$out/$name.1" ] || { echo "$name drew no frame within two minutes" >&2; exit 1; }
done
EOF
# The display has no tray: Orvex is told not to wait for one, so that the window's own start is
# counted.
xvfb-run -a -s "-screen 0 1920x1080x24" ./scripts/with-keyring.sh \
  env -u QT_QPA_PLATFORM ORVEX_TRAY_WAIT_MS=0 bash "$out/measure.sh" "$out" \
  "orvex=$build/orvex" "bare=$build/bench/startup/bare_tray"

count() { sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$1"; }
orvex=$(count "$out/orvex.1")
bare=$(count "$out/bare.1")
[ -n "$keep" ] && mkdir -p "$keep" && cp "$out"/orvex.1 "$out"/bare.1 "$keep"/
awk -v o="$orvex" -v b="$bare" 'BEGIN {
  printf "instructions to the first frame: orvex %.1f M, bare %.1f M, ratio %.2f\n",
         o / 1e6, b / 1e6, o / b }'
