#!/usr/bin/env bash
# kelvane export through the binary, over a scanned fixture whose names hold
# a comma, a double quote, a newline, CR LF, a tab, U+2028, an apostrophe
# with a space, a bar and a backslash, a backslash before a bar, markup, and
# a Latin-1 byte: Python's csv and
# json modules read every form back to the names (the Latin-1 byte as
# U+FFFD); cmark-gfm renders the Markdown with equal cells in every row;
# tidy finds no error in the HTML; the format comes from --format or the
# extension; a folder that can't be written fails before writing and names
# the target; a failed export leaves the previous file and no temporary file.
#
#   bash cli/tests/export_command_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelexporttest-XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

tree=$work/tree
mkdir -p "$tree/sub"
cd "$tree"
printf 1 >'a,comma.txt'
printf 2 >'quo"te.txt'
printf 3 >"$(printf 'new\nline.txt')"
printf 4 >"$(printf 'cr\r\nlf.txt')"
printf 5 >"$(printf 'tab\there.txt')"
printf 6 >"$(printf 'ls\xe2\x80\xa8sep.txt')"
printf 7 >"$(printf 'caf\xe9.txt')"
printf 8 >"Tom's file.txt"
printf 9 >'pipe|back\slash.txt'
printf 10 >sub/inner.txt
printf 11 >'bs\|bar <b>x.txt'
cd "$work"
library=$work/Library.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"
list=1
count=11

# The names as Python sees them, the Latin-1 byte replaced.
names=$(python3 - "$tree" <<'PY'
import os, sys, json
root = sys.argv[1].encode()
names = []
for folder, _, files in os.walk(root):
    for f in files:
        names.append(f.decode("utf-8", "replace"))
print(json.dumps(sorted(names)))
PY
)

for delimiter in csv tsv; do
    "$kelvane" export $list --library "$library" --output - --format $delimiter \
        --columns name,size,path 2>/dev/null >"$work/out.$delimiter" || fail "export $delimiter"
    python3 - "$work/out.$delimiter" "$delimiter" "$names" <<'PY' || fail "$delimiter read back"
import csv, json, sys
path, kind, names = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
with open(path, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, delimiter="," if kind == "csv" else "\t"))
assert rows[0] == ["File Name", "Size", "Path"], rows[0]
assert sorted(r[0] for r in rows[1:]) == names, rows
assert all(r[2].endswith("/" + r[0]) for r in rows[1:]), rows
PY
done

for form in modern legacy; do
    flag=(); [[ $form == legacy ]] && flag=(--legacy)
    "$kelvane" export $list --library "$library" --output "$work/out-$form.json" \
        --columns name,size,path "${flag[@]}" >/dev/null || fail "export json $form"
    python3 - "$work/out-$form.json" "$names" "$form" <<'PY' || fail "json $form read back"
import json, sys
rows = json.load(open(sys.argv[1], encoding="utf-8"))
names = json.loads(sys.argv[2])
assert sorted(r["File Name"] for r in rows) == names, rows
assert all(r["Path"].endswith("/" + r["File Name"]) for r in rows), rows
assert all(isinstance(r["Size"], int) for r in rows), rows
PY
done
grep -q '\\/' "$work/out-legacy.json" || fail "legacy JSON escapes slashes"
grep -q '" : ' "$work/out-modern.json" || fail "modern JSON separator"

# Markdown: --format md and the .md extension agree; every row has the same cells.
"$kelvane" export $list --library "$library" --output - --format md 2>/dev/null >"$work/a.md" ||
    fail "export md"
"$kelvane" export $list --library "$library" --output "$work/list.md" >/dev/null || fail "list.md"
cmp -s "$work/a.md" "$work/list.md" || fail "--format md and list.md differ"
if command -v cmark-gfm >/dev/null; then
    cmark-gfm -e table "$work/list.md" | python3 -c '
import re, sys
html = sys.stdin.read()
rows = re.findall(r"<tr>(.*?)</tr>", html, re.S)
cells = {len(re.findall(r"<t[hd][ >]", r)) for r in rows}
assert len(rows) == 12 and cells == {5}, (len(rows), cells)
' || fail "cmark-gfm table cells"
else
    echo "cmark-gfm not installed; Markdown table check skipped" >&2
fi

# HTML: valid, escaped, linked.
"$kelvane" export $list --library "$library" --output "$work/list.html" --title "" >/dev/null ||
    fail "export html"
if command -v tidy >/dev/null; then
    tidy -q -errors "$work/list.html" >/dev/null 2>&1 || fail "tidy reports errors"
else
    echo "tidy not installed; HTML check skipped" >&2
fi
grep -q 'Tom&#39;s file.txt' "$work/list.html" || fail "apostrophe escaped"
grep -q 'Tom%27s%20file.txt' "$work/list.html" || fail "space in link"
grep -q 'caf%E9.txt' "$work/list.html" || fail "Latin-1 byte in link"
grep -q "<h1>Kelvane</h1>" "$work/list.html" || fail "empty title"
grep -q ">$count items<" "$work/list.html" || fail "item count"

# The page's script, run by node over a stand-in of the table when node is
# there: modern sorting puts x2 before x10 and flips on a second click,
# legacy sorting reads leading numbers and compares texts plainly, and the
# filter box hides rows.
"$kelvane" export $list --library "$library" --output "$work/legacy.html" --legacy >/dev/null ||
    fail "export legacy html"
if command -v node >/dev/null; then
    cat >"$work/page.js" <<'JS'
const fs = require("fs");
const assert = require("assert");
function load(file) {
    const html = fs.readFileSync(file, "utf8");
    const script = html.split("<script>\n")[1].split("</script>")[0];
    const cell = (text, v) => ({
        textContent: text, attrs: v === undefined ? {} : { "data-v": v },
        hasAttribute(n) { return n in this.attrs; },
        getAttribute(n) { return n in this.attrs ? this.attrs[n] : null; } });
    const body = { rows: [], appendChild(r) {
        const i = this.rows.indexOf(r); if (i >= 0) this.rows.splice(i, 1); this.rows.push(r); } };
    const table = { tBodies: [body], attrs: {},
        getAttribute(n) { return n in this.attrs ? this.attrs[n] : null; },
        setAttribute(n, v) { this.attrs[n] = String(v); } };
    const box = { value: "" };
    const page = { document: { getElementById: id => (id === "t" ? table : box) } };
    const run = new Function("document", script + "; return { sortTable, filterRows };");
    const f = run(page.document);
    const add = (name, size, v) => body.rows.push({ cells: [cell(name), cell(size, v)],
        style: { display: "" }, get textContent() { return this.cells.map(c => c.textContent).join(""); } });
    add("x10", "12 MB", "12000000"); add("x2", "3 MB", "3000000"); add("x1", "200 KB", "");
    return { f, body, box, names: () => body.rows.map(r => r.cells[0].textContent) };
}
const modern = load(process.argv[2]);
modern.f.sortTable(0);
assert.deepStrictEqual(modern.names(), ["x1", "x2", "x10"]);
modern.f.sortTable(0);
assert.deepStrictEqual(modern.names(), ["x10", "x2", "x1"]);
modern.f.sortTable(1);
assert.deepStrictEqual(modern.names(), ["x1", "x2", "x10"]);
modern.box.value = "X2";
modern.f.filterRows();
assert.deepStrictEqual(modern.body.rows.map(r => r.style.display), ["none", "", "none"]);
const legacy = load(process.argv[3]);
legacy.f.sortTable(0);
assert.deepStrictEqual(legacy.names(), ["x1", "x10", "x2"]);
legacy.f.sortTable(1);
// An empty data-v gives way to the text, whose leading number is 200.
assert.deepStrictEqual(legacy.names(), ["x1", "x2", "x10"]);
JS
    node "$work/page.js" "$work/list.html" "$work/legacy.html" || fail "page script"
else
    echo "node not installed; page script check skipped" >&2
fi

# The summary and the format from the extension.
summary=$("$kelvane" export $list --library "$library" --output "$work/list.tsv")
[[ $summary == "Exported $count rows to $work/list.tsv." ]] || fail "summary: $summary"
[[ $(head -1 "$work/list.tsv") == $'File Name\tDate Modified\tKind\tSize\tPath' ]] ||
    fail "default columns: $(head -1 "$work/list.tsv")"

# Usage errors.
set +e
"$kelvane" export $list --library "$library" --output "$work/list.txt" >/dev/null 2>&1
[[ $? == 2 ]] || fail "unknown extension is a usage error"
"$kelvane" export $list --library "$library" --output - 2>/dev/null | head -1 | grep -q "^File Name," ||
    fail "standard output without a format is CSV"
"$kelvane" export $list --library "$library" --output - --format xlsx 2>/dev/null | head -c 2 |
    grep -q "^PK" || fail "a spreadsheet down a pipe"
"$kelvane" export 99 --library "$library" --output "$work/x.csv" >/dev/null 2>&1
[[ $? == 1 ]] || fail "missing list"
set -e

# A folder that can't be written: the error names the target and nothing is written.
locked=$work/locked
mkdir "$locked"
printf previous >"$locked/list.csv"
chmod 555 "$locked"
if setpriv --bounding-set -dac_override,-dac_read_search true 2>/dev/null; then
    set +e
    message=$(setpriv --bounding-set -dac_override,-dac_read_search \
        "$kelvane" export $list --library "$library" --output "$locked/list.csv" 2>&1)
    status=$?
    set -e
    [[ $status == 1 ]] || fail "locked folder exit $status"
    [[ $message == *"$locked/list.csv"* ]] || fail "error names the target: $message"
    [[ $(cat "$locked/list.csv") == previous ]] || fail "target changed"
    [[ $(ls -A "$locked") == list.csv ]] || fail "temporary file left: $(ls -A "$locked")"
else
    echo "setpriv can't drop capabilities here; locked-folder check skipped" >&2
fi
chmod 755 "$locked"

# An export that fails (a link where the preview folder goes) leaves the
# previous file alone and writes nothing through the link.
printf previous >"$work/keep.xlsx"
mkdir -p "$work/elsewhere"
ln -s "$work/elsewhere" "$work/img"
set +e
"$kelvane" export $list --library "$library" --output "$work/keep.xlsx" --thumbnails \
    --thumbnails-to-folder >/dev/null 2>&1
status=$?
set -e
[[ $status == 1 ]] || fail "export through a linked img folder: exit $status"
[[ $(cat "$work/keep.xlsx") == previous ]] || fail "previous workbook replaced"
[[ -z $(ls -A "$work/elsewhere") ]] || fail "wrote through the img link"
[[ -z $(find "$work" -maxdepth 1 -name '.keep.xlsx*') ]] || fail "temporary file left"
rm "$work/img"
[[ -z $(ls -A "$work" | grep '\.partial$') ]] || fail "temporary file left in $work"

# Ctrl-C while the export waits on a slow reader: exit 130. A list large
# enough to fill the output buffer and the pipe.
big=$work/big
mkdir "$big"
python3 -c '
import os, sys
for i in range(15000):
    open(os.path.join(sys.argv[1], "file-with-a-longer-name-%05d.txt" % i), "w").close()
' "$big"
"$kelvane" scan --library "$library" "$big" >/dev/null 2>&1 || fail "scan big"
mkfifo "$work/pipe"
"$kelvane" export 2 --library "$library" --output - --format csv >"$work/pipe" 2>/dev/null &
pid=$!
exec 3<"$work/pipe"
# The first line read means the export is at work, its handler installed.
read -r -u 3 _ || fail "the export wrote nothing"
kill -INT $pid
cat <&3 >/dev/null
exec 3<&-
set +e
wait $pid
status=$?
set -e
[[ $status == 130 ]] || fail "Ctrl-C exit status $status"

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "export command: all checks passed"
