#!/usr/bin/env bash
# kelvane compare on real folders scanned twice:
#   - a folder scanned with checksums, copied with cp -a, changed (one file
#     edited, one touched, one added, one deleted, one mv, one cp+rm, one
#     hard link) and scanned again: without moves the added and removed paths
#     are those of comm over two find listings and the content changes those
#     of diff -rq; with moves the cp+rm is a content match, the hard link
#     shares its identity and the mv is an identity match (a content match
#     when the volume has no UUID, with the noFileIdentity warning);
#   - folders that one scan could not read give unknown rows, not added or
#     removed ones;
#   - two names that differ in one Latin-1 byte are told apart;
#   - the summary sentence, the JSON summary, and the refusals: a plain list
#     has no folder scan before it, a folder with one finished scan (and a
#     cancelled one) has nothing to compare.
#
#   bash cli/tests/compare_command_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$1
kelprobe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelcomparetest-XXXXXX")
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
library=$work/Library.sqlite
export LC_ALL=C

# Scans print "Scanned NAME: …"; the new list is the highest id.
scan() {
    "$kelvane" scan --library "$library" "$@" >/dev/null 2>&1 || fail "scan $*"
    "$kelvane" lists --library "$library" --json |
        python3 -c 'import json,sys; print(max(l["id"] for l in json.load(sys.stdin)))'
}
# The same without the permission override, so that chmod 000 holds for root.
scan_restricted() {
    if [[ $(id -u) == 0 ]]; then
        setpriv --bounding-set -dac_override,-dac_read_search -- \
            "$kelvane" scan --library "$library" "$@" >/dev/null 2>&1 || fail "scan $*"
        "$kelvane" lists --library "$library" --json |
            python3 -c 'import json,sys; print(max(l["id"] for l in json.load(sys.stdin)))'
    else
        scan "$@"
    fi
}
check() {  # check NAME PYTHON-ASSERTIONS JSON [ARGS...]; the JSON is `d`, ARGS are `a`
    local name=$1 code=$2 json=$3
    shift 3
    python3 - "$json" "$@" <<PY || fail "$name"
import json, sys
d = json.loads(sys.argv[1])
a = sys.argv[2:]
$code
PY
}

# ---- One folder, changed between two scans ----
tree=$work/tree
mkdir -p "$tree/sub"
printf 'first version\n' >"$tree/edit.txt"
printf 'touch me\n' >"$tree/touch.txt"
printf 'keep\n' >"$tree/keep.txt"
printf 'delete me, please\n' >"$tree/del.txt"
printf 'moved with mv\n' >"$tree/mvsrc.txt"
head -c 3000 /dev/urandom >"$tree/cpsrc.bin"
printf 'deep\n' >"$tree/sub/deep.txt"
touch -d '2021-05-01 12:00' "$tree"/*.txt "$tree/cpsrc.bin" "$tree/sub/deep.txt"
listA=$(scan --checksums "$tree")
cp -a "$tree" "$work/stateA"

printf 'a new file\n' >"$tree/new.txt"
printf 'second version, longer\n' >>"$tree/edit.txt"
touch -d '2022-02-02 10:00' "$tree/touch.txt"
mv "$tree/mvsrc.txt" "$tree/sub/moved.txt"
cp "$tree/cpsrc.bin" "$tree/sub/copied.bin"
ln "$tree/keep.txt" "$tree/keep-link.txt"
rm "$tree/cpsrc.bin" "$tree/del.txt"
listB=$(scan --checksums "$tree")

(cd "$work/stateA" && find . ! -type d -printf '%P\n' | sort) >"$work/a.txt"
(cd "$tree" && find . ! -type d -printf '%P\n' | sort) >"$work/b.txt"
comm -13 "$work/a.txt" "$work/b.txt" >"$work/added.txt"
comm -23 "$work/a.txt" "$work/b.txt" >"$work/removed.txt"
(diff -rq "$work/stateA" "$tree" || true) | sed -n "s|^Files $work/stateA/\(.*\) and .* differ\$|\1|p" |
    sort >"$work/differ.txt"

plain=$("$kelprobe" diff "$library" "$listA" "$listB" --no-moves)
check "paths without moves" '
added = sorted(e["path"] for e in d["entries"] if e["change"] == "added")
removed = sorted(e["path"] for e in d["entries"] if e["change"] == "removed")
content = sorted(e["path"] for e in d["entries"] if e["detail"] & 4)
want = lambda f: sorted(l for l in open(f).read().split("\n") if l)
assert added == want(a[0]), (added, want(a[0]))
assert removed == want(a[1]), (removed, want(a[1]))
assert content == want(a[2]), (content, want(a[2]))
touched = [e for e in d["entries"] if e["path"] == "touch.txt"]
assert len(touched) == 1 and touched[0]["changeText"] == "Modified (date only)", touched
assert not any(e["change"] == "moved" for e in d["entries"])
' "$plain" "$work/added.txt" "$work/removed.txt" "$work/differ.txt"

moves=$("$kelprobe" diff "$library" "$listA" "$listB")
check "moves" '
e = {x["path"]: x for x in d["entries"]}
warnings = [next(iter(w)) for w in d["summary"]["warnings"]]
copied = e["sub/copied.bin"]
assert copied["change"] == "moved" and copied["previousPath"] == "cpsrc.bin", copied
assert copied["detail"] & 128 and copied["detail"] & 32, copied
moved = e["sub/moved.txt"]
assert moved["change"] == "moved" and moved["previousPath"] == "mvsrc.txt", moved
link = e["keep-link.txt"]
assert link["change"] == "added", link
if "noFileIdentity" in warnings:
    assert moved["detail"] & 128, moved
else:
    assert moved["detail"] & 64, moved
    assert link["detail"] & 512, link
assert e["new.txt"]["change"] == "added" and e["del.txt"]["change"] == "removed"
assert e["edit.txt"]["changeText"] == "Modified (content)"
assert "keep.txt" not in e
' "$moves"

text=$("$kelvane" compare --library "$library" "$listA" "$listB")
first=$(head -1 <<<"$text")
[[ $first =~ ^\+2\ added,\ 1\ removed,\ 2\ changed,\ 2\ moved\ since\ Today\ at\ .+\.\ Size\ \+[0-9]+\ bytes\.$ ]] ||
    fail "summary sentence: $first"
grep -Eq '^Moved +2 ' <<<"$text" || fail "totals: $text"
# Backwards the folder shrinks.
back=$("$kelvane" compare --library "$library" "$listB" "$listA" | head -1)
[[ $back =~ ^\+1\ added,\ 2\ removed,\ 2\ changed,\ 2\ moved\ since\ .+\.\ Size\ -[0-9]+\ bytes\.$ ]] ||
    fail "shrinking: $back"

json=$("$kelvane" compare --library "$library" --json --no-moves "$listA" "$listB")
check "compare --json" '
assert d["base"] == int(a[0]) and d["target"] == int(a[1])
assert "entries" not in d
t = d["summary"]["totals"]
assert t["added"]["count"] == 4 and t["removed"]["count"] == 3, t
assert t["modified"]["count"] == 2 and d["summary"]["modifiedTouched"] == 1
assert d["changedCount"] == 9, d["changedCount"]
assert d["folders"]["sub"]["direct"]["added"] == 2
' "$json" "$listA" "$listB"

# ---- Unreadable folders ----
tree2=$work/tree2
mkdir -p "$tree2/lockedA" "$tree2/lockedB"
printf 'a\n' >"$tree2/lockedA/old.txt"
printf 'b\n' >"$tree2/lockedB/x.txt"
printf 'b\n' >"$tree2/lockedB/y.txt"
printf 't\n' >"$tree2/top.txt"
chmod 000 "$tree2/lockedA"
list1=$(scan_restricted "$tree2")
chmod 755 "$tree2/lockedA"
printf 'new\n' >"$tree2/lockedA/new.txt"
chmod 000 "$tree2/lockedB"
list2=$(scan_restricted "$tree2")
chmod 755 "$tree2/lockedB"
unreadable=$("$kelprobe" diff "$library" "$list1" "$list2")
check "unreadable folders" '
e = {x["path"]: x for x in d["entries"]}
for p in ("lockedA/old.txt", "lockedA/new.txt", "lockedB/x.txt", "lockedB/y.txt"):
    assert e[p]["change"] == "unknown" and e[p]["detail"] & 1024, (p, e.get(p))
assert len(e) == 4, e
assert {"unreadableFolders": {"base": 1, "target": 1}} in d["summary"]["warnings"], d["summary"]
' "$unreadable"
"$kelvane" compare --library "$library" "$list1" "$list2" |
    grep -q "^Some folders couldn't be read (1 in the older scan, 1 in the newer)\. Their files show as unknown\.$" ||
    fail "unreadable notice"

# ---- Names that are not UTF-8 ----
tree3=$work/tree3
mkdir -p "$tree3"
printf 'e acute\n' >"$tree3/caf"$'\xe9'
printf 'e grave\n' >"$tree3/caf"$'\xe8'
list3=$(scan --checksums "$tree3")
printf 'e grave, edited\n' >"$tree3/caf"$'\xe8'
list4=$(scan --checksums "$tree3")
latin=$("$kelprobe" diff "$library" "$list3" "$list4")
check "Latin-1 names" '
assert len(d["entries"]) == 1, d["entries"]
assert d["entries"][0]["change"] == "modified" and d["entries"][0]["pathHex"] == "636166e8", d
' "$latin"

# ---- Refusals ----
# One folder scanned alone is tracked; two paths make a plain list.
plain=$(scan "$tree" "$work/stateA")
out=$("$kelvane" compare --library "$library" "$plain" 2>&1) && fail "a plain list compared"
[[ $out == "list $plain is not a scan of a single folder (several roots, dropped files or a query result)." ]] ||
    fail "plain list: $out"
"$kelvane" compare --library "$library" 999 >/dev/null 2>&1 && fail "missing list compared"
status=0
"$kelvane" compare --library "$library" >/dev/null 2>&1 || status=$?
[[ $status == 2 ]] || fail "no arguments is a usage error"

tree4=$work/Tracked
mkdir -p "$tree4"
printf 'x\n' >"$tree4/x.txt"
folder=$("$kelprobe" track "$library" "$tree4" | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])')
first4=$(scan "$tree4")
second4=$(scan "$tree4")
"$kelprobe" attach "$library" "$first4" "$folder" >/dev/null || fail "attach"
"$kelprobe" attach "$library" "$second4" "$folder" >/dev/null || fail "attach"
python3 - "$library" "$second4" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE list SET state = 2 WHERE id = ?", (int(sys.argv[2]),))
db.commit()
PY
out=$("$kelvane" compare --library "$library" --folder "$folder" 2>&1) && fail "one scan compared"
[[ $out == "“Tracked” has only one scan, so there is nothing to compare yet." ]] || fail "one scan: $out"
out=$("$kelvane" compare --library "$library" "$first4" 2>&1) && fail "first scan compared"
[[ $out == "“Tracked” has only one scan, so there is nothing to compare yet." ]] || fail "first: $out"
# The cancelled scan compared against the one before it.
out=$("$kelvane" compare --library "$library" "$second4") || fail "cancelled target: $out"
grep -q "^The newer scan was stopped before it finished" <<<"$out" || fail "incomplete: $out"
out=$("$kelvane" compare --library "$library" "$second4" "$first4" 2>&1) && fail "cancelled base"
[[ $out == "list $second4 is a cancelled scan and cannot be the base of a comparison." ]] ||
    fail "cancelled base: $out"
third4=$(scan "$tree4")
"$kelprobe" attach "$library" "$third4" "$folder" >/dev/null || fail "attach"
out=$("$kelvane" compare --library "$library" --folder "$tree4") || fail "folder by path: $out"
[[ $(head -1 <<<"$out") =~ ^No\ changes\ since\ Today\ at\ .+\.$ ]] || fail "no changes: $out"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "compare: ok"
