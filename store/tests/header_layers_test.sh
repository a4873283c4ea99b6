#!/usr/bin/env bash
# The store's folders are layers: a header of store/ may include headers of
# its own folder and of folders it builds on, never of a folder that includes
# it back, however long the way round. Walks every header of store/ (test
# support aside), turns each include of another store folder into an edge
# between the two folders, and fails naming the headers when the edges form a
# cycle. On success prints the folders bottom up.
#
#   bash store/tests/header_layers_test.sh [REPOSITORY ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

headers=$(find store -name '*.h' -not -path 'store/tests/*' | sort)
if [ -z "$headers" ]; then
    echo "FAIL: no headers under $(pwd)/store" >&2
    exit 1
fi

# One line per include across folders: "FROM TO HEADER INCLUDED".
edges=$(
    for header in $headers; do
        from=$(dirname "$header")
        sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(store/[^"]*\)".*|\1|p' "$header" |
            while read -r included; do
                to=$(dirname "$included")
                if [ "$to" != "$from" ]; then echo "$from $to $header $included"; fi
            done
    done
)

# tsort orders the folders with every included folder first, or names the
# folders of a loop; a folder nothing crosses into or out of is left out.
if order=$(echo "$edges" | awk 'NF { print $2, $1 }' | tsort 2>&1); then
    echo "store folders, bottom up:" $order
    exit 0
fi
loop=$(sed -n 's|^tsort: \(store[^ ]*\)$|\1|p' <<<"$order" | sort -u)
echo "FAIL: store folders include each other:" $loop >&2
echo "$edges" | while read -r from to header included; do
    if grep -qx "$from" <<<"$loop" && grep -qx "$to" <<<"$loop"; then
        echo "  $header includes $included" >&2
    fi
done
exit 1
