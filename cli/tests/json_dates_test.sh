#!/usr/bin/env bash
# Every date the commands print with --json is ISO 8601 in UTC with its
# zone ("2024-03-05T14:00:00Z", milliseconds where the date has them), as
# the JSON export writes dates: over a table of commands and the keys that
# hold their dates. A stored form keeps its own: a card's query keeps its
# relative date.
#
#   bash cli/tests/json_dates_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
test_name=jsondates
. "$(dirname "$0")/isolated_home.sh"
py=/usr/bin/python3
[[ -x $py ]] || py=python3

tree=$work/Photos
mkdir -p "$tree"
printf 'alpha' >"$tree/a.txt"
printf 'alpha' >"$tree/b.txt"
touch -d '2021-06-01 12:00:00.25' "$tree/a.txt"
touch -d '2021-06-02 12:00:00' "$tree/b.txt"
"$kelvane" scan "$tree" >/dev/null 2>&1 || fail "first scan"
printf 'gamma' >"$tree/c.txt"
"$kelvane" scan "$tree" >/dev/null 2>&1 || fail "second scan"

# Each row: the command, " => ", and the keys whose every value (at any
# depth, null apart) must be such a date; at least one must be there.
cases=(
    "lists --json => created"
    "history --json => created finished"
    "history 1 --json => created finished"
    "history 1 --versions a.txt --json => scanned"
    "stats 2 --json => modified"
    "duplicates 2 --json => modified"
    "duplicates 2 --bin --keep newest --json => modified"
)
cd "$tree"
for row in "${cases[@]}"; do
    command=${row%% => *} keys=${row#* => }
    read -r -a words <<<"$command"
    "$kelvane" "${words[@]}" >"$work/out.json" 2>"$work/err" || fail "$command: $(cat "$work/err")"
    $py - "$work/out.json" $keys <<'PY' || fail "$command: dates under $keys"
import json, re, sys
doc = json.load(open(sys.argv[1]))
keys = set(sys.argv[2:])
form = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?Z")
found = []
def walk(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key in keys and value is not None:
                found.append(value)
            else:
                walk(value)
    elif isinstance(node, list):
        for value in node:
            walk(value)
walk(doc)
assert found, "no date under %s" % keys
bad = [v for v in found if not isinstance(v, str) or not form.fullmatch(v)]
assert not bad, bad
PY
done
# A fraction of a second is kept; a whole second has none.
"$kelvane" stats 2 --json | $py -c '
import json, sys
dates = sorted(f["modified"] for f in json.load(sys.stdin)["largestFiles"])
assert "2021-06-01T12:00:00.250Z" in dates and "2021-06-02T12:00:00Z" in dates, dates' ||
    fail "stats --json: the fraction of a second"
# The cards keep their stored query.
"$kelvane" insights 2 --json --now 2030-01-01T00:00:00Z | $py -c '
import json, sys
cards = json.load(sys.stdin)
assert any("query" in c for c in cards), cards' || fail "insights --json keeps the cards' queries"

[[ $failures == 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "json dates: all passed"
