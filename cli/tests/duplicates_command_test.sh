#!/usr/bin/env bash
# kelvane duplicates through the binary: on a fixture with identical files
# below and above the size that is hashed whole, look-alikes that differ
# only in the middle or only in the tail, empty files, hard links (one file
# under two names frees nothing and makes no set) and names
# with a space, a newline and a byte that is not UTF-8, the sets equal
# jdupes' (when jdupes is installed); the text output starts with the
# summary sentence; Ctrl-C during the whole-content pass exits 130 with
# nothing on standard output.
#
#   bash cli/tests/duplicates_command_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/keldups-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
. "$(dirname "$0")/wait_until_open.sh"

tree=$work/tree
mkdir -p "$tree/a/deep" "$tree/b" "$tree/c"
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1].encode()
def put(rel, data):
    with open(os.path.join(root, rel), "wb") as f:
        f.write(data)
small = bytes(i * 7 % 251 for i in range(5000))
big = bytes(i * 13 % 241 for i in range(300000))
middle = bytearray(big); middle[150000] ^= 1
tail = bytearray(big); tail[-1] ^= 1
put(b"a/small.txt", small)
put(b"b/small copy.txt", small)
put(b"c/new\nline.txt", small)
put(b"a/deep/caf\xe9.bin", big)
put(b"b/big.bin", big)
put(b"c/middle.bin", bytes(middle))
put(b"c/tail.bin", bytes(tail))
put(b"a/twice-chunk.bin", big[:131072])
put(b"b/twice-chunk.bin", big[:131072])
put(b"a/empty1", b"")
put(b"b/empty2", b"")
put(b"a/unique.txt", b"only one of these")
put(b"b/same-size.txt", b"only two of these")
PY
# Two names of one file are no duplicates of each other; a second name of
# one copy stays in its set but frees nothing.
ln "$tree/a/unique.txt" "$tree/c/hard link.txt"
ln "$tree/b/big.bin" "$tree/c/big link.bin"
library=$work/Library.sqlite

"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"
list=$("$kelvane" lists --library "$library" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')

"$kelvane" duplicates "$list" --library "$library" --json >"$work/report.json" 2>/dev/null ||
    fail "duplicates --json"
python3 - "$work/report.json" <<'PY' || fail "report shape"
import json, os, sys
report = json.load(open(sys.argv[1]))
assert list(report) == ["groupCount", "duplicateFiles", "wastedBytes", "groups", "stats"], report
assert report["groupCount"] == 3, report
sizes = sorted(g["fileSize"] for g in report["groups"])
assert sizes == [5000, 131072, 300000], sizes
assert report["stats"]["unreadable"] == [], report["stats"]
# What could be freed is what removing all but one file of each set frees,
# counted over distinct files (device and inode).
# (A name that is not UTF-8 reads back lossy and can't be looked at; it has
# no other name here.)
def file_of(path):
    if not os.path.exists(path):
        return path
    st = os.stat(path)
    return (st.st_dev, st.st_ino)
freeable = 0
for g in report["groups"]:
    files = {file_of(m["path"]) for m in g["members"]}
    assert g["wastedBytes"] == g["fileSize"] * (len(files) - 1), g
    freeable += g["wastedBytes"]
assert report["wastedBytes"] == freeable == 5000 * 2 + 131072 + 300000, report["wastedBytes"]
assert report["duplicateFiles"] == 7, report["duplicateFiles"]
PY

if command -v jdupes >/dev/null; then
    jdupes -r -H -q -0 "$tree" >"$work/jdupes.out" || fail "jdupes"
    python3 - "$work/report.json" "$work/jdupes.out" <<'PY' || fail "sets differ from jdupes"
import json, os, sys
ours = {frozenset(m["path"] for m in g["members"]) for g in json.load(open(sys.argv[1]))["groups"]}
raw = open(sys.argv[2], "rb").read().rstrip(b"\0")
theirs = [[p for p in block.split(b"\0") if p] for block in raw.split(b"\0\0") if block]
# jdupes -H also sets names of one file together; such a set is one file.
def files(paths):
    return {(os.stat(p).st_dev, os.stat(p).st_ino) for p in paths}
theirs = {frozenset(p.decode("utf-8", "replace") for p in block)
          for block in theirs if len(files(block)) > 1}
assert ours == theirs, (ours, theirs)
PY
else
    echo "jdupes is not installed; comparison skipped" >&2
fi

"$kelvane" duplicates "$list" --library "$library" >"$work/report.txt" 2>/dev/null ||
    fail "duplicates text"
first=$(head -1 "$work/report.txt")
[[ $first == "3 sets of duplicates, 7 files. "*" could be freed." ]] || fail "summary: $first"
grep -qF 'c/big link.bin (a hard link to ' "$work/report.txt" || fail "the hard link is named"
grep -q 'c/new\\nline.txt' "$work/report.txt" || fail "newline in a name is escaped"

# Usage errors exit 2; an unknown list exits 1.
set +e
"$kelvane" duplicates --library "$library" >/dev/null 2>&1; [[ $? == 2 ]] || fail "no LIST"
"$kelvane" duplicates 999 --library "$library" >/dev/null 2>&1; [[ $? == 1 ]] || fail "unknown list"
set -e

# Ctrl-C during the whole-content pass: large sparse look-alikes share
# head, tail and size, so all of them are read whole.
slow=$work/slow
mkdir -p "$slow"
for i in 1 2 3 4; do truncate -s 3G "$slow/zeros$i"; done
"$kelvane" scan --library "$library" "$slow" >/dev/null 2>&1 || fail "scan slow"
slowList=$("$kelvane" lists --library "$library" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')
"$kelvane" duplicates "$slowList" --library "$library" --jobs 2 >"$work/cancelled.out" \
    2>"$work/cancelled.err" &
pid=$!
# Reading the 12 GB whole takes several seconds.
wait_until_open "$pid" "$slow/zeros" || fail "the search never read the look-alikes"
kill -INT "$pid" || fail "the search ended before Ctrl-C"
set +e
wait "$pid"
code=$?
set -e
[[ $code == 130 ]] || fail "Ctrl-C exit code $code: $(cat "$work/cancelled.err")"
[[ ! -s $work/cancelled.out ]] || fail "output after Ctrl-C: $(cat "$work/cancelled.out")"

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "duplicates command: all checks passed"
