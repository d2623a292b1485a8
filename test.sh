#!/usr/bin/env bash
# Installs what is missing, checks that the code is formatted as .clang-format says and that no
# include runs up a layer, builds Orvex with AddressSanitizer and UndefinedBehaviorSanitizer into
# build/sanitize, and runs every test with ctest on a private bus with a fresh keyring.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh test
./scripts/check-format.sh
./scripts/check-layers.sh

build=build/sanitize
# The sanitized build with its test programs takes about 6 GB; say so before the compiler runs out.
mkdir -p "$build"
free_kb=$(df -Pk "$build" | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt $((7 * 1024 * 1024)) ]; then
  echo "test.sh: $((free_kb / 1024)) MB free where $build is; the test build needs about 6 GB" >&2
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEX_SANITIZE=ON -DORVEX_WERROR=ON -DORVEX_TESTS=ON
cmake --build "$build" --parallel

./scripts/with-keyring.sh ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
