#!/usr/bin/env bash
# A library that can only be read: in a read-only folder, or a read-only
# file in a writable folder. Reading commands read it and leave nothing
# beside it; writing commands say it is read-only in one sentence, without
# SQL; a library that needs an update it can't get says so.
#
#   bash cli/tests/readonly_library_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelreadonlytest-XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Root writes whatever the modes say: run the tool without that override.
run=()
if [[ $(id -u) == 0 ]]; then
    if ! setpriv --bounding-set -dac_override,-dac_read_search true 2>/dev/null; then
        echo "skipped: setpriv can't drop the permission override here" >&2
        exit 0
    fi
    run=(setpriv --bounding-set -dac_override,-dac_read_search --)
fi

tree=$work/tree
mkdir -p "$tree/a"
printf 'hello\n' >"$tree/a/one.txt"
printf 'world\n' >"$tree/two.txt"
library=$work/lib/Library.sqlite
mkdir -p "$work/lib"
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "first scan"
rm -f "$library.lock"
before=$(ls -A "$work/lib")

# Every reading command here must succeed and leave the folder as it was.
reads() {
    local where=$1
    "${run[@]}" "$kelvane" lists --library "$library" >"$work/out.txt" 2>"$work/err.txt" ||
        fail "$where: lists: $(cat "$work/err.txt")"
    grep -q "finished" "$work/out.txt" || fail "$where: lists shows no list"
    count=$("${run[@]}" "$kelvane" lists --library "$library" --json |
        python3 -c 'import json,sys; print(len(json.load(sys.stdin)))') || true
    [[ $count == 1 ]] || fail "$where: lists --json: $count"
    "${run[@]}" "$kelvane" stats --library "$library" 1 >"$work/out.txt" 2>"$work/err.txt" ||
        fail "$where: stats: $(cat "$work/err.txt")"
    "${run[@]}" "$kelvane" export --library "$library" 1 --output - --format csv \
        >"$work/out.txt" 2>"$work/err.txt" || fail "$where: export: $(cat "$work/err.txt")"
    grep -q "one.txt" "$work/out.txt" || fail "$where: export lacks a file"
    "${run[@]}" "$kelvane" history --library "$library" >/dev/null 2>"$work/err.txt" ||
        fail "$where: history: $(cat "$work/err.txt")"
    [[ $(ls -A "$work/lib") == "$before" ]] ||
        fail "$where: files appeared beside the library: $(ls -A "$work/lib" | tr '\n' ' ')"
}

# A write must be refused with the read-only sentence and no SQL.
refusedWrite() {
    local where=$1
    if "${run[@]}" "$kelvane" scan --library "$library" "$tree" >/dev/null 2>"$work/err.txt"; then
        fail "$where: a scan wrote a read-only library"
    fi
    grep -q "is read-only, so it can’t be changed." "$work/err.txt" ||
        fail "$where: write message: $(cat "$work/err.txt")"
    if grep -qiE "insert|select|sqlite error|statement" "$work/err.txt"; then
        fail "$where: the write message shows SQL: $(cat "$work/err.txt")"
    fi
}

# 1. A read-only folder holding a read-only library.
chmod 444 "$library"
chmod 555 "$work/lib"
reads "read-only folder"
refusedWrite "read-only folder"
[[ $(ls -A "$work/lib") == "$before" ]] || fail "read-only folder: files after the refused write"

# 2. A read-only library file in a writable folder: no log files are made
# (read-only ones would stop every later writer).
chmod 755 "$work/lib"
reads "read-only file"
refusedWrite "read-only file"
rm -f "$library.lock"
[[ $(ls -A "$work/lib") == "$before" ]] ||
    fail "read-only file: files after the refused write: $(ls -A "$work/lib" | tr '\n' ' ')"

# Given write permission back, the library takes the next scan.
chmod 644 "$library"
"${run[@]}" "$kelvane" scan --library "$library" "$tree" >/dev/null 2>"$work/err.txt" ||
    fail "a scan after write permission came back: $(cat "$work/err.txt")"
rm -f "$library.lock"

# 3. A library of an earlier build (a migration not recorded) that can't
# be written: one clear sentence.
migrations=$(python3 -c '
import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM kel_migration").fetchone()[0])
' "$library")
python3 - "$library" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
last = db.execute("SELECT identifier FROM kel_migration ORDER BY rowid DESC LIMIT 1").fetchone()[0]
db.execute("DELETE FROM kel_migration WHERE identifier = ?", (last,))
db.commit()
db.close()
EOF
before=$(ls -A "$work/lib")
chmod 444 "$library"
chmod 555 "$work/lib"
if "${run[@]}" "$kelvane" lists --library "$library" >/dev/null 2>"$work/err.txt"; then
    fail "an outdated read-only library was listed"
fi
grep -q "was made by an earlier version and can’t be updated" "$work/err.txt" ||
    fail "outdated library message: $(cat "$work/err.txt")"
if grep -qiE "insert|create|sqlite error" "$work/err.txt"; then
    fail "the outdated library message shows SQL: $(cat "$work/err.txt")"
fi
[[ $(ls -A "$work/lib") == "$before" ]] || fail "outdated library: files appeared"
chmod 755 "$work/lib"

# The same library, writable again, is brought up to date and read.
chmod 644 "$library"
"${run[@]}" "$kelvane" lists --library "$library" >"$work/out.txt" 2>"$work/err.txt" ||
    fail "an outdated writable library: $(cat "$work/err.txt")"
grep -q "finished" "$work/out.txt" || fail "an outdated writable library lists nothing"
recorded=$(python3 -c '
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(db.execute("SELECT count(*) FROM kel_migration").fetchone()[0])
' "$library")
[[ $recorded == "$migrations" ]] || fail "the update was not recorded: $recorded of $migrations"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "read-only library tests passed"
