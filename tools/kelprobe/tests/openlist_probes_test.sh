#!/usr/bin/env bash
# The open-list state through the binaries: `kelprobe openlist` gives the
# count and totals `kelprobe view --totals` gives for the same options,
# keeps only selected rows that stay in the view, and `kelprobe session`
# decodes a saved session of a preferences file (null without one).
#
#   bash tools/kelprobe/tests/openlist_probes_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$1
kelprobe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelopenlist-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

export XDG_CONFIG_HOME=$work/config
tree=$work/tree
mkdir -p "$tree/docs/deep" "$tree/pics"
printf 'tax report' >"$tree/docs/tax 2023.txt"
printf 'x%.0s' {1..5000} >"$tree/docs/deep/big.txt"
printf 'y%.0s' {1..20} >"$tree/pics/a.jpg"
printf 'z%.0s' {1..900} >"$tree/pics/b.jpg"
printf '' >"$tree/empty.txt"
library=$work/lib.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"
list=$("$kelvane" lists --library "$library" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')

# Same count and totals as the view probe for the same options.
compare() {
    local label=$1; shift
    local -a open_opts=() view_opts=()
    while [[ $# -gt 0 && $1 != "::" ]]; do open_opts+=("$1"); shift; done
    shift
    view_opts=("$@")
    local open view
    open=$("$kelprobe" openlist "$library" "$list" "${open_opts[@]}") || { fail "$label: openlist"; return; }
    view=$("$kelprobe" view "$library" "$list" --totals --size 0 "${view_opts[@]}") || { fail "$label: view"; return; }
    python3 - "$open" "$view" <<'PY' || fail "$label"
import json, sys
o, v = json.loads(sys.argv[1]), json.loads(sys.argv[2])
assert o["version"] >= 1, o
assert o["count"] == v["count"], (o["count"], v["count"])
assert o["totals"] == v["totals"], (o["totals"], v["totals"])
assert o["count"] == o["totals"]["count"], o
assert isinstance(o["lastRefreshSeconds"], (int, float)) and o["lastRefreshSeconds"] >= 0, o
PY
}

compare "no options" --sort path :: --sort path
compare "files only" --files-only :: --files-only
compare "folders first by size" --folders-first --sort size,desc :: --folders-first --sort size,desc
compare "search" --search "tax" :: --search "tax"
compare "larger than" --larger-than 100 :: --filter '{"column":"size","op":"gt","value":100}'
compare "kind" --kind text :: --filter '{"kind":["text"]}'
compare "kind and size" --kind text --larger-than 100 :: \
    --filter '{"and":[{"kind":["text"]},{"column":"size","op":"gt","value":100}]}'
compare "scope" --scope "$tree/docs" :: --scope "$tree/docs"

# Selected rows stay only while they are in the view.
all=$("$kelprobe" openlist "$library" "$list" --sort path)
python3 - "$all" "$("$kelprobe" openlist "$library" "$list" --kind image --select 0 1 2 3 4 5 6 7 8 9 --sort path)" <<'PY' || fail "selection"
import json, sys
every, images = json.loads(sys.argv[1]), json.loads(sys.argv[2])
assert images["count"] == 2, images
assert sorted(images["selection"]) == sorted(images["firstRows"]), images
assert set(images["firstRows"]) <= set(every["firstRows"]), (images, every)
PY

# Usage errors.
"$kelprobe" openlist "$library" "$list" --kind nonsense >/dev/null 2>&1 && fail "unknown kind accepted"
"$kelprobe" openlist "$library" "$list" --larger-than -1 >/dev/null 2>&1 && fail "negative size accepted"

# The saved session of a preferences file.
prefs=$work/prefs.json
echo '{}' >"$prefs"
[[ $("$kelprobe" session "$prefs") == null ]] || fail "no session gives null"
python3 - "$prefs" <<'PY'
import base64, json, sys
state = {"listID": 3, "layout": "tree", "sort": [{"column": "size", "ascending": False}],
         "foldersFirst": True, "kind": 1, "modifiedBeforeAmount": 3, "modifiedBeforeUnit": "w",
         "search": "tax"}
data = {"$data": base64.b64encode(json.dumps(state).encode()).decode()}
json.dump({"LastSession": data}, open(sys.argv[1], "w"))
PY
python3 - "$("$kelprobe" session "$prefs")" <<'PY' || fail "session decoded"
import json, sys
s = json.loads(sys.argv[1])
assert s["listID"] == 3 and s["layout"] == "tree" and s["foldersFirst"] is True, s
assert s["modifiedBeforeAmount"] == 3 and s["modifiedBeforeUnit"] == "w", s
assert s["sort"] == [{"column": "size", "ascending": False}], s
assert "scope" not in s and "extraFilter" not in s, s
PY
python3 - "$prefs" <<'PY'
import base64, json, sys
state = {"listID": 3, "layout": "tree", "sort": [], "foldersFirst": "yes", "search": ""}
data = {"$data": base64.b64encode(json.dumps(state).encode()).decode()}
json.dump({"LastSession": data}, open(sys.argv[1], "w"))
PY
[[ $("$kelprobe" session "$prefs") == null ]] || fail "a wrong type gives null"

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "openlist probes passed"
