#!/usr/bin/env bash
# The application-side probes through the binaries: `kelvane scan` stores
# the profile the profile store selects (the "Default" preset without
# preferences, the selected preset otherwise, changed by the scan's
# options), `kelprobe layouts` reads a preferences file, and a bookmark
# resolves while its folder exists and fails once it is gone.
#
#   bash tools/kelprobe/tests/app_probes_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$1
kelprobe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelappprobe-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

export XDG_CONFIG_HOME=$work/config
config=$XDG_CONFIG_HOME/Kelvane
tree=$work/tree
mkdir -p "$tree/sub"
printf 'x' >"$tree/a.txt"
printf 'y' >"$tree/sub/b.txt"

# Compares the profile of the newest list with the store's selected profile
# after the given changes (Python assignments on `expected`).
check_profile() {
    local library=$1 changes=$2 label=$3
    python3 - "$("$kelprobe" list-profiles "$library")" "$("$kelprobe" presets)" "$changes" <<'PY' ||
import json, sys
lists = json.loads(sys.argv[1])
expected = json.loads(sys.argv[2])["scanProfile"]
exec(sys.argv[3])
assert lists[0]["profile"] == expected, (lists[0]["profile"], expected)
PY
        fail "$label"
}

# No preferences: the "Default" preset, folders listed.
"$kelvane" scan --library "$work/a.sqlite" "$tree" >/dev/null 2>&1 || fail "scan without preferences"
check_profile "$work/a.sqlite" 'assert expected["name"] == "Default" and expected["includeFolders"]' \
    "default preset"
[[ ! -e $config/preferences.json ]] || fail "a scan wrote the preferences"

# The selected preset ("Full audit" here), then changed by the options.
mkdir -p "$config"
echo '{"LastScanProfile": "a7b00000-0000-4000-8000-000000000007"}' >"$config/preferences.json"
"$kelvane" scan --library "$work/b.sqlite" --quick "$tree" >/dev/null 2>&1 || fail "scan with a preset"
check_profile "$work/b.sqlite" 'assert expected["name"] == "Full audit"; expected["quickScan"] = True' \
    "selected preset with --quick"

# Layouts from a preferences file: one saved set, one bad owner key dropped.
python3 - "$config/preferences.json" <<'PY'
import base64, json, sys
layout = {"columns": [{"id": "name", "width": 100}], "titles": {}}
data = lambda v: {"$data": base64.b64encode(json.dumps(v).encode()).decode()}
json.dump({"ColumnSets4": data({"Mine": layout}),
           "ColumnLayoutsByOwner": data({"l3": layout, "bogus": layout}),
           "ActiveColumnSet": "Mine"}, open(sys.argv[1], "w"))
PY
python3 - "$("$kelprobe" layouts --prefs "$config/preferences.json" --resolve Mine)" <<'PY' ||
import json, sys
out = json.loads(sys.argv[1])
assert list(out["savedSets"]) == ["Mine"], out
assert list(out["ownLayouts"]) == ["l3"], out
assert out["activeSetName"] == "Mine", out
assert out["resolved"]["columns"] == [{"id": "name", "width": 100}], out
assert [c["id"] for c in out["appLayout"]["columns"]] == ["name", "date", "kind", "size", "path"]
PY
    fail "layouts from preferences"
[[ $("$kelprobe" layouts | python3 -c 'import json,sys; print([s["name"] for s in json.load(sys.stdin)["builtInSets"]])') == "['Basic', 'Photographer', 'Auditor', 'Music', 'Video']" ]] ||
    fail "built-in sets"

# A bookmark resolves in place, not stale; gone, it resolves nowhere.
data=$("$kelprobe" bookmark make "$tree/sub" | python3 -c 'import json,sys; print(json.load(sys.stdin)["data"])')
"$kelprobe" bookmark resolve "$data" | tail -1 | grep -qx "$tree/sub" || fail "bookmark in place"
rm -rf "$tree/sub"
if "$kelprobe" bookmark resolve "$data" >/dev/null 2>&1; then fail "a gone folder resolved"; fi
if "$kelprobe" bookmark make "$tree/sub" >/dev/null 2>&1; then fail "bookmark of a gone folder"; fi

# The model at launch keeps the three newest of five unsaved plain lists
# (two roots each, so never a tracked folder's scan), and its lists equal
# `kelvane lists --json` afterwards.
rm -f "$config/preferences.json"
mkdir -p "$work/two"
printf 'z' >"$work/two/c.txt"
for _ in 1 2 3 4 5; do
    "$kelvane" scan --library "$work/c.sqlite" "$tree/a.txt" "$work/two" >/dev/null 2>&1 ||
        fail "plain scan"
done
state=$("$kelprobe" app-state --library "$work/c.sqlite" --config "$config")
lists=$("$kelvane" lists --library "$work/c.sqlite" --json)
python3 - "$state" "$lists" <<'PY' || fail "app-state: $state"
import json, sys
state, lists = json.loads(sys.argv[1]), json.loads(sys.argv[2])
assert state["isLibraryReady"] and not state["isTemporaryLibrary"], state
assert state["presentedError"] is None, state
assert len(state["lists"]) == 3, state["lists"]
assert state["lists"] == lists, (state["lists"], lists)
PY
bad=$work/notalibrary
mkdir -p "$bad"
python3 - "$("$kelprobe" app-state --library "$bad" --config "$config")" <<'PY' || fail "temporary library"
import json, sys
state = json.loads(sys.argv[1])
assert state["isLibraryReady"] and state["isTemporaryLibrary"], state
assert state["presentedError"]["message"].startswith("Your library couldn"), state
assert state["launchSteps"] == [], state
PY

if [[ $failures == 0 ]]; then
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
    exit 1
fi
