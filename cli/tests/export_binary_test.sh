#!/usr/bin/env bash
# kelvane export --format pdf and --format xlsx through the binary: A4
# landscape pages (1 for 0 and 30 rows, 31 for 1,000), the list's name as
# the title on the first page only, headers on every page; a workbook per
# kind with a summary, frozen header, autofilter and file links; preview
# files written only inside "img" whatever the prefix.
#
#   bash cli/tests/export_binary_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelbinexporttest-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
py=/usr/bin/python3
[[ -x $py ]] || py=python3

# A small PNG without any imaging package.
png() {
    $py - "$1" <<'PY'
import struct, sys, zlib
w, h = 40, 20
raw = b"".join(b"\x00" + b"\xff\x00\x00" * w for _ in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(data)
PY
}

library=$work/Library.sqlite
scan() {  # scan FOLDER: prints the new list's number
    "$kelvane" scan --library "$library" "$1" >/dev/null 2>&1 || fail "scan $1"
    "$kelvane" lists --library "$library" --json | $py -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])'
}

if command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null; then
    for n in 0 30 1000; do
        folder=$work/pdf$n
        mkdir -p "$folder"
        for ((i = 0; i < n; i++)); do : >"$folder/f$i.txt"; done
        list=$(scan "$folder")
        "$kelvane" export --library "$library" "$list" --output "$work/out$n.pdf" >/dev/null 2>&1 ||
            fail "pdf export of $n"
        info=$(pdfinfo "$work/out$n.pdf")
        [[ $info == *"Page size:       841.89 x 595.28 pts (A4)"* ]] || fail "page size: $info"
        pages=$(awk '/^Pages:/ {print $2}' <<<"$info")
        expected=1
        ((n > 30)) && expected=$((1 + (n - 30 + 32) / 33))
        [[ $pages == "$expected" ]] || fail "$n rows: $pages pages, not $expected"
        text=$(pdftotext -layout "$work/out$n.pdf" -)
        [[ $(grep -cx "pdf$n" <<<"$text") == 1 ]] || fail "title of $n"
        [[ $(grep -c "$n items" <<<"$text") == 1 ]] || fail "count of $n"
        [[ $(grep -c "File Name" <<<"$text") == "$expected" ]] || fail "headers of $n"
    done
else
    echo "skipped: poppler-utils is not installed" >&2
fi

tree=$work/books
mkdir -p "$tree/sub folder"
png "$tree/beach.png"
png "$tree/sub folder/100% #1.png"
printf 'text' >"$tree/notes.txt"
list=$(scan "$tree")
out=$work/xlsx
mkdir -p "$out"
"$kelvane" export --library "$library" "$list" --output "$out/book.xlsx" --sheet-per-kind \
    --summary-sheet --thumbnails --thumbnails-to-folder --thumbnail-prefix ../x/ >/dev/null \
    2>"$work/err" || fail "xlsx export: $(cat "$work/err")"
[[ -z $(ls -A "$work" | grep -v -e Library -e '^pdf' -e '^out' -e books -e xlsx -e err -e config) ]] ||
    fail "files outside: $(ls -A "$work")"
[[ $(find "$out" -type f | wc -l) == 3 ]] || fail "preview files: $(find "$out")"
[[ -z $(find "$out/img" -name '*/*' -o -type l) ]] || fail "img holds links"
if $py -c 'import openpyxl' 2>/dev/null; then
    $py - "$out/book.xlsx" "$tree" <<'PY' || fail "workbook contents"
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
assert wb.sheetnames == ["Images", "Text", "Summary"], wb.sheetnames
ws = wb["Images"]
assert ws.freeze_panes == "A2" and ws.auto_filter.ref.startswith("A1:"), ws.auto_filter.ref
assert ws["A1"].value == "Preview Name", ws["A1"].value
names = sorted(ws["A%d" % r].value for r in (2, 3))
assert names == [".._x_00000001_100% #1.jpg", ".._x_00000002_beach.jpg"] or \
    names == [".._x_00000001_beach.jpg", ".._x_00000002_100% #1.jpg"], names
links = sorted(ws["B%d" % r].hyperlink.target for r in (2, 3))
assert "file://" + sys.argv[2].replace(" ", "%20") + "/sub%20folder/100%25%20%231.png" in links, links
PY
else
    echo "skipped: python3-openpyxl is not installed" >&2
fi

if ((failures)); then
    echo "$failures failed" >&2
    exit 1
fi
echo "binary export: all passed"
