#!/usr/bin/env bash
# `kelprobe columns-plan`: the sections of a list-mode and a tree-mode
# header in order, a sort indicator only on a shown column, widths from a
# layout kept sane, and wrong input refused.
#
#   bash tools/kelprobe/tests/columns_plan_test.sh PATH/TO/kelprobe
set -euo pipefail
kelprobe=$1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

check() {
    local label=$1 script=$2
    shift 2
    local out
    out=$("$kelprobe" columns-plan "$@") || { fail "$label: exit $?"; return; }
    python3 -c "import json,sys; p=json.loads(sys.argv[1]); ids=[s['identifier'] for s in p['sections']]; $script" "$out" ||
        fail "$label"
}

check "default list" \
    'assert ids == ["artwork","name","date","kind","size","path"], ids; assert p["sortIndicator"] is None; assert p["sections"][4]["alignment"] == "right" and p["sections"][4]["firstSort"] == "descending"' \
    --mode list
check "tree with check column and sort" \
    'assert ids == ["checked","name","treeFiles","shareOfParent","kindMix","size"], ids; assert p["sortIndicator"] == {"identifier":"size","ascending":False}; assert p["treePosition"] == "name"; s=p["sections"]; assert s[5]["title"] == "Bytes" and s[5]["toolTip"] == "Size" and s[5]["width"] == 10000; assert s[0]["resizeMode"] == "fixed" and s[0]["width"] == 20' \
    --mode tree --sort size,desc \
    --layout '{"columns":[{"id":"size","width":1e308},{"id":"name","width":200}],"titles":{"size":"Bytes"},"checkColumn":true}'
check "tree with folder files, repeated column" \
    'assert ids == ["name","shareOfParent","kindMix","folderFilesCount"], ids; assert p["sections"][0]["minimumWidth"] == 80 and p["sections"][0]["width"] == 80' \
    --mode tree --layout '{"columns":[{"id":"folderFilesCount","width":80},{"id":"name","width":3},{"id":"folderFilesCount","width":90}],"titles":{}}'
check "sort on a hidden column" 'assert p["sortIndicator"] is None' --mode list --sort album

"$kelprobe" columns-plan --mode grid >/dev/null 2>&1 && fail "unknown mode accepted"
[[ $("$kelprobe" columns-plan --mode list --sort zork >/dev/null 2>&1; echo $?) == 2 ]] || fail "unknown sort column"
[[ $("$kelprobe" columns-plan --mode list --layout '{"columns":[{"id":"zork","width":1}],"titles":{}}' >/dev/null 2>&1; echo $?) == 1 ]] ||
    fail "bad layout"

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "columns-plan probe: all passed"
