#!/usr/bin/env bash
# Installs what is missing, builds Orvex into build/release and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_TESTS=OFF
cmake --build "$build" --parallel
exec "$build/orvex" "$@"
