#!/usr/bin/env bash
# Checks that the tracked C++ files of src/, tests/ and bench/ read as .clang-format says, and
# lists each difference. With --fix it formats those files in place instead; with --list it
# prints them, one a line.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
                                         'bench/*.cpp' 'bench/*.h')
else
    mapfile -t files < <(find src tests bench -name '*.cpp' -o -name '*.h' | sort)
fi

case "${1:-}" in
--fix) clang-format -i "${files[@]}" ;;
--list) printf '%s\n' "${files[@]}" ;;
"") clang-format --dry-run --Werror "${files[@]}" ;;
*)
    echo "usage: $0 [--fix | --list]" >&2
    exit 2
    ;;
esac
