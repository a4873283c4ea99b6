#!/usr/bin/env bash
# kelvane stats through the binary: a scanned fixture (folders listed) gives
# the hand-computed figures in JSON with a wide and a narrow limit, the
# summary sentence and tables for people, and an empty list gives only its
# zero sentence.
#
#   bash cli/tests/stats_command_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelstatstest-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
export TZ=UTC

tree=$work/My\ Tree
mkdir -p "$tree/Photos/2019" "$tree/docs" "$tree/empty" "$work/nothing"
head -c 4000 /dev/zero >"$tree/Photos/2019/a.jpg"
head -c 1000 /dev/zero >"$tree/Photos/b.PNG"
head -c 500 /dev/zero >"$tree/docs/report.txt"
head -c 10 /dev/zero >"$tree/README"
head -c 3000 /dev/zero >"$tree/clip.mov"
touch -d 2019-05-01T10:00:00Z "$tree/Photos/2019/a.jpg"
touch -d 2023-01-10T10:00:00Z "$tree/Photos/b.PNG"
touch -d 2024-06-01T10:00:00Z "$tree/docs/report.txt"
touch -d 2010-01-01T10:00:00Z "$tree/README"
touch -d 2022-03-01T10:00:00Z "$tree/clip.mov"
library=$work/Library.sqlite
"$kelvane" scan --library "$library" --folders "$tree" >/dev/null 2>&1 || fail "scan"
"$kelvane" scan --library "$library" --folders "$work/nothing" >/dev/null 2>&1 || fail "scan empty"
now=2024-06-15T12:00:00Z

wide=$("$kelvane" stats --library "$library" 1 --now $now --top 12 --media-limit 200 --json)
narrow=$("$kelvane" stats --library "$library" 1 --now $now --top 2 --json)
python3 - "$wide" "$narrow" "$tree" <<'PY' || fail "json figures"
import json, sys
wide, narrow, root = json.loads(sys.argv[1]), json.loads(sys.argv[2]), sys.argv[3]
def b(key, count, size): return {"key": key, "count": count, "bytes": size}
for s in (wide, narrow):
    assert s["totals"] == {"files": 5, "folders": 3 + 0 + 1, "bytes": 8510,
                           "filesWithoutSize": 0, "roots": [root]}, s["totals"]
    # README is text by its name, as file managers type it.
    assert s["byKind"] == [b("image", 2, 5000), b("video", 1, 3000), b("text", 2, 510)], \
        s["byKind"]
    assert s["byYearModified"] == [b("2010", 1, 10), b("2019", 1, 4000), b("2022", 1, 3000),
                                   b("2023", 1, 1000), b("2024", 1, 500)], s["byYearModified"]
    assert s["byTopFolder"] == [b("Photos", 2, 5000), b("(top level)", 2, 3010),
                                b("docs", 1, 500)], s["byTopFolder"]
    assert s["ageBuckets"] == [b("0-1m", 1, 500), b("1-2y", 1, 1000), b("2-3y", 1, 3000),
                               b("5y+", 2, 4010)], s["ageBuckets"]
    assert s["ageFromLastOpened"] == 0
    assert s["oldestFile"]["path"] == root + "/README", s["oldestFile"]
    assert s["newestFile"]["path"] == root + "/docs/report.txt", s["newestFile"]
    assert s["cameras"] == [] and s["lenses"] == [] and s["videoCodecs"] == []
    assert "childFolders" not in s and "filesInFolder" not in s
assert wide["byExtension"] == [b("jpg", 1, 4000), b("mov", 1, 3000), b("png", 1, 1000),
                               b("txt", 1, 500), b("(none)", 1, 10)], wide["byExtension"]
assert narrow["byExtension"] == [b("jpg", 1, 4000), b("mov", 1, 3000),
                                 b("(other)", 3, 1510)], narrow["byExtension"]
assert [f["path"] for f in wide["largestFiles"]] == [
    root + p for p in ("/Photos/2019/a.jpg", "/clip.mov", "/Photos/b.PNG", "/docs/report.txt",
                       "/README")], wide["largestFiles"]
assert len(narrow["largestFiles"]) == 2
assert wide["largestFolders"] == [
    {"path": root + "/Photos", "files": 2, "bytes": 5000},
    {"path": root + "/Photos/2019", "files": 1, "bytes": 4000},
    {"path": root + "/docs", "files": 1, "bytes": 500}], wide["largestFolders"]
assert narrow["largestFolders"] == wide["largestFolders"][:2]
PY

text=$("$kelvane" stats --library "$library" 1 --now $now)
first=$(head -1 <<<"$text")
expected="5 files in 4 folders, 8.5 KB. Most of the space is images (5.0 KB). The largest file is a.jpg (4.0 KB)."
[[ $first == "$expected" ]] || fail "sentence: $first"
grep -q "^Top folders$" <<<"$text" || fail "tables: $text"
grep -Eq "^  \(other\) +2 files +510 bytes$" <<<"$text" || fail "extension table: $text"

children=$("$kelvane" stats --library "$library" 1 --now $now --children "$tree/Photos/" --json)
python3 - "$children" "$tree" <<'PY' || fail "children: $children"
import json, sys
s, root = json.loads(sys.argv[1]), sys.argv[2]
assert s["childFolders"] == [{"path": root + "/Photos/2019", "files": 1, "bytes": 4000}]
assert s["filesInFolder"] == {"key": "(files here)", "count": 4, "bytes": 4510}
PY

empty=$("$kelvane" stats --library "$library" 2)
[[ $empty == "0 files in 0 folders, 0 bytes." ]] || fail "empty list: $empty"

# One file under three names (hard links) counts once in the total and in
# each folder, as du counts them; a symbolic link is counted, and said.
linked=$work/linked
mkdir -p "$linked/a/deep" "$linked/b"
head -c 100000 /dev/zero >"$linked/a/big.bin"
ln "$linked/a/big.bin" "$linked/a/deep/again.bin"
ln "$linked/a/big.bin" "$linked/b/more.bin"
ln -s ../a/big.bin "$linked/b/link.bin"
"$kelvane" scan --library "$library" --folders "$linked" >/dev/null 2>&1 || fail "scan linked"
links=$("$kelvane" stats --library "$library" 3 --json)
python3 - "$links" "$linked" <<'PY' || fail "hard links: $links"
import json, sys
s, root = json.loads(sys.argv[1]), sys.argv[2]
assert s["totals"]["files"] == 4 and s["totals"]["links"] == 1, s["totals"]
assert s["totals"]["bytes"] == 100000 + len("../a/big.bin"), s["totals"]
assert s["largestFolders"] == [
    {"path": root + "/b", "files": 2, "bytes": 100000 + len("../a/big.bin")},
    {"path": root + "/a", "files": 2, "bytes": 100000},
    {"path": root + "/a/deep", "files": 1, "bytes": 100000}], s["largestFolders"]
PY
first=$("$kelvane" stats --library "$library" 3 | head -1)
[[ $first == "4 files and links in 3 folders, 100 KB."* ]] || fail "linked sentence: $first"
listed=$("$kelvane" lists --library "$library" | awk '$1 == 3')
[[ $listed == *"100 KB"* ]] || fail "linked list size: $listed"

set +e
"$kelvane" stats --library "$library" 99 >/dev/null 2>&1
[[ $? == 1 ]] || fail "unknown list exit code"
"$kelvane" stats --library "$library" 1 --top x >/dev/null 2>&1
[[ $? == 2 ]] || fail "bad --top exit code"
set -e

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "stats command: all passed"
