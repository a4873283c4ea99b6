#!/usr/bin/env bash
# What a scan stores, byte for byte: a fixture tree with fixed names,
# contents, modes and times scans (with the default profile and with the
# "Documents" preset) into a new library, and every table's every row and
# column equals the recorded dump in data/scan_rows_guard.txt. Values that
# differ between runs by nature (the fixture's folder, creation times of the
# files, the library and its lists, the folder's file number) are masked.
# A change meant to make scanning faster must leave this dump unchanged.
# What the store keeps beside those tables for its own speed (and the
# migrations that added it) is compared apart, with
# data/scan_rows_guard_added.txt.
#
#   bash cli/tests/scan_rows_guard_test.sh PATH/TO/kelvane [KELPROBE]
#   KEL_RECORD_GUARD=1 bash ... records the dump instead of comparing.
set -euo pipefail
kelvane=$1
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/data/scan_rows_guard.txt
expected_added=$here/data/scan_rows_guard_added.txt
work=$(mktemp -d "${TMPDIR:-/tmp}/kelguardtest-XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/Kelvane"
# Name keys follow the user's locale ("en_US" sorts otherwise than the root
# collation the dump holds): the caller's LANG must not change the rows.
export LC_ALL=C

tree=$work/tree
mkdir -p "$tree/docs/deep" "$tree/empty" "$tree/Pics/nested"
printf 'hello\n' >"$tree/readme.txt"
head -c 1500 /dev/zero >"$tree/docs/a.md"
head -c 70000 /dev/zero >"$tree/docs/deep/b.bin"
: >"$tree/docs/deep/empty.dat"
printf 'x' >"$tree/Pics/Zeta é.txt"
printf 'y' >"$tree/Pics/file10.txt"
printf 'zz' >"$tree/Pics/File2.txt"
printf '%%PDF-1.4\n' >"$tree/docs/x.pdf"
printf 'hidden' >"$tree/.hidden"
printf 'n' >"$tree/Pics/nested/n.csv"
ln -s readme.txt "$tree/link.txt"
chmod -R u=rwX,go=rX "$tree"
find "$tree" -exec touch -h -d '2020-01-02 03:04:05 UTC' {} +

library=$work/Library.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1
echo '{"LastScanProfile": "A7B00000-0000-4000-8000-000000000005"}' \
    >"$XDG_CONFIG_HOME/Kelvane/preferences.json"
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1

python3 - "$library" "$tree" "$work/added.txt" >"$work/dump.txt" <<'PY'
import sqlite3, sys
library, prefix, added_path = sys.argv[1], sys.argv[2], sys.argv[3]
masked = {"created", "finished", "c_dateCreated", "file_id", "inode"}
# Kept beside the specified tables, and the migrations that made them.
added_tables = {"folder_extreme", "list_name_chunk", "list_view_order", "list_view_removed",
                "list_attr_chunk"}
added_migrations = {"folder-extremes", "list-names", "folder-row-index", "list-view-orders",
                    "list-attributes", "name-indexes-dropped"}
c = sqlite3.connect(library)
lines = []
added = []
# The full-text index's segments are laid out by how the rows were
# committed, which a loaded machine changes; its terms are compared instead.
segments = {"file_fts_data", "file_fts_idx"}
tables = [r[0] for r in c.execute(
    "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")
    if r[0] not in segments]
c.execute("CREATE VIRTUAL TABLE temp.fts_terms USING fts5vocab(main, file_fts, 'instance')")
for table in tables + ["fts_terms"]:
    columns = [d[0] for d in c.execute(f'SELECT * FROM "{table}" LIMIT 0').description]
    header = f"table {table}: {' '.join(columns)}"
    target = added if table in added_tables else lines
    target.append(header)
    order = ", ".join(str(i + 1) for i in range(len(columns)))
    rows = []
    for row in c.execute(f'SELECT * FROM "{table}" ORDER BY {order}'):
        if table == "kel_migration" and row[0] in added_migrations:
            added.append(f"{header} identifier=str:{row[0]!r}")
            continue
        cells = []
        for column, value in zip(columns, row):
            stamp = table == "meta" and column == "value" and row[0] == "created"
            if (column in masked or stamp) and value is not None:
                text = "<masked>"
            elif isinstance(value, bytes):
                text = "x" + value.hex()
            else:
                text = type(value).__name__ + ":" + repr(value)
            cells.append(f"{column}={text}")
        rows.append(" ".join(cells))
    target.extend(rows)
def masked_root(lines):
    text = "\n".join(lines) + "\n"
    return text.replace(prefix.encode().hex(), "<ROOT-BYTES>").replace(prefix, "<ROOT>")
sys.stdout.write(masked_root(lines))
with open(added_path, "w") as out:
    out.write(masked_root(added))
PY

if [[ ${KEL_RECORD_GUARD:-} == 1 ]]; then
    cp "$work/dump.txt" "$expected"
    cp "$work/added.txt" "$expected_added"
    echo "recorded $expected and $expected_added"
    exit 0
fi
if ! diff -u "$expected" "$work/dump.txt" >"$work/diff.txt"; then
    head -c 6000 "$work/diff.txt" >&2
    echo "FAIL: the stored rows differ from the recorded dump" >&2
    exit 1
fi
if ! diff -u "$expected_added" "$work/added.txt" >"$work/diff.txt"; then
    head -c 6000 "$work/diff.txt" >&2
    echo "FAIL: what the store keeps beside its tables differs from the recorded dump" >&2
    exit 1
fi
echo "scan rows guard: OK"
