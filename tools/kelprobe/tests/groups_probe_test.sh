#!/usr/bin/env bash
# The group index through the binaries: on a scanned fixture without
# packages, `kelprobe groups LIST --by kind` has the counts and bytes of the
# `byKind` buckets of `kelvane stats LIST --json`; by extension photo.JPG
# and photo.jpg share "JPG" and "notes." and a name without a dot fall
# into "No extension", last; by folder the scan's top files are
# titled with the root's name.
#
#   bash tools/kelprobe/tests/groups_probe_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$1
kelprobe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelgroups-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

export XDG_CONFIG_HOME=$work/config
tree=$work/Fixture
mkdir -p "$tree/docs" "$tree/pics/trip"
printf 'x%.0s' {1..300} >"$tree/docs/report.txt"
printf '%%PDF-1.4\n%%%%EOF\n' >"$tree/docs/paper.pdf"
printf 'y%.0s' {1..20} >"$tree/pics/photo.JPG"
printf 'y%.0s' {1..40} >"$tree/pics/trip/photo.jpg"
printf 'z%.0s' {1..7} >"$tree/.profile"
printf 'n' >"$tree/notes."
printf 'm' >"$tree/Makefile"
printf 'l' >"$tree/caf$(printf '\xe9').txt"
library=$work/lib.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"
list=$("$kelvane" lists --library "$library" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')

kinds=$("$kelprobe" groups "$list" --by kind --library "$library" --json) || fail "groups by kind"
stats=$("$kelvane" stats "$list" --library "$library" --json) || fail "stats"
python3 - "$kinds" "$stats" <<'PY' || fail "kind groups differ from the stats' kinds"
import json, sys
groups, stats = json.loads(sys.argv[1]), json.loads(sys.argv[2])
titles = {"image": "Images", "video": "Videos", "audio": "Audio", "text": "Text", "pdf": "PDF",
          "application": "Applications", "folder": "Folders", "other": "Other"}
def buckets(value):
    if isinstance(value, dict):
        for key in ("byKind", "kinds"):
            if key in value:
                return value[key]
        for v in value.values():
            found = buckets(v)
            if found is not None:
                return found
    return None
byKind = buckets(stats)
assert byKind is not None, "no byKind in stats"
want = {}
for b in byKind:
    want[titles.get(str(b["key"]).lower(), b["key"])] = (b["count"], b["bytes"])
have = {g["title"]: (g["count"], g["bytes"]) for g in groups["groups"]}
assert have == want, (have, want)
PY

extensions=$("$kelprobe" groups "$list" --by fileExtension --library "$library" --json) || fail "groups by extension"
python3 - "$extensions" <<'PY' || fail "extension groups"
import json, sys
groups = json.loads(sys.argv[1])["groups"]
titles = [g["title"] for g in groups]
assert titles == ["JPG", "PDF", "TXT", "No extension"], titles
# notes. and Makefile (the scan leaves the hidden .profile out).
assert groups[0]["count"] == 2 and groups[-1]["count"] == 2, groups
assert [g["headerRow"] for g in groups] == [0, 3, 5, 8], groups
PY

folders=$("$kelprobe" groups "$list" --by folder --library "$library" --json) || fail "groups by folder"
python3 - "$folders" <<'PY' || fail "folder groups"
import json, sys
titles = [g["title"] for g in json.loads(sys.argv[1])["groups"]]
assert titles == ["Fixture", "Fixture \u25b8 docs", "Fixture \u25b8 pics",
                  "Fixture \u25b8 pics \u25b8 trip"], titles
PY

"$kelprobe" groups "$list" --by colour --library "$library" >/dev/null 2>&1 && fail "an unknown grouping was taken"

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "groups probe: ok"
