#!/usr/bin/env bash
# `kelvane lists` names a tracked folder's scans as the window's sidebar
# names the folder: a folder scanned once with the "Documents" profile and
# once with "Full audit" shows as "tree (Documents)" and "tree (Full audit)",
# not "tree" twice, nor after the profile's options; a list given its own
# name with --name keeps it.
#
#   bash cli/tests/lists_names_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
test_name=listsnames
. "$(dirname "$0")/isolated_home.sh"
export LANG=C LC_ALL=C

tree=$work/tree
mkdir -p "$tree/sub"
echo a >"$tree/a.txt"
echo h >"$tree/.hidden"
"$kelvane" scan "$tree" >/dev/null 2>"$work/err" || fail "scan: $(cat "$work/err")"
# The built-in "Full audit" profile selected, as the window's scan menu does.
echo '{"LastScanProfile": "A7B00000-0000-4000-8000-000000000007"}' \
    >"$XDG_CONFIG_HOME/Kelvane/preferences.json"
"$kelvane" scan "$tree" >/dev/null 2>"$work/err" || fail "scan with Full audit: $(cat "$work/err")"
"$kelvane" scan --name "Audit copy" "$tree" >/dev/null 2>"$work/err" ||
    fail "scan --name: $(cat "$work/err")"
"$kelvane" lists >"$work/out" 2>"$work/err" || fail "lists: $(cat "$work/err")"

for name in "tree (Documents)" "tree (Full audit)" "Audit copy"; do
    grep -q "  $name\$" "$work/out" || fail "no list named \"$name\" in:
$(cat "$work/out")"
done
if grep -q "  tree\$\|included\|hidden files" "$work/out"; then
    fail "a bare or option-named list in:
$(cat "$work/out")"
fi

[ "$failures" -eq 0 ] && echo "lists names: ok"
exit "$((failures > 0))"
