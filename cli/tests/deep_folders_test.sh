#!/usr/bin/env bash
# Folders deeper than one path can name (over 4,096 bytes) scan like any
# other: the file at the bottom gets its size and date and no folder is
# called unreadable, also when the scanned folder's own path is that long
# (and such a root below a folder that can't be searched can't be reached).
# Files listed in a folder that can't be searched are stored as unreadable
# items (no size or date claimed) and their folder is reported. A chain
# beyond the path bound stops at the bound, "too deeply nested". Runs without
# the permission override when run as root.
#
#   bash cli/tests/deep_folders_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/keldeeptest-XXXXXX")
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
library=$work/Library.sqlite

# The stored size, date and flags of the rows named $2 in list $1.
row() {
    python3 - "$library" "$1" "$2" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
for size, date, flags in c.execute(
        "SELECT c_size, c_date, flags FROM file WHERE id >> 32 = ? AND c_name = ?",
        (int(sys.argv[2]), sys.argv[3])):
    print(size, "dated" if date is not None else "undated", flags)
PY
}

# 26 folders of 200-byte names: the bottom is over 5,200 bytes deep.
tree=$work/tree
mkdir "$tree"
name=$(printf 'd%.0s' {1..200})
deep=$tree
(
    cd "$tree"
    for _ in $(seq 1 26); do
        mkdir "$name"
        cd "$name"
    done
    printf 'hello\n' >bottom.txt
)
for _ in $(seq 1 26); do deep=$deep/$name; done
(( ${#deep} > 5000 )) || fail "the tree is only ${#deep} bytes deep"

out=$("$kelvane" scan --library "$library" "$tree" 2>&1) || fail "the deep tree's scan failed: $out"
grep -q "couldn't be read" <<<"$out" && fail "folders of the deep tree called unreadable: $out"
[[ $(row 1 bottom.txt) == "6 dated 0" ]] || fail "the deepest file: $(row 1 bottom.txt)"

# The deep folder itself as the scanned folder.
out=$("$kelvane" scan --library "$library" "$deep" 2>&1) || fail "a scan of a deep root failed: $out"
grep -q "couldn't be read" <<<"$out" && fail "the deep root called unreadable: $out"
grep -q ": 1 item, 6 bytes" <<<"$out" || fail "deep root summary: $out"
[[ $(row 2 bottom.txt) == "6 dated 0" ]] || fail "the deep root's file: $(row 2 bottom.txt)"

# A folder whose names can be read but not reached.
run=("$kelvane")
if [[ $(id -u) == 0 ]]; then
    if ! setpriv --bounding-set -dac_override,-dac_read_search true 2>/dev/null; then
        echo "skipped the unsearchable folder: the permission override can't be dropped"
        run=()
    else
        run=(setpriv --bounding-set -dac_override,-dac_read_search "$kelvane")
    fi
fi
if (( ${#run[@]} )); then
    listed=$work/listed
    mkdir -p "$listed/shut"
    printf '12345' >"$listed/shut/inside.txt"
    printf 'abc' >"$listed/open.txt"
    chmod 444 "$listed/shut"
    out=$("${run[@]}" scan --library "$library" --show-unreadable "$listed" 2>&1) ||
        fail "a scan with an unsearchable folder failed: $out"
    chmod 755 "$listed/shut"
    grep -qx "1 folder couldn't be read." <<<"$out" || fail "unsearchable summary: $out"
    grep -q "listed/shut$" <<<"$out" || fail "unsearchable folder's path: $out"
    # Listed, marked unreadable (256), with no size or date of its own.
    [[ $(row 3 inside.txt) == "None undated 256" ]] || fail "the unreachable file: $(row 3 inside.txt)"
    [[ $(row 3 open.txt) == "3 dated 0" ]] || fail "the readable file: $(row 3 open.txt)"

    # A deep root below a folder that can't be searched is there, just
    # unreachable.
    chmod 600 "$tree/$name"
    err=$("${run[@]}" scan --library "$library" "$deep" 2>&1 >/dev/null) &&
        fail "a scan of an unreachable deep root succeeded"
    chmod 755 "$tree/$name"
    grep -q "can't be reached: Permission denied" <<<"$err" || fail "unreachable deep root: $err"
fi

# A chain deeper than the path bound (1,024 folders): the scan lists the
# folder at the bound, not what is inside it, counts it as unreadable with
# its reason and goes on with the rest.
bounded=$work/bounded
mkdir -p "$bounded/chain/$(printf 'd/%.0s' {1..1100})"
printf 'x\n' >"$bounded/after.txt"
out=$("$kelvane" scan --library "$library" --show-unreadable "$bounded" 2>&1) ||
    fail "a scan of a chain beyond the bound failed: $out"
grep -qx "1 folder couldn't be read." <<<"$out" || fail "bound summary: $out"
grep -q $'/d\ttoo deeply nested$' <<<"$out" || fail "bound reason: $out"
bounded_list=$(python3 - "$library" "$bounded" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
lst = c.execute("SELECT max(id) FROM list").fetchone()[0]
longest = c.execute("SELECT max(length(CAST(path AS BLOB)) - length(replace(CAST(path AS BLOB), "
                    "'/', ''))) FROM folder WHERE list_id = ?", (lst,)).fetchone()[0]
after = c.execute("SELECT count(*) FROM file WHERE id >> 32 = ? AND c_name = 'after.txt'",
                  (lst,)).fetchone()[0]
print("ok" if longest == 1024 and after == 1 else (longest, after))
PY
)
[[ $bounded_list == ok ]] || fail "the bounded list (deepest folder's slashes, after.txt): $bounded_list"

if [[ $failures == 0 ]]; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
    exit 1
fi
