#!/usr/bin/env bash
# kelprobe export-render and export-text: byte-count texts follow only the
# given locale (never the process locale); the column headers and cells of
# the options; a scanned fixture with awkward names in every text format
# reads back through Python's csv and json modules.
#
#   bash tools/kelprobe/tests/export_probes_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$(realpath "$1")
kelprobe=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelexportprobe-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for lang in C de_DE.UTF-8; do
    got=$(LANG=$lang LC_ALL=$lang "$kelprobe" export-render --bytes 1234567 --unit kb --locale de_DE)
    [[ $got == "1.235 KB" ]] || fail "de_DE under $lang: $got"
    got=$(LANG=$lang LC_ALL=$lang "$kelprobe" export-render --bytes 1234567 --unit kb --locale en_US)
    [[ $got == "1,235 KB" ]] || fail "en_US under $lang: $got"
done
got=$("$kelprobe" export-render --bytes -9223372036854775808 --locale en_US)
[[ $got == "-9.22 EB" ]] || fail "most negative: $got"

cat >"$work/options.json" <<'JSON'
{"columns": ["name", "cameraMake", "size", "parentFolder", "fNumber"],
 "legacySkipUntitledColumns": true, "locale": "en_US", "extraColumns": ["Change"]}
JSON
cat >"$work/records.json" <<'JSON'
[{"url": "/a/b", "values": {"size": {"int": {"_0": 1234567}}, "name": {"text": {"_0": "b"}}}},
 {"url": "/a/c", "values": {}}]
JSON
"$kelprobe" export-render "$work/options.json" "$work/records.json" >"$work/render.json"
python3 - "$work/render.json" <<'PY' || fail "export-render: $(cat "$work/render.json")"
import json, sys
out = json.load(open(sys.argv[1]))
assert out["exportHeaders"] == ["Change", "File Name", "Size", "Parent Folder"], out
assert out["spreadsheetHeaders"] == ["Change", "File Name", "Camera Make", "Size",
                                     "Parent Folder", "FNumber"], out
assert out["rows"] == [["", "b", "1.2 MB", ""], ["", "", "Zero KB", ""]], out
PY

tree=$work/tree
mkdir -p "$tree"
printf 1 >"$tree/a,b\"c.txt"
printf 2 >"$tree/$(printf 'x\r\ny\tz\xe2\x80\xa8.txt')"
printf 3 >"$tree/$(printf 'caf\xe9.txt')"
"$kelvane" scan --library "$work/L.sqlite" "$tree" >/dev/null 2>&1 || fail "scan"
for format in csv tsv json markdown; do
    for legacy in "" --legacy; do
        "$kelprobe" export-text "$work/L.sqlite" 1 --format $format $legacy \
            --columns name,path,size >"$work/out" || fail "export-text $format $legacy"
        python3 - "$work/out" $format "$legacy" <<'PY' || fail "read back $format $legacy"
import csv, json, sys
path, kind, legacy = sys.argv[1], sys.argv[2], sys.argv[3]
expected = sorted(["a,b\"c.txt", "x\r\ny\tz\u2028.txt", "caf\ufffd.txt"])
text = open(path, encoding="utf-8", newline="").read()
if kind in ("csv", "tsv"):
    rows = list(csv.reader(text.splitlines(keepends=True), delimiter="," if kind == "csv" else "\t"))
    got = sorted(r[0] for r in rows[1:])
elif kind == "json":
    got = sorted(r["File Name"] for r in json.loads(text))
else:
    lines = text.rstrip("\n").split("\n")
    assert len(lines) == 5, lines
    got = None
if got is not None:
    assert got == expected, got
PY
    done
done

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "export probes: all checks passed"
