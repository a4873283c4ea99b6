#!/usr/bin/env bash
# Folders a scan can't read are said, not only stored: the scan's summary
# counts them (their paths on request), a scan whose root can't be read
# fails, kelvane lists shows the count, and a root below a folder that can't
# be searched is not called missing. Runs without the permission override
# when run as root.
#
#   bash cli/tests/unreadable_folders_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelunreadabletest-XXXXXX")
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

run=("$kelvane")
if [[ $(id -u) == 0 ]]; then
    if ! setpriv --bounding-set -dac_override,-dac_read_search true 2>/dev/null; then
        echo "skipped: the permission override can't be dropped"
        exit 0
    fi
    run=(setpriv --bounding-set -dac_override,-dac_read_search "$kelvane")
fi

tree=$work/tree
mkdir -p "$tree/open" "$tree/shut1" "$tree/shut2" "$work/nosearch/inner"
printf 'x\n' >"$tree/open/a.txt"
printf 'y\n' >"$tree/shut1/b.txt"
chmod 000 "$tree/shut1" "$tree/shut2"
library=$work/Library.sqlite

out=$("${run[@]}" scan --library "$library" "$tree" 2>/dev/null) || fail "a scan with unreadable folders failed"
grep -qx "2 folders couldn't be read." <<<"$out" || fail "summary: $out"
out=$("${run[@]}" scan --library "$library" --show-unreadable "$tree" 2>/dev/null) || true
grep -q "shut1" <<<"$out" && grep -q "shut2" <<<"$out" || fail "paths on request: $out"
grep -q "2 folders couldn't be read." <<<"$("${run[@]}" lists --library "$library")" ||
    fail "lists doesn't show the unreadable folders"
grep -q '"unreadableFolders": 2' <<<"$("${run[@]}" lists --library "$library" --json)" ||
    fail "lists --json doesn't count the unreadable folders"

# The root itself can't be read: the scan fails.
if "${run[@]}" scan --library "$library" "$tree/shut2" >/dev/null 2>&1; then
    fail "a scan of an unreadable root succeeded"
fi

# A root below a folder without search permission is there, just unreachable.
chmod 600 "$work/nosearch"
err=$("${run[@]}" scan --library "$library" "$work/nosearch/inner" 2>&1 >/dev/null) || true
chmod 700 "$work/nosearch"
grep -q "no such file" <<<"$err" && fail "an unreachable root was called missing: $err"
grep -q "can't be reached" <<<"$err" || fail "unreachable root message: $err"

if [[ $failures == 0 ]]; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
    exit 1
fi
