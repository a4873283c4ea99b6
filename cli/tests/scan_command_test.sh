#!/usr/bin/env bash
# kelvane scan and kelvane lists through the binary: a fixture tree scans
# into one finished list whose counts equal find's and du's, a second scan
# gives a second list with the same counts, a held library lock refuses a
# scan, and Ctrl-C (SIGINT) cancels a running scan and leaves no list.
#
#   bash cli/tests/scan_command_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelclitest-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
. "$(dirname "$0")/isolated_preferences.sh"
. "$(dirname "$0")/scan_helpers.sh"
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

tree=$work/My\ Tree
mkdir -p "$tree/docs/deep" "$tree/empty"
printf 'hello\n' >"$tree/readme.txt"
head -c 1500 /dev/zero >"$tree/docs/a.md"
head -c 70000 /dev/zero >"$tree/docs/deep/b.bin"
: >"$tree/docs/deep/empty.dat"
ln -s readme.txt "$tree/link.txt"
library=$work/Library.sqlite

files=$(find "$tree" -mindepth 1 ! -type d | wc -l)
folders=$(find "$tree" -type d | wc -l)
bytes=$(find "$tree" ! -type d -print0 | du -cb --apparent-size --files0-from=- | tail -1 | cut -f1)

summary=$("$kelvane" scan --library "$library" "$tree" 2>/dev/null)
[[ $summary =~ ^Scanned\ My\ Tree:\ $files\ items,\ .*\.$ ]] || fail "summary: $summary"
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "second scan"

json=$("$kelvane" lists --library "$library" --json)
python3 - "$json" "$files" "$folders" "$bytes" <<'PY' || fail "lists: $json"
import json, sys
lists = json.loads(sys.argv[1])
files, folders, size = map(int, sys.argv[2:])
assert len(lists) == 2, lists
for entry in lists:
    assert entry["state"] == "finished", entry
    assert entry["rows"] == files and entry["folderRows"] == 0, entry
    assert entry["folders"] == folders, entry
    assert entry["bytes"] == size, entry
PY
grep -q "My Tree" <<<"$("$kelvane" lists --library "$library")" || fail "lists table"

# One writer per library.
if command -v flock >/dev/null; then
    # Held until this test lets it go, and checked held before the scan: a
    # fixed wait runs out on a loaded machine.
    flock "$library.lock" bash -c 'while [[ ! -e $0 ]]; do sleep 0.05; done' "$work/release" &
    holder=$!
    for _ in $(seq 200); do flock -n "$library.lock" true || break; sleep 0.05; done
    if "$kelvane" scan --library "$library" "$tree" >/dev/null 2>"$work/locked.txt"; then
        fail "a scan ran while the library was locked"
    fi
    grep -q "another scan is writing" "$work/locked.txt" || fail "lock message"
    touch "$work/release"
    wait "$holder" 2>/dev/null || true
fi

# Missing paths are refused before anything is written.
if "$kelvane" scan --library "$library" "$work/nothing-here" >/dev/null 2>&1; then
    fail "a missing path was scanned"
fi

# Ctrl-C: a scan big enough to be caught running is interrupted once its
# list appears, and its list is gone afterwards, and so is the folder it
# was the first scan of.
big=$work/big
big_tree "$big" 60 1000
cancel_library=$work/Cancel.sqlite
"$kelvane" scan --library "$cancel_library" "$big" >/dev/null 2>&1 &
scan=$!
caught=0
for _ in $(seq 1 400); do
    if grep -q '"scanning"' <<<"$("$kelvane" lists --library "$cancel_library" --json 2>/dev/null)"; then
        kill -INT "$scan"
        caught=1
        break
    fi
    kill -0 "$scan" 2>/dev/null || break
    sleep 0.02
done
status=0
wait "$scan" || status=$?
if [[ $caught == 1 ]]; then
    [[ $status == 130 ]] || fail "cancelled scan exited with $status"
    left=$("$kelvane" lists --library "$cancel_library" --json)
    [[ $(echo "$left" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))') == 0 ]] ||
        fail "a cancelled scan left a list: $left"
    # The folder's first scan was the one cancelled: no folder is tracked
    # without a finished scan.
    tracked=$("$kelvane" history --library "$cancel_library" --json)
    [[ $(echo "$tracked" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))') == 0 ]] ||
        fail "a cancelled first scan left a tracked folder: $tracked"
    # A first scan that finishes tracks its folder.
    "$kelvane" scan --library "$cancel_library" "$big/d1" >/dev/null 2>&1 || fail "scan of d1"
    [[ $("$kelvane" history --library "$cancel_library" --json | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))') == 1 ]] ||
        fail "a finished first scan tracks its folder"
else
    echo "note: the scan ended before it could be interrupted" >&2
fi

if [[ $failures == 0 ]]; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
    exit 1
fi
