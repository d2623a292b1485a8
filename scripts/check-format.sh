#!/usr/bin/env bash
# Checks that the C++ files of src/, tests/ and bench/ (tracked ones and new ones git does not
# ignore, so a file is checked before its first commit) read as .clang-format says, and lists
# each difference. With --fix it formats those files in place instead; with --list it
# prints them, one a line.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
                             'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' \
                             'bench/*.h' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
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
