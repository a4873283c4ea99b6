#!/usr/bin/env bash
# The changes between scans and a file's versions through the binaries:
#   - a folder scanned three times (a.txt; renamed to b.txt; b.txt edited):
#     `history --versions b.txt` follows the file by identity where the
#     volume has a UUID (no change, moved, modified) and by path otherwise
#     (no row, added, modified);
#   - a file missing from a scan because its folder was unreadable there is
#     unknown in that scan, not removed;
#   - a name holding a Latin-1 byte has its versions found;
#   - `compare --changes` with its filters prints one labelled line per
#     change, `--json` adds the entries;
#   - `compare --export` writes the record columns and "Change", "Previous
#     Path" and "Size Change", read back by Python's csv module.
#
#   bash cli/tests/changes_command_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelchangestest-XXXXXX")
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
lib=(--library "$work/Library.sqlite")
k() { "$kelvane" "$@" "${lib[@]}"; }
export LC_ALL=C

# The newest list's number.
newest() { k lists --json | python3 -c 'import json,sys; print(max(l["id"] for l in json.load(sys.stdin)))'; }
scan() { k scan "$@" >/dev/null 2>&1 || fail "scan $*"; newest; }
# Without the permission override, so that chmod 000 holds for root too.
scan_restricted() {
    if [[ $(id -u) == 0 ]]; then
        setpriv --bounding-set -dac_override,-dac_read_search -- \
            "$kelvane" scan "${lib[@]}" "$@" >/dev/null 2>&1 || fail "restricted scan $*"
        newest
    else
        scan "$@"
    fi
}
check() {  # check NAME PYTHON-ASSERTIONS JSON; the JSON is `d`
    python3 - "$3" <<PY || fail "$1"
import json, sys
d = json.loads(sys.argv[1])
$2
PY
}

dir=$work/Docs
mkdir -p "$dir/sub"
printf 'hello\n' >"$dir/a.txt"
printf 'keep\n' >"$dir/sub/c.txt"
printf 'latin\n' >"$dir/caf"$'\xe9'".txt"
first=$(scan "$dir")
mv "$dir/a.txt" "$dir/b.txt"
chmod 000 "$dir/sub"
second=$(scan_restricted "$dir")
chmod 755 "$dir/sub"
printf 'hello again, longer\n' >>"$dir/b.txt"
printf 'latin, edited\n' >>"$dir/caf"$'\xe9'".txt"
third=$(scan "$dir")
[[ $(k history --json | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))') == 1 ]] ||
    fail "the three scans belong to one tracked folder"
uuid=$(k history "$dir" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["volumeUUID"] or "")')

# ---- Versions ----
versions=$(k history "$dir" --versions b.txt --json) || fail "versions of b.txt"
if [[ -n $uuid ]]; then
    check "identity route" '
assert [v["change"] for v in d] == [None, "moved", "modified"], d
assert [v["path"] for v in d] == ["a.txt", "b.txt", "b.txt"], d
assert d[0]["size"] == 6 and d[2]["size"] == 26, d
' "$versions"
else
    echo "note: the temporary folder's volume has no UUID; checking the path route" >&2
    check "path route" '
assert [v["change"] for v in d] == [None, "added", "modified"], d
assert d[0]["row"] is None and d[0]["path"] is None, d
' "$versions"
fi
# The same by absolute path, as text.
text=$(k history "$dir" --versions "$dir/b.txt") || fail "versions by absolute path"
[[ $(grep -c 'b\.txt' <<<"$text") == 2 ]] || fail "text versions: $text"
grep -Eq ' Modified +[0-9]+ bytes +b\.txt$' <<<"$text" || fail "modified line: $text"

unknown=$(k history "$dir" --versions sub/c.txt --json) || fail "versions of sub/c.txt"
check "unreadable folder gives unknown" '
assert [v["change"] for v in d][:2] == [None, "unknown"], d
assert d[1]["row"] is None and d[2]["row"] is not None, d
' "$unknown"

latin=$(k history "$dir" --versions "caf"$'\xe9'".txt" --json) || fail "versions of a Latin-1 name"
check "Latin-1 name" '
assert all(v["row"] is not None for v in d), d
assert [v["change"] for v in d] == [None, "unchanged", "modified"], d
' "$latin"

status=0
k history "$dir" --versions missing.txt >/dev/null 2>"$work/err.txt" || status=$?
[[ $status == 1 ]] || fail "a path no scan lists: exit $status"
grep -q 'No scan of' "$work/err.txt" || fail "a path no scan lists: $(cat "$work/err.txt")"
[[ $(k history "$dir" --versions ./sub/../b.txt --json) == "$versions" ]] ||
    fail "a relative path with . and .."
for outside in /elsewhere/x ../x "$dir"; do
    status=0
    k history "$dir" --versions "$outside" >/dev/null 2>&1 || status=$?
    [[ $status == 2 ]] || fail "a path outside the folder ($outside): exit $status"
done

# ---- Changes between the first and the third scan ----
lines=$(k compare "$first" "$third" --changes) || fail "compare --changes"
grep -q $'^Modified, content changed\tcaf\xef\xbf\xbd\.txt$' <<<"$lines" || fail "modified Latin-1 name: $lines"
if [[ -n $uuid ]]; then
    grep -q $'^Renamed from a\.txt\tb\.txt$' <<<"$lines" || fail "rename line: $lines"
else
    grep -q $'^Added\tb\.txt$' <<<"$lines" || fail "added line: $lines"
fi
only=$(k compare "$first" "$third" --changes --type modified --search CAF)
[[ $(wc -l <<<"$only") == 1 ]] || fail "type and search filters: $only"
[[ -z $(k compare "$first" "$third" --changes --in sub) ]] || fail "nothing changed in sub"
[[ -z $(k compare "$first" "$third" --changes --kind image) ]] || fail "no image changed"
[[ $(k compare "$first" "$third" --changes --in "$dir/") == "$lines" ]] ||
    fail "the scanned folder by its absolute path is no limit"
status=0
k compare "$first" "$third" --changes --in /elsewhere >/dev/null 2>&1 || status=$?
[[ $status == 1 ]] || fail "a folder outside the compared one: exit $status"
entries=$(k compare "$first" "$third" --changes --type modified --json)
check "entries in JSON" '
assert "summary" in d and len(d["entries"]) == 1, d
assert d["entries"][0]["change"] == "modified", d
' "$entries"
status=0
k compare "$first" "$third" --type added >/dev/null 2>&1 || status=$?
[[ $status == 2 ]] || fail "filters without --changes: exit $status"

# ---- Export ----
k compare "$first" "$third" --export "$work/changes.csv" --format csv >/dev/null ||
    fail "compare --export"
python3 - "$work/changes.csv" "$uuid" <<'PY' || fail "exported changes"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
header = list(rows[0].keys())
for column in ("Change", "Previous Path", "Size Change", "Name", "Size"):
    assert any(h == column or h.endswith(column) for h in header), header
by_name = {r.get("File Name", r.get("Name")): r for r in rows}
assert by_name["caf\ufffd.txt"]["Change"] in ("Modified", "Modified (content)"), rows
assert by_name["caf\ufffd.txt"]["Size Change"] == "+14", rows
b = by_name["b.txt"]
if sys.argv[2]:
    assert b["Change"] == "Renamed" and b["Previous Path"] == "a.txt", b
    assert b["Size Change"] == "+20", b
else:
    assert b["Change"] == "Added" and b["Size Change"] == "+26", b
    assert by_name["a.txt"]["Change"] == "Removed" and by_name["a.txt"]["Size Change"] == "-6"
PY

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "changes command tests passed"
