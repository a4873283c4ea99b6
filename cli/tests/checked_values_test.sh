#!/usr/bin/env bash
# Values a user can check against other tools, through the binary, on one
# fixture: hard links, two names that differ only in Unicode normalisation,
# files with access times in the past and a desktop record of recently used
# files.
#  - duplicates: what could be freed is what removing the proposed copies
#    frees, counted over distinct files (device and inode);
#  - a rescan of the unchanged fixture compares as unchanged;
#  - verify checks every entry of the list's manifest;
#  - a scan, the duplicate search, the manifest and verify leave access
#    times as they were (for the files' owner, and for root reading another
#    user's file);
#  - Date Last Opened comes from recently-used.xbel, else from an access
#    time later than the modification time, and a recently used file is not
#    counted among the files not opened in years;
#  - one folder has one size: the scan's summary, the statistics and a
#    breakdown give the same bytes, and each says what it counts.
#
#   bash cli/tests/checked_values_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelchecked-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
. "$(dirname "$0")/isolated_preferences.sh"
export XDG_DATA_HOME=$work/data
mkdir -p "$XDG_DATA_HOME"
library=$work/Library.sqlite

tree=$work/tree
mkdir -p "$tree/a" "$tree/b"
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1].encode()
def put(rel, data):
    with open(os.path.join(root, rel), "wb") as f:
        f.write(data)
photo = bytes(i * 7 % 251 for i in range(40000))
put(b"a/photo.raw", photo)
put(b"b/photo copy.raw", photo)
# "é" composed and decomposed: two files on Linux, with the same bytes.
put(b"a/caf\xc3\xa9.txt", b"the same menu\n" * 100)
put(b"a/cafe\xcc\x81.txt", b"the same menu\n" * 100)
put(b"b/old.txt", b"written long ago\n")
put(b"b/theirs.txt", b"someone else's\n")
put(b"b/stale.txt", b"not opened for years\n")
put(b"b/recent.txt", b"opened last week\n")
PY
ln "$tree/a/photo.raw" "$tree/b/photo link.raw"
# Written in 2000; old.txt read in 2001, the others never read since.
for f in old theirs stale recent; do touch -m -d '2000-01-01 00:00:00Z' "$tree/b/$f.txt"; done
touch -a -d '2001-09-09 00:00:00Z' "$tree/b/old.txt" "$tree/b/theirs.txt"
touch -a -d '2000-01-01 00:00:00Z' "$tree/b/stale.txt" "$tree/b/recent.txt"
as_root=false
if [[ $(id -u) == 0 ]] && chown 65534:65534 "$tree/b/theirs.txt"; then as_root=true; fi
access_times() { stat -c '%n %X' "$tree/b/old.txt" "$tree/b/theirs.txt"; }
before=$(access_times)
# Whether this volume records access times at all (noatime gives nothing to see).
probe=$work/probe
echo probe >"$probe"
touch -a -d '2001-09-09 00:00:00Z' "$probe"
cat "$probe" >/dev/null
records_access=false
[[ $(stat -c %X "$probe") != $(date -d '2001-09-09 00:00:00Z' +%s) ]] && records_access=true

# The desktop's record: recent.txt was used on 2025-06-01.
recent_uri=$(python3 -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]))' \
    "$tree/b/recent.txt")
cat >"$XDG_DATA_HOME/recently-used.xbel" <<XBEL
<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <bookmark href="$recent_uri" added="2025-06-01T09:00:00Z" modified="2025-06-01T09:00:00Z" visited="2025-06-01T10:30:00.500000Z">
    <info/>
  </bookmark>
</xbel>
XBEL

first_list() {
    "$kelvane" lists --library "$library" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])'
}
# With checksums, so that the scan reads every file and the list has a
# manifest to give.
"$kelvane" scan --library "$library" --checksums "$tree" >/dev/null 2>"$work/err" ||
    fail "scan: $(cat "$work/err")"
list=$(first_list)

# Date Last Opened: the desktop's record, then a later access time.
"$kelvane" export "$list" --library "$library" --format json --columns name,dateLastOpened \
    --output "$work/rows.json" >/dev/null 2>&1 || fail "export"
python3 - "$work/rows.json" "$records_access" <<'PY' || fail "Date Last Opened"
import json, sys
rows = json.load(open(sys.argv[1]))
rows = rows["items"] if isinstance(rows, dict) else rows
def opened(name):
    for row in rows:
        if row["File Name"] == name:
            return row["Date Last Opened"]
    raise SystemExit("no row " + name)
assert str(opened("recent.txt")).startswith("2025-06-01"), opened("recent.txt")
assert not opened("stale.txt"), opened("stale.txt")
if sys.argv[2] == "true":
    assert str(opened("old.txt")).startswith("2001-09-09"), opened("old.txt")
PY

# The insights card of files not opened in years leaves the recently used one out.
"$kelvane" insights "$list" --library "$library" --json >"$work/insights.json" 2>/dev/null ||
    fail "insights"
python3 - "$work/insights.json" <<'PY' || fail "not-opened card"
import json, sys
cards = json.load(open(sys.argv[1]))
cards = cards.get("cards", cards) if isinstance(cards, dict) else cards
card = [c for c in cards if "not opened" in json.dumps(c)]
assert card, cards
text = json.dumps(card[0])
# stale, old and theirs: written in 2000, never used since 2001.
assert "3 files not opened in" in text, text
PY

# Duplicates: the hard link frees nothing; the two normalisation forms are
# two files.
"$kelvane" duplicates "$list" --library "$library" --json >"$work/dups.json" 2>/dev/null ||
    fail "duplicates"
python3 - "$work/dups.json" <<'PY' || fail "freeable bytes"
import json, os, sys
report = json.load(open(sys.argv[1]))
freeable = 0
for g in report["groups"]:
    files = {(os.stat(m["path"]).st_dev, os.stat(m["path"]).st_ino) for m in g["members"]}
    freeable += g["fileSize"] * (len(files) - 1)
assert report["wastedBytes"] == freeable == 40000 + 1400, (report["wastedBytes"], freeable)
PY

# A rescan of the unchanged folder shows no change.
"$kelvane" scan --library "$library" --checksums "$tree" >/dev/null 2>"$work/err" ||
    fail "rescan: $(cat "$work/err")"
rescan=$(first_list)
"$kelvane" compare "$list" "$rescan" --library "$library" --json >"$work/compare.json" 2>/dev/null ||
    fail "compare"
python3 - "$work/compare.json" <<'PY' || fail "rescan compares unchanged"
import json, sys
diff = json.load(open(sys.argv[1]))
summary = diff.get("summary", diff)
for key in ("added", "removed", "modified", "moved"):
    assert summary.get(key, 0) == 0, (key, summary)
PY

# verify checks every manifest entry, both normalisation forms included.
"$kelvane" manifest "$list" --library "$library" --output "$work/sums.sha256" >/dev/null 2>&1 ||
    fail "manifest"
entries=$(grep -c . "$work/sums.sha256")
"$kelvane" verify "$tree" "$work/sums.sha256" --json >"$work/verify.json" 2>/dev/null ||
    fail "verify"
python3 - "$work/verify.json" "$entries" <<'PY' || fail "verify checks every entry"
import json, sys
result = json.load(open(sys.argv[1]))
counts = result["counts"]
checked = counts["ok"] + counts["changed"] + counts["missing"] + counts["unreadable"]
assert checked == len(result["items"]) == int(sys.argv[2]), (checked, sys.argv[2], counts)
assert result["allOK"], counts
PY

# One folder, one size, with folder rows and folder sizes in the list.
summary=$("$kelvane" scan --library "$library" --folders --folder-sizes --name Sizes "$tree" 2>/dev/null) ||
    fail "scan with folder rows"
[[ $summary == "Scanned Sizes: "*" items (files and folders), "*" in files"[.,]* ]] ||
    fail "the summary says what it counts: $summary"
sizes=$(first_list)
"$kelvane" lists --library "$library" --json >"$work/lists.json" 2>/dev/null || fail "lists"
"$kelvane" stats "$sizes" --library "$library" --json >"$work/stats.json" 2>/dev/null || fail "stats"
"$kelvane" breakdown "$sizes" kind --library "$library" --json >"$work/kinds.json" 2>/dev/null ||
    fail "breakdown"
python3 - "$work/lists.json" "$work/stats.json" "$work/kinds.json" "$sizes" <<'PY' || fail "one size"
import json, sys
info = [l for l in json.load(open(sys.argv[1])) if str(l["id"]) == sys.argv[4]][0]
stats = json.load(open(sys.argv[2]))
kinds = json.load(open(sys.argv[3]))["kind"]
assert info["bytes"] == stats["totals"]["bytes"] == sum(b["bytes"] for b in kinds), \
    (info["bytes"], stats["totals"]["bytes"], kinds)
PY
grep -q "^Largest folders (the listed files below each)$" <<<"$("$kelvane" stats "$sizes" --library "$library")" ||
    fail "the stats' folders say what they count"
[[ $("$kelvane" breakdown "$sizes" kind --library "$library" | head -1) == "kind (files, folders left out)" ]] ||
    fail "the breakdown says what it counts"

if $records_access; then
    [[ $(access_times) == "$before" ]] || fail "access times moved: $before -> $(access_times)"
    $as_root || echo "not root: the access time of another user's file was not checked" >&2
else
    echo "this volume does not record access times; their check was skipped" >&2
fi

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "checked values: all checks passed"
