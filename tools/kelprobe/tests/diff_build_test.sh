#!/usr/bin/env bash
# kelprobe diff-build on a small hand-made comparison: the totals per change
# type, the kinds of modification, the byte sums and every folder's direct
# and total changes equal the ones worked out by hand below.
#
#   bash tools/kelprobe/tests/diff_build_test.sh PATH/TO/kelprobe
set -euo pipefail
kelprobe=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/keldifftest-XXXXXX")
trap 'rm -rf "$work"' EXIT

h() { printf '%064x' "$1"; }
cat >"$work/fixture.json" <<JSON
{"base": [
   {"path": "a/b/x", "size": 100, "sha256": "$(h 1)"},
   {"path": "a/keep", "size": 50, "modified": 10, "sha256": "$(h 2)"},
   {"path": "a/old.txt", "size": 30, "sha256": "$(h 3)"},
   {"path": "top.txt", "size": 20, "modified": 5, "sha256": "$(h 4)"},
   {"path": "gone/y", "size": 40}],
 "target": [
   {"path": "a/keep", "size": 50, "modified": 12, "sha256": "$(h 2)"},
   {"path": "a/new.txt", "size": 30, "sha256": "$(h 3)"},
   {"path": "top.txt", "size": 25, "modified": 5, "sha256": "$(h 5)"},
   {"path": "a/x", "size": 100, "sha256": "$(h 1)"},
   {"path": "fresh/z", "size": 7}],
 "steps": [
   {"pair": [1, 0]}, {"pair": [3, 2]},
   {"move": [2, 1], "match": "content"}, {"move": [0, 3], "match": "identity"},
   {"change": "removed", "base": 4}, {"change": "added", "target": 4}]}
JSON

json=$("$kelprobe" diff-build "$work/fixture.json")
python3 - "$json" <<'PY'
import json, sys
d = json.loads(sys.argv[1])
s = d["summary"]
def totals(count, size, delta): return {"count": count, "bytes": size, "delta": delta}
assert s["totals"] == {
    "added": totals(1, 7, 7), "removed": totals(1, 40, -40),
    "modified": totals(2, 75, 5), "moved": totals(2, 130, 0)}, s["totals"]
assert (s["modifiedContent"], s["modifiedTouched"], s["modifiedUnverified"]) == (1, 1, 0), s
assert (s["baseBytes"], s["targetBytes"]) == (240, 212), s
assert d["changedCount"] == 6, d["changedCount"]
def fc(added=0, removed=0, modified=0, movedIn=0, movedOut=0, renamed=0, unknown=0, bytesDelta=0):
    return dict(added=added, removed=removed, modified=modified, movedIn=movedIn,
                movedOut=movedOut, renamed=renamed, unknown=unknown, bytesDelta=bytesDelta)
expected = {
    "": {"direct": fc(modified=1, bytesDelta=5),
         "total": fc(added=1, removed=1, modified=2, bytesDelta=-28)},
    "a": {"direct": fc(modified=1, renamed=1, movedIn=1, bytesDelta=100),
          "total": fc(modified=1, renamed=1)},
    "a/b": {"direct": fc(movedOut=1, bytesDelta=-100), "total": fc(movedOut=1, bytesDelta=-100)},
    "gone": {"direct": fc(removed=1, bytesDelta=-40), "total": fc(removed=1, bytesDelta=-40)},
    "fresh": {"direct": fc(added=1, bytesDelta=7), "total": fc(added=1, bytesDelta=7)},
}
assert d["folders"] == expected, json.dumps(d["folders"], indent=1)
paths = [(e["path"], e["change"]) for e in d["entries"]]
assert paths == [("a/keep", "modified"), ("a/new.txt", "moved"), ("a/x", "moved"),
                 ("fresh/z", "added"), ("gone/y", "removed"), ("top.txt", "modified")], paths
moved = {e["path"]: e for e in d["entries"] if e["change"] == "moved"}
assert moved["a/new.txt"]["detail"] == 128 | 16 and moved["a/new.txt"]["previousPath"] == "a/old.txt"
assert moved["a/x"]["detail"] == 64 | 32, moved["a/x"]
PY
# A document that is not one fails with status 1.
echo '[1]' >"$work/bad.json"
if "$kelprobe" diff-build "$work/bad.json" >/dev/null 2>&1; then
    echo "FAIL: a bad document was accepted" >&2
    exit 1
fi
echo "diff-build: ok"
