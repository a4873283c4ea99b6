#!/usr/bin/env bash
# Some small helpers have one home each, and the rest of the tree calls it:
#   - the XDG base-directory variables are read in model/XdgFolders.cpp
#     (a line naming one, "XDG_…" in quotes, anywhere else fails: the sign
#     of another getenv("XDG_…") or qEnvironmentVariable("XDG_…"));
#   - the plural kind names ("Images", … "Applications", …) are written in
#     model/FileKindNames.cpp (a line returning "Applications", or pairing
#     it with FileKind::application or KindFilter::application, anywhere
#     else fails: the sign of another switch or table of those names);
#   - counts are grouped by threes with commas in model/NumberText.cpp (a
#     line with both "% 3" and ',' anywhere else fails: the sign of another
#     grouping loop);
#   - a path's trailing slashes are dropped by withoutTrailingSlashes in
#     model/TrailingSlashes.cpp (a loop "while (… back() == '/')" anywhere else
#     fails).
# Walks the sources (.h, .cpp) of the module folders, tests aside, and
# fails naming each line found outside its home.
#
#   bash scripts/one_helper_each.sh REPOSITORY-ROOT
set -euo pipefail
cd "$1"

folders=()
for folder in model metadata thumbnail scanner store testing export kit analysis platform app \
    cli media tools bench; do
    [ -d "$folder" ] && folders+=("$folder")
done
if [ ${#folders[@]} -eq 0 ]; then
    echo "FAIL: no module folders under $(pwd)" >&2
    exit 1
fi
files=$(find "${folders[@]}" \( -name '*.h' -o -name '*.cpp' \) -not -path '*/tests/*' | sort)

status=0
# check HOME DESCRIPTION PATTERN...: the lines of files other than HOME that
# match every extended regular expression PATTERN, comment lines aside.
check() {
    local home=$1 what=$2
    shift 2
    local found
    found=$(echo "$files" | grep -vx "$home" | xargs grep -nE -- "$1" /dev/null |
        grep -vE '^[^:]*:[0-9]+:[[:space:]]*//' || true)
    shift
    for pattern in "$@"; do
        found=$(echo "$found" | grep -E -- "$pattern" || true)
    done
    if [ -n "$found" ]; then
        echo "FAIL: $what outside $home:" >&2
        echo "$found" | sed 's/^/  /' >&2
        status=1
    fi
}

check model/XdgFolders.cpp "an XDG variable is read" '"XDG_'
check model/FileKindNames.cpp "plural kind names are written" 'return "Applications"'
check model/FileKindNames.cpp "plural kind names are written" '"Applications"' \
    '(FileKind|KindFilter)::application'
check model/NumberText.cpp "digits are grouped" '% *3' "','"
check model/TrailingSlashes.cpp "trailing slashes are dropped" "while \\(.*back\\(\\) == '/'"

[ $status -eq 0 ] && echo "One helper each: XDG folders, plural kind names, grouped digits, trailing slashes."
exit $status
