#!/usr/bin/env bash
# Tracked folders through the binaries: one folder scanned four ways is one
# tracked folder, other list-changing settings make a second one, retention
# prunes, forgetting keeps or deletes the scans, and the library's storage
# figures and compaction agree with SQLite's own.
#
#   bash cli/tests/history_command_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$1
kelprobe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelhistorytest-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
lib=(--library "$work/Library.sqlite")
k() { "$kelvane" "$@" "${lib[@]}"; }
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print($1)"; }

dir=$work/Photos
mkdir -p "$dir/sub"
echo one >"$dir/a.txt"
echo two >"$dir/sub/b.txt"
ln -s Photos "$work/link"

k scan "$dir" >/dev/null 2>&1
k scan "$dir" >/dev/null 2>&1
k scan "$dir/" >/dev/null 2>&1
summary=$(k scan "$work/link" 2>/dev/null)
[[ $summary == *"scan 4 of tracked folder 1"* ]] || fail "summary names the folder: $summary"
[[ $(k history --json | json 'len(d)') == 1 ]] || fail "one tracked folder"
scans=$(k history "$dir" --json | json '[s["id"] for s in d["scans"]]')
[[ $scans == "[4, 3, 2, 1]" ]] || fail "four scans newest first: $scans"

# Other list-changing settings: a second folder at the same path.
k scan --hidden "$dir" >/dev/null 2>&1
status=0
k history "$dir" >/dev/null 2>"$work/ambiguous.txt" || status=$?
[[ $status == 2 ]] || fail "two folders at one path: exit $status"
grep -q "1, 2" "$work/ambiguous.txt" || fail "the refusal names both numbers"
k history 1 >/dev/null || fail "history 1"
k history 2 >/dev/null || fail "history 2"

# Retention: a new folder keeping two scans.
kept=$work/Kept
mkdir -p "$kept"
echo x >"$kept/x.txt"
for _ in 1 2 3; do k scan --keep 2 "$kept" >/dev/null 2>&1; done
folder=$(k history "$kept" --json)
[[ $(echo "$folder" | json 'len(d["scans"])') == 2 ]] || fail "retention keeps two: $folder"
first=$(echo "$folder" | json 'min(s["id"] for s in d["scans"])')
k lists --json | python3 -c "
import json, sys
ids = [l['id'] for l in json.load(sys.stdin)]
assert $first - 1 not in ids, ids" || fail "the pruned list is gone from lists"

# Forgetting keeps the scans as saved plain lists, or deletes them.
k history 1 --forget >/dev/null || fail "forget"
saved=$(k lists --json | json 'sorted(l["id"] for l in d if l["id"] <= 4)')
[[ $saved == "[1, 2, 3, 4]" ]] || fail "forgotten scans stay as lists: $saved"
k history "$kept" --forget --delete-scans >/dev/null || fail "forget and delete"
left=$(k lists --json | json 'len(d)')
[[ $left == 5 ]] || fail "the deleted scans are gone: $left lists left"

# Storage figures against SQLite's own, then compaction after deleting a big folder.
big=$work/Big
mkdir -p "$big"
(cd "$big" && seq -f "file-with-a-longer-name-%g.txt" 1 3000 | xargs touch)
k scan "$big" >/dev/null 2>&1
k history "$big" --forget --delete-scans >/dev/null
figures=$(k library --json)
python3 - "$work/Library.sqlite" "$figures" <<'PY' || fail "storage figures: $figures"
import json, os, sqlite3, sys
path, figures = sys.argv[1], json.loads(sys.argv[2])
db = sqlite3.connect(path)
page = db.execute("PRAGMA page_size").fetchone()[0]
assert figures["fileBytes"] == page * db.execute("PRAGMA page_count").fetchone()[0], figures
assert figures["freeBytes"] == page * db.execute("PRAGMA freelist_count").fetchone()[0], figures
wal = os.path.getsize(path + "-wal") if os.path.exists(path + "-wal") else 0
assert figures["walBytes"] == wal, (figures, wal)
assert figures["freeBytes"] > 0, figures
PY
before=$(echo "$figures" | json 'd["fileBytes"]')
after=$(k library --compact --json | json 'd["fileBytes"]')
((after < before)) || fail "compaction shrinks the file: $before -> $after"
"$kelprobe" check-library "$work/Library.sqlite" >/dev/null || fail "the library checks out after compaction"

# Adoption: plain lists of one folder become its scans (a forgotten folder
# leaves its scans as plain lists).
adopt=$work/adopt
lib=(--library "$adopt/Library.sqlite")
mkdir -p "$adopt/DIR" "$adopt/DIR2"
echo a >"$adopt/DIR/a.txt"
echo b >"$adopt/DIR2/b.txt"
k scan "$adopt/DIR" >/dev/null 2>&1
k scan --folders "$adopt/DIR" >/dev/null 2>&1
k scan --checksums "$adopt/DIR" >/dev/null 2>&1
k history "$adopt/DIR" --forget >/dev/null
k scan "$adopt/DIR2" >/dev/null 2>&1
k history "$adopt/DIR2" --forget >/dev/null
k scan "$adopt/DIR" "$adopt/DIR2" >/dev/null 2>&1
[[ $(k history --json | json 'len(d)') == 0 ]] || fail "no tracked folders before adopting"
adopted=$(k history --adopt --minimum 2 --json | json 'd')
[[ $adopted == "[3]" ]] || fail "one folder adopted: $adopted"
k history 3 --json | python3 -c '
import json, sys
d = json.load(sys.stdin)
scans = d["scans"]
assert [s["id"] for s in scans] == [3, 2, 1], scans
assert d["profile"]["calculateChecksums"] and not d["profile"]["includeFolders"], d["profile"]
assert d["created"] == scans[-1]["created"], d' || fail "adopted folder: newest settings, oldest date"
[[ $(k history --json | json 'len(d)') == 1 ]] || fail "the single scan and the two-folder list stay plain"
[[ $(k history --adopt --minimum 2 --json | json 'd') == "[]" ]] || fail "a second adoption links nothing"
grep -q "No plain lists" <<<"$(k history --adopt --minimum 2)" || fail "nothing adopted, said in words"
lib=(--library "$work/Library.sqlite")

# A new folder's retention comes from the "FolderScansToKeep" preference.
prefs=$XDG_CONFIG_HOME/Kelvane/preferences.json
saved_prefs=$(cat "$prefs")
python3 -c 'import json,sys; p=json.load(open(sys.argv[1])); p["FolderScansToKeep"]=3; json.dump(p,open(sys.argv[1],"w"))' "$prefs"
three=$work/Three
mkdir -p "$three"
k scan "$three" >/dev/null 2>&1
[[ $(k history "$three" --json | json 'd["retention"]') == 3 ]] || fail "FolderScansToKeep sets a new folder's retention"
echo "$saved_prefs" >"$prefs"

# Unknown numbers and wrong options.
status=0; k history 99 >/dev/null 2>"$work/err.txt" || status=$?
[[ $status == 1 ]] && grep -q "isn’t in your library any more" "$work/err.txt" || fail "unknown folder: $status"
status=0; k history --bogus >/dev/null 2>&1 || status=$?
[[ $status == 2 ]] || fail "a wrong option exits 2, not $status"

# A folder tracked without a scan (one whose first scan never finished in
# the application) is "not scanned yet", not a folder with 0 scans.
mkdir -p "$work/Unscanned"
"$kelprobe" track "$work/Library.sqlite" "$work/Unscanned" >/dev/null || fail "kelprobe track"
row=$(k history | grep -F "$work/Unscanned")
[[ $row == *"not scanned yet"* ]] && [[ ! $row =~ ^\ +[0-9]+\ +0\  ]] ||
    fail "a folder without scans: $row"

if [[ $failures == 0 ]]; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
    exit 1
fi
