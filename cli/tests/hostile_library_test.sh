#!/usr/bin/env bash
# The command line against names and libraries that try to mislead it:
# - U+2028 and U+2029 in names are escaped in the text output as other
#   line breaks are;
# - `history --rename` refuses a blank name (exit 2) and keeps the old one;
# - `stats` shows dates in the system's date text, as every command does;
# - `library --check` says a whole library is whole (exit 0) and a library
#   whose middle pages were overwritten is damaged (exit 1);
# - on a full disk (a small tmpfs, where this user may mount one): reading
#   commands still read the library, creating nothing beside it, a scan
#   fails naming the full disk and leaves no half list, and SQLite's
#   integrity check says ok.
#
#   bash cli/tests/hostile_library_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelhostiletest-XXXXXX")
mounted=
cleanup() {
    [[ -n $mounted ]] && umount "$mounted" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
lib=(--library "$work/Library.sqlite")
k() { "$kelvane" "$@" "${lib[@]}"; }

# --- Line and paragraph separators in names ----------------------------------
tree=$work/tree
mkdir -p "$tree"
printf 'x' >"$tree/line$(printf '\xe2\x80\xa8')break.txt"
printf 'y' >"$tree/para$(printf '\xe2\x80\xa9')break.txt"
touch -d 2019-05-01T10:00:00Z "$tree"/*
k scan "$tree" --name "two$(printf '\xe2\x80\xa8')lines" >/dev/null 2>&1 || fail "scan"
out=$(k lists)
grep -q 'two\\u2028lines' <<<"$out" || fail "lists: the separator isn't escaped: $out"
grep -q $'\xe2\x80\xa8' <<<"$out" && fail "lists: a raw U+2028 was printed"
out=$(k stats 1)
grep -q 'line\\u2028break.txt' <<<"$out" || fail "stats: U+2028 isn't escaped: $out"
grep -q 'para\\u2029break.txt' <<<"$out" || fail "stats: U+2029 isn't escaped"
grep -qP '\xe2\x80[\xa8\xa9]' <<<"$out" && fail "stats: a raw separator was printed"

# --- The system's date text in stats -----------------------------------------
grep -q '2019-05-01' <<<"$out" && fail "stats: an ISO date in the text output: $out"
grep -q 'May 1, 2019' <<<"$out" || fail "stats: the largest files' dates aren't the date text: $out"

# --- A blank folder name -------------------------------------------------------
for blank in '' '   '; do
    set +e
    k history 1 --rename "$blank" >/dev/null 2>"$work/err.txt"
    code=$?
    set -e
    [[ $code == 2 ]] || fail "rename '$blank': exit $code"
    grep -q "blank" "$work/err.txt" || fail "rename '$blank': $(cat "$work/err.txt")"
done
name=$(k history --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["name"])')
[[ $name == tree ]] || fail "rename: the folder is now named '$name'"
k history 1 --rename '  Trip  ' >/dev/null || fail "rename to Trip"
name=$(k history --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["name"])')
[[ $name == Trip ]] || fail "rename: stored '$name', not trimmed"

# --- library --check ----------------------------------------------------------
out=$(k library --check) || fail "check of a whole library: exit $?"
[[ $out == "The library is whole." ]] || fail "check of a whole library: $out"
[[ $(k library --check --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["whole"])') == True ]] ||
    fail "check --json of a whole library"
big=$work/big
mkdir -p "$big"
for i in $(seq 3000); do printf '%s' "$i" >"$big/file-with-a-longer-name-$i.txt"; done
damaged=(--library "$work/Damaged.sqlite")
"$kelvane" scan "$big" "${damaged[@]}" >/dev/null 2>&1 || fail "scan of the big folder"
size=$(stat -c %s "$work/Damaged.sqlite")
python3 - "$work/Damaged.sqlite" "$size" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2])
with open(path, "r+b") as f:
    at = size * 2 // 5 // 4096 * 4096
    while at < size * 3 // 5:
        f.seek(at)
        f.write(b"\x55" * 4096)
        at += 4096
PY
set +e
out=$("$kelvane" library --check "${damaged[@]}" 2>&1)
code=$?
set -e
[[ $code == 1 ]] || fail "check of a damaged library: exit $code"
grep -q "The library is damaged" <<<"$out" || fail "check of a damaged library: $out"
# Damage that SQLite reports many problems of in one answer: the free
# block pointer of pages in the middle of the file. The problems are
# counted and listed one a line, none run together.
"$kelvane" scan "$big" --library "$work/Freeblocks.sqlite" >/dev/null 2>&1 || fail "scan of the big folder"
python3 - "$work/Freeblocks.sqlite" <<'PY'
import sqlite3, sys
path = sys.argv[1]
con = sqlite3.connect(path)
con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
size = con.execute("PRAGMA page_size").fetchone()[0]
pages = con.execute("PRAGMA page_count").fetchone()[0]
con.close()
with open(path, "r+b") as f:
    for page in range(pages * 2 // 5, pages * 3 // 5):
        f.seek(page * size + 1)
        f.write(b"\x00\x05")
PY
set +e
out=$("$kelvane" library --check --library "$work/Freeblocks.sqlite" 2>&1)
code=$?
set -e
said=$(sed -n 's/^The library is damaged: SQLite found \(at least \)\{0,1\}\([0-9,]*\) problems\{0,1\}\.$/\2/p' <<<"$out" | tr -d ,)
listed=$(grep -c '^  ' <<<"$out")
[[ $code == 1 && -n $said && $said -gt 1 && $said == "$listed" ]] || fail "check of a damaged library: says ${said:-no count}, lists $listed: $out"
! grep -qF '\n' <<<"$out" || fail "check of a damaged library runs problems together: $out"

# --- A full disk -----------------------------------------------------------------
if [[ $(id -u) == 0 ]] && mkdir -p "$work/full" && mount -t tmpfs -o size=3m tmpfs "$work/full" 2>/dev/null; then
    mounted=$work/full
    full=(--library "$mounted/Library.sqlite")
    "$kelvane" scan "$tree" "${full[@]}" >/dev/null 2>&1 || fail "full disk: first scan"
    # What is left of the disk is taken, 256 KiB of it by a file of its own.
    dd if=/dev/zero of="$mounted/room" bs=64k count=4 2>/dev/null
    dd if=/dev/zero of="$mounted/filler" bs=64k 2>/dev/null || true
    before=$(ls -A "$mounted")
    out=$("$kelvane" lists "${full[@]}" 2>&1) || fail "full disk: lists: $out"
    grep -q "finished" <<<"$out" || fail "full disk: lists shows no list: $out"
    [[ $(ls -A "$mounted") == "$before" ]] || fail "full disk: lists made $(ls -A "$mounted" | tr '\n' ' ')"
    set +e
    "$kelvane" scan "$big" "${full[@]}" >/dev/null 2>"$work/err.txt"
    code=$?
    set -e
    [[ $code == 1 ]] || fail "full disk: a scan ended with $code"
    grep -q "There is no space left on the disk that holds the library." "$work/err.txt" ||
        fail "full disk: a scan said: $(cat "$work/err.txt")"
    # Some room: the scan starts, and the disk fills while it writes.
    rm -f "$mounted/room"
    set +e
    "$kelvane" scan "$big" "${full[@]}" >/dev/null 2>"$work/err.txt"
    code=$?
    set -e
    [[ $code == 1 ]] || fail "full disk: the scan that filled the disk ended with $code"
    grep -q "There is no space left on the disk that holds the library." "$work/err.txt" ||
        fail "full disk: the scan that filled the disk said: $(cat "$work/err.txt")"
    lists=$("$kelvane" lists "${full[@]}" --json | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')
    [[ $lists == 1 ]] || fail "full disk: $lists lists right after the failed scan, not 1"
    rm -f "$mounted/filler"
    said=$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("PRAGMA integrity_check").fetchone()[0])' "$mounted/Library.sqlite")
    [[ $said == ok ]] || fail "full disk: integrity_check says $said"
else
    echo "note: no tmpfs can be mounted here; the full disk is left to the store's tests" >&2
fi

((failures == 0)) || exit 1
echo "hostile library tests passed"
