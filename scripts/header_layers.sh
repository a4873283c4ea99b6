#!/usr/bin/env bash
# The folders of a module are layers: a header of TOP/ may include headers
# of its own folder and of folders it builds on, never of a folder that
# includes it back, however long the way round. A folder is TOP/<name> (its
# subfolders, such as widgets/, count with it); the files directly in TOP/
# form the folder TOP. Walks every header of TOP/ (tests aside), and with
# --sources every source too, turns each include of another folder of TOP/
# into an edge between the two folders, and fails naming the files when the
# edges form a cycle. (The store is checked with its sources: FileStore
# hands out the interfaces of the folders below it.)
#
# It also fails when a QtCore target's file (one outside every widgets/
# folder and the program's main in program/) includes a header of a
# widgets/ folder, or a Qt Widgets header: any <QtWidgets/…>, and with
# --qt-widgets the headers in that folder.
#
# With --not-on DIR it fails when a file of TOP/ includes a header of the
# module DIR/, which stands above TOP (the command line is not on the
# application); --except FILE leaves one file out of that rule.
#
# On success prints the folders bottom up.
#
#   bash scripts/header_layers.sh REPOSITORY-ROOT TOP [--sources] [--qt-widgets DIR]
#                                 [--not-on DIR]... [--except FILE]...
set -euo pipefail
cd "$1"
top=$2
shift 2
names=(-name '*.h')
qt_widgets=
above=()
excepted=()
while [ $# -gt 0 ]; do
    case $1 in
        --sources) names=(\( -name '*.h' -o -name '*.cpp' \)) ;;
        --qt-widgets) qt_widgets=$2; shift ;;
        --not-on) above+=("$2"); shift ;;
        --except) excepted+=("$2"); shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

files=$(find "$top" "${names[@]}" -not -path '*/tests/*' | sort)
if [ -z "$files" ]; then
    echo "FAIL: no sources under $(pwd)/$top" >&2
    exit 1
fi

# Every include line as "FILE<TAB>KIND<TAB>INCLUDED", KIND being " or <.
includes=$(echo "$files" | xargs grep -H '^[[:space:]]*#[[:space:]]*include' |
    sed -n 's|^\([^:]*\):[[:space:]]*#[[:space:]]*include[[:space:]]*\(["<]\)\([^">]*\)[">].*|\1\t\2\t\3|p')


# One line per include across folders: "FROM TO FILE INCLUDED".
edges=$(echo "$includes" | awk -F'\t' -v top="$top" '
    $2 == "\"" && index($3, top "/") == 1 {
        n = split($1, f, "/"); from = (n > 2 ? f[1] "/" f[2] : top)
        m = split($3, t, "/"); to = (m > 2 ? t[1] "/" t[2] : top)
        if (from != to) print from, to, $1, $3
    }')

status=0

# A QtCore file: one outside every widgets/ folder.
widgets=$(echo "$includes" | awk -F'\t' -v top="$top" '
    $1 !~ /\/(widgets|program)\// {
        if ($2 == "\"" && index($3, top "/") == 1 && $3 ~ /\/widgets\//) print $1, $3
        else if ($2 == "<" && $3 ~ /^QtWidgets\//) print $1, $3
        else if ($2 == "<") print $1, $3, "?"
    }')
bad_widgets=$(echo "$widgets" | while read -r file included query; do
    [ -n "$file" ] || continue
    if [ -z "$query" ]; then
        echo "  $file includes $included"
    elif [ -n "$qt_widgets" ] && [ -f "$qt_widgets/$included" ]; then
        echo "  $file includes <$included>"
    fi
done)
if [ -n "$bad_widgets" ]; then
    echo "FAIL: QtCore files of $top/ include widgets headers:" >&2
    echo "$bad_widgets" >&2
    status=1
fi

# A module above TOP: nothing of TOP includes its headers.
for module in "${above[@]}"; do
    upward=$(echo "$includes" | awk -F'\t' -v module="$module" '
        $2 == "\"" && index($3, module "/") == 1 { print "  " $1 " includes " $3 }')
    for file in "${excepted[@]}"; do
        upward=$(grep -v "^  $file includes " <<<"$upward" || true)
    done
    if [ -n "$upward" ]; then
        echo "FAIL: $top/ stands below $module/, but includes it:" >&2
        echo "$upward" >&2
        status=1
    fi
done

# tsort orders the folders with every included folder first, or names the
# folders of a loop; a folder nothing crosses into or out of is left out.
if order=$(echo "$edges" | awk 'NF { print $2, $1 }' | tsort 2>&1); then
    [ $status -eq 0 ] && echo "$top folders, bottom up:" $order
    exit $status
fi
loop=$(sed -n "s|^tsort: \\($top[^ ]*\\)\$|\\1|p" <<<"$order" | sort -u)
echo "FAIL: $top folders include each other:" $loop >&2
echo "$edges" | while read -r from to file included; do
    if grep -qx "$from" <<<"$loop" && grep -qx "$to" <<<"$loop"; then
        echo "  $file includes $included" >&2
    fi
done
exit 1
