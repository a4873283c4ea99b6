#!/usr/bin/env bash
# The library through the binary when things go wrong: the one-writer lock
# follows the library file whatever its spelling, a hard-linked library and
# an empty library name are refused, and a scan killed with SIGKILL at
# several moments leaves a sound library that shows no partial list as
# finished and takes the next scan, which removes the dead scan's list.
#
#   bash cli/tests/library_safety_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelsafetytest-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

tree=$work/tree
mkdir -p "$tree/a/b"
printf 'hello\n' >"$tree/a/one.txt"
printf 'world\n' >"$tree/a/b/two.txt"
library=$work/lib/Library.sqlite
mkdir -p "$work/lib"
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "first scan"

# A symbolic link to the library meets the same lock.
ln -s "$library" "$work/link.sqlite"
if command -v flock >/dev/null; then
    # Held until this test lets it go, and checked held before the scan: a
    # fixed wait ran out on a loaded machine.
    flock "$library.lock" bash -c 'while [[ ! -e $0 ]]; do sleep 0.05; done' "$work/release" &
    holder=$!
    for _ in $(seq 200); do flock -n "$library.lock" true || break; sleep 0.05; done
    if "$kelvane" scan --library "$work/link.sqlite" "$tree" >/dev/null 2>"$work/locked.txt"; then
        fail "a scan through a symbolic link ran while the library was locked"
    fi
    grep -q "another scan is writing" "$work/locked.txt" || fail "lock message through a link"
    touch "$work/release"
    wait "$holder" 2>/dev/null || true
fi
"$kelvane" scan --library "$work/link.sqlite" "$tree" >/dev/null 2>&1 || fail "scan through a link"
[[ -L $work/link.sqlite ]] || fail "the link was replaced"
[[ ! -e $work/link.sqlite-wal && ! -e $work/link.sqlite.lock ]] || fail "files beside the link"
count=$("$kelvane" lists --library "$work/link.sqlite" --json |
    python3 -c 'import json,sys; print(len(json.load(sys.stdin)))')
[[ $count == 2 ]] || fail "lists through the link: $count"

# A second hard link would give SQLite a second log: refused, nothing written.
ln "$library" "$work/hard.sqlite"
if "$kelvane" scan --library "$work/hard.sqlite" "$tree" >/dev/null 2>"$work/hard.txt"; then
    fail "a scan into a hard-linked library ran"
fi
grep -q "hard links" "$work/hard.txt" || fail "hard link message: $(cat "$work/hard.txt")"
if "$kelvane" lists --library "$library" >/dev/null 2>&1; then
    fail "lists read a hard-linked library"
fi
rm "$work/hard.sqlite"

# No library name: refused, and nothing appears in the current folder.
mkdir "$work/cwd"
if (cd "$work/cwd" && "$kelvane" scan --library "" "$tree" >/dev/null 2>&1); then
    fail "a scan with an empty library name succeeded"
fi
[[ -z $(ls -A "$work/cwd") ]] || fail "files left by an empty library name: $(ls -A "$work/cwd")"

# SIGKILL at several moments of a scan long enough to be caught.
big=$work/big
for d in $(seq 1 30); do
    mkdir -p "$big/d$d"
    (cd "$big/d$d" && seq -f "f%g.txt" 1 800 | xargs touch)
    head -c 200000 /dev/urandom >"$big/d$d/blob.bin"
done
expected=$(find "$big" -mindepth 1 ! -type d | wc -l)
crash=$work/Crash.sqlite
check_library() {
    local moment=$1
    if command -v sqlite3 >/dev/null; then
        local integrity
        integrity=$(sqlite3 "$crash" "PRAGMA integrity_check" 2>&1)
        [[ $integrity == ok ]] || fail "integrity after a kill $moment: $integrity"
    fi
    "$kelvane" lists --library "$crash" --json | python3 -c '
import json, sys
expected = int(sys.argv[1])
for entry in json.load(sys.stdin):
    if entry["state"] == "finished":
        assert entry["rows"] == expected, entry
' "$expected" || fail "a partial list shows as finished after a kill $moment"
}
for moment in 0.05 0.3 0.8 1.5 3; do
    "$kelvane" scan --library "$crash" --checksums "$big" >/dev/null 2>&1 &
    scan=$!
    sleep "$moment"
    kill -KILL "$scan" 2>/dev/null || true
    wait "$scan" 2>/dev/null || true
    check_library "at ${moment}s"
done
"$kelvane" scan --library "$crash" "$tree" >/dev/null 2>"$work/after.txt" ||
    fail "the scan after the kills was refused: $(cat "$work/after.txt")"
"$kelvane" lists --library "$crash" --json | python3 -c '
import json, sys
states = [entry["state"] for entry in json.load(sys.stdin)]
assert "scanning" not in states, states
' || fail "a killed scan's list is still there after the next scan"

if [[ $failures == 0 ]]; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
    exit 1
fi
