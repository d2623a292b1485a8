#!/usr/bin/env bash
# Builds Orvex and the bare tray program into build/release and compares their start-up on a
# virtual X display (no tray there, so both show a window): time to the first window and peak
# memory, medians of several runs. Orvex runs with a fresh HOME and an unlocked, empty keyring.
# It waits up to a minute for the load average to fall below 1 and prints the load beside the
# figures; the last line is a row for the table in docs/performance.md.
#   bench/startup/run.sh [--runs N] [--settle-ms MS] [--wait-load S]
set -euo pipefail
cd "$(dirname "$0")/../.."

./scripts/deps.sh test

build=build/release
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_TESTS=OFF -DORVEX_BENCH=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel 3 --target orvex bare_tray startup_bench

# with-keyring.sh gives a temporary HOME and a private bus with a keyring; it also selects the
# offscreen platform, which the benchmark must not use. The display has no tray: Orvex is told
# not to wait for one, so that the window's own start is timed.
xvfb-run -a -s "-screen 0 1920x1080x24" ./scripts/with-keyring.sh \
  env -u QT_QPA_PLATFORM ORVEX_TRAY_WAIT_MS=0 "$build/bench/startup/startup_bench" "$@" \
  "orvex=$build/orvex" "bare=$build/bench/startup/bare_tray"
