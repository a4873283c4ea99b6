#!/usr/bin/env bash
# The store's kelprobe commands on a scanned fixture: a view page with its
# totals, the outline tree and top folders with du-style byte totals, a list
# exported as a document and imported again giving the same document (dates
# to the millisecond, as documents hold them), and lists made from rows and
# grown by adding rows.
#
#   bash tools/kelprobe/tests/store_probes_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$1
kelprobe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelprobetest-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# The scan starts from the selected scan preset of the user's preferences:
# keep the user's own out, and pick "Documents" (every kind, no folder rows).
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/Kelvane"
echo '{"LastScanProfile": "A7B00000-0000-4000-8000-000000000005"}' \
    >"$XDG_CONFIG_HOME/Kelvane/preferences.json"

tree=$work/tree
mkdir -p "$tree/docs/deep" "$tree/pictures"
printf 'hello\n' >"$tree/readme.txt"
head -c 1500 /dev/zero >"$tree/docs/a.md"
head -c 70000 /dev/zero >"$tree/docs/deep/b.bin"
head -c 300 /dev/zero >"$tree/pictures/c.txt"
# A date 0.4 ms past a whole second, which a document holds to the millisecond.
touch -d @1700000000.0004 "$tree/readme.txt"
library=$work/Library.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"

bytes=$(find "$tree" -type f -print0 | du -cb --apparent-size --files0-from=- | tail -1 | cut -f1)
docs_bytes=$(find "$tree/docs" -type f -print0 | du -cb --apparent-size --files0-from=- |
    tail -1 | cut -f1)

check() {  # check NAME PYTHON-ASSERTIONS JSON [ARGS...]; the JSON is `d`, ARGS are `a`
    local name=$1 code=$2 json=$3
    shift 3
    python3 - "$json" "$@" <<PY || fail "$name: $json"
import json, sys
d = json.loads(sys.argv[1])
a = sys.argv[2:]
$code
PY
}

view=$("$kelprobe" view "$library" 1 --sort size,desc --totals --page 0 --size 2)
check "view" '
assert d["count"] == 4, d["count"]
assert [r["url"].rsplit("/", 1)[1] for r in d["rows"]] == ["b.bin", "a.md"], d["rows"]
assert d["totals"] == {"count": 4, "folderRows": 0, "bytes": int(a[0])}, d["totals"]' "$view" "$bytes"

# Page numbers near the top of the range give an empty page, not the first.
far=$("$kelprobe" view "$library" 1 --page 4611686018427387904 --size 4)
check "far page" 'assert d["rows"] == [], d["rows"]' "$far"

search=$("$kelprobe" view "$library" 1 --search readme)
check "name search" 'assert [r["url"].rsplit("/", 1)[1] for r in d["rows"]] == ["readme.txt"]' "$search"

tree_json=$("$kelprobe" tree "$library" 1)
check "tree" '
root = d["folders"][0]
assert root["isScanRoot"] and root["aggregates"]["totalBytes"] == int(a[0]), root
assert root["aggregates"]["totalFiles"] == 4, root' "$tree_json" "$bytes"

top=$("$kelprobe" top "$library" 1)
check "top" '
byName = {f["name"]: f for f in d["folders"]}
assert byName["docs"]["aggregates"]["totalBytes"] == int(a[0]), byName["docs"]' "$top" "$docs_bytes"

"$kelprobe" export-doc "$library" 1 >"$work/doc.json" || fail "export-doc"
imported=$("$kelprobe" import "$library" "$work/doc.json")
check "import" 'assert d["rowCount"] == 4 and d["state"] == "finished", d' "$imported"
imported_id=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["id"])' "$imported")
"$kelprobe" export-doc "$library" "$imported_id" >"$work/again.json" || fail "second export-doc"
# Dates are written to the millisecond: a file date a fraction of a
# millisecond past a whole second is written with ".000", and the imported
# list holds the whole second, written without a fraction.
python3 - "$work/doc.json" "$work/again.json" <<'PY' || fail "the imported list's document differs"
import json, re, sys
first, again = (json.load(open(p)) for p in sys.argv[1:])
def to_the_millisecond(value):
    if isinstance(value, str):
        return re.sub(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)\.000Z$", r"\1Z", value)
    if isinstance(value, dict):
        return {k: to_the_millisecond(v) for k, v in value.items()}
    if isinstance(value, list):
        return [to_the_millisecond(v) for v in value]
    return value
for doc in (first, again):
    doc.pop("created", None)
first, again = to_the_millisecond(first), to_the_millisecond(again)
assert first == again, (first, again)
PY

made=$("$kelprobe" make-list "$library" 1 "Picked" 1)
check "make-list" 'assert d["rowCount"] == 1 and d["state"] == "finished" and d["isSaved"], d' "$made"
made_id=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["id"])' "$made")
added=$("$kelprobe" add-rows "$library" 1 "$made_id" 3)
check "add-rows" 'assert d["added"] and d["info"]["rowCount"] == 2, d' "$added"
again=$("$kelprobe" add-rows "$library" 1 "$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["list"])' "$added")" 3)
check "add-rows of a row the list has" 'assert not d["added"] and d["info"]["rowCount"] == 2, d' "$again"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "store probes: ok"
