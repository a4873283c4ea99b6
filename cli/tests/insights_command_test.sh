#!/usr/bin/env bash
# kelvane duplicates --annotate, kelvane insights and kelvane breakdown
# through the binary on a scanned fixture: the duplicates card carries the
# search's figures, empty, large (sparse) and not-opened files get their
# cards, annotating again after a copy is deleted clears that pair only,
# and a breakdown's buckets add up to the list's files and bytes.
#
#   bash cli/tests/insights_command_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelinsightstest-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

tree=$work/tree
mkdir -p "$tree/one" "$tree/two"
head -c 3000 /dev/urandom >"$tree/one/p1a.bin"
cp "$tree/one/p1a.bin" "$tree/two/p1b.bin"
head -c 5000 /dev/urandom >"$tree/one/p2a.bin"
cp "$tree/one/p2a.bin" "$tree/two/p2b.bin"
cp "$tree/one/p2a.bin" "$tree/p2c.bin"
: >"$tree/empty1.txt"
: >"$tree/two/empty2.txt"
truncate -s 4294967296 "$tree/huge.img"
printf 'old notes\n' >"$tree/old.txt"
touch -d "4 years ago" "$tree/old.txt"
library=$work/Library.sqlite
"$kelvane" scan --library "$library" --folders "$tree" >/dev/null 2>&1 || fail "scan"

report=$("$kelvane" duplicates --library "$library" 1 --annotate --json 2>/dev/null) ||
    fail "annotate"
cards=$("$kelvane" insights --library "$library" 1 --json)
python3 - "$report" "$cards" <<'PY' || fail "cards: $cards"
import json, sys
report, cards = json.loads(sys.argv[1]), json.loads(sys.argv[2])
assert report["groupCount"] == 2 and report["duplicateFiles"] == 5, report
ids = [c["id"] for c in cards]
assert ids == ["duplicates", "notOpenedInYears", "largeFiles", "emptyFiles"], ids
dup = cards[0]
assert dup["count"] == report["duplicateFiles"], dup
assert dup["reclaimableBytes"] == report["wastedBytes"] == 3000 + 2 * 5000, dup
assert dup["bytes"] == 2 * 3000 + 3 * 5000, dup
assert dup["title"] == "13.0 KB in duplicates", dup
assert dup["detail"] == "5 files in 2 duplicate sets. Keeping one copy of each frees 13.0 KB.", dup
old = cards[1]
assert old["count"] == 1 and old["title"] == "1 file not opened in 3 years", old
large = cards[2]
assert large["count"] == 1 and large["bytes"] == 4294967296, large
assert large["title"] == "1 file larger than 4.3 GB", large
empty = cards[3]
assert empty["count"] == 2 and empty["title"] == "2 empty files", empty
PY
text=$("$kelvane" insights --library "$library" 1)
grep -qx "13.0 KB in duplicates" <<<"$text" || fail "insights text: $text"
grep -qx "  Files with a size of zero bytes." <<<"$text" || fail "insights text: $text"

# One copy of the first pair goes: both of its rows lose their number, the
# other set keeps its own.
rm "$tree/two/p1b.bin"
"$kelvane" duplicates --library "$library" 1 --annotate >/dev/null 2>&1 || fail "annotate again"
cards=$("$kelvane" insights --library "$library" 1 --json)
python3 - "$cards" <<'PY' || fail "cards after deletion: $cards"
import json, sys
dup = json.loads(sys.argv[1])[0]
assert dup["id"] == "duplicates" and dup["count"] == 3, dup
assert dup["reclaimableBytes"] == 2 * 5000 and dup["bytes"] == 3 * 5000, dup
PY

lists=$("$kelvane" lists --library "$library" --json)
breakdown=$("$kelvane" breakdown --library "$library" 1 kind tags --json)
python3 - "$lists" "$breakdown" <<'PY' || fail "breakdown: $breakdown"
import json, sys
info = json.loads(sys.argv[1])[0]
breakdown = json.loads(sys.argv[2])
files = info["rows"] - info["folderRows"]
for column in ("kind", "tags"):
    buckets = breakdown[column]
    assert sum(b["count"] for b in buckets) == files, (column, buckets, files)
    assert sum(b["bytes"] for b in buckets) == info["bytes"], (column, buckets, info)
assert breakdown["tags"] == [{"key": "(none)", "count": files, "bytes": info["bytes"]}]
PY
grep -q "^  (other) " <<<"$("$kelvane" breakdown --library "$library" 1 kind --limit 1)" ||
    fail "breakdown text"

set +e
"$kelvane" breakdown --library "$library" 1 >/dev/null 2>&1
[[ $? == 2 ]] || fail "breakdown without a column"
"$kelvane" breakdown --library "$library" 1 nonsense >/dev/null 2>&1
[[ $? == 2 ]] || fail "breakdown of an unknown column"
"$kelvane" insights --library "$library" 42 >/dev/null 2>&1
[[ $? == 1 ]] || fail "insights of an unknown list"
set -e

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "insights command: all passed"
