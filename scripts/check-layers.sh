#!/usr/bin/env bash
# Fails on an include that runs up a layer. The layers, from the bottom: platform, access, core,
# kit, screens (its zone/ and account/ included), app. A file of src/<layer> includes headers of
# its own layer and the layers below; so does a test under tests/<layer>, which may also include
# the test support (support/), itself at the access layer. Includes without a layer folder are
# the file's neighbours, in its own layer. Within the program, src/app's groups (tray/, popover/,
# updates/) stand beside each other: a group includes its own headers and those of src/app's top,
# never another group's; the top (the program's start) brings them together.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h')
else
    mapfile -t files < <(find src tests -name '*.cpp' -o -name '*.h' | sort)
fi

awk '
BEGIN {
    n = split("platform access core kit screens app", names, " ")
    for (i = 1; i <= n; ++i)
        rank[names[i]] = i
    failed = 0
}
FNR == 1 {
    parts = split(FILENAME, part, "/")
    top = part[1]
    folder = part[2]
    group = (top == "src" && folder == "app" && parts == 4) ? part[3] : ""
    own = (top == "tests" && folder == "support") ? rank["access"] : rank[folder]
    if (!own) {
        print FILENAME ": not in a layer"
        failed = 1
    }
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    slash = index(target, "/")
    if (!own || slash == 0)
        next # a neighbour
    layer = substr(target, 1, slash - 1)
    if (layer == "support" && top == "tests")
        next
    if (!(layer in rank) || rank[layer] > own) {
        print FILENAME ":" FNR ": includes \"" target "\" from a layer above " folder
        failed = 1
    }
    if (group != "" && split(target, step, "/") == 3 && step[2] != group) {
        print FILENAME ":" FNR ": includes \"" target "\" from another group of the program than " group
        failed = 1
    }
}
END {
    if (failed) {
        print "An include runs up a layer (platform, access, core, kit, screens, app, from the bottom),"
        print "or from one group of src/app (tray, popover, updates) into another."
        exit 1
    }
}
' "${files[@]}"
