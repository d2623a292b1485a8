#!/usr/bin/env bash
# Fails on an include that runs up a layer. The layers, from the bottom: platform, access, core,
# kit, screens (its zone/ and account/ included), app. A file of src/<layer> includes headers of
# its own layer and the layers below; so does a test under tests/<layer>, which may also include
# the test support (support/), itself at the access layer. Includes without a layer folder are
# the file's neighbours, in its own layer.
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
    split(FILENAME, part, "/")
    top = part[1]
    folder = part[2]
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
}
END {
    if (failed) {
        print "An include runs up a layer (platform, access, core, kit, screens, app, from the bottom)."
        exit 1
    }
}
' "${files[@]}"
