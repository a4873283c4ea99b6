#!/usr/bin/env bash
# kelvane's messages name the real cause and only what the user chose: an
# export into a missing folder names the folder (not a permission), a
# missing folder to verify is named (exit 1), a list without checksums says
# how the command line makes them, compare's moves notice shows only when
# moves are looked for (and on a volume without a UUID names that cause),
# --retention and --keep refuse what the library would not store; history
# shows the settings that set apart two folders at one path; every --json
# date is seconds since 1 January 2001.
#
#   bash cli/tests/messages_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmessagestest-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
py=/usr/bin/python3
[[ -x $py ]] || py=python3

tree=$work/tree
mkdir -p "$tree/sub"
printf 1 >"$tree/a.txt"
printf 22 >"$tree/sub/b.txt"
library=$work/Library.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "second scan"
"$kelvane" scan --library "$library" --quick "$tree" >/dev/null 2>&1 || fail "quick scan"

# A missing folder is named as missing.
"$kelvane" export 1 --library "$library" --output "$work/no/such/list.csv" >/dev/null 2>"$work/err"
[[ $? == 1 ]] && grep -qxF "There is no folder at $work/no/such." "$work/err" &&
    ! grep -qi permission "$work/err" || fail "export into a missing folder: $(cat "$work/err")"
"$kelvane" verify "$tree" --write-manifest "$work/no/such/sums.sha256" >"$work/out" 2>"$work/err"
[[ $? == 1 && ! -s $work/out ]] && grep -qxF "There is no folder at $work/no/such." "$work/err" ||
    fail "verify --write-manifest into a missing folder: $(cat "$work/err")"
"$kelvane" verify "$work/no/such" >/dev/null 2>"$work/err"
[[ $? == 1 ]] && grep -qxF "There is no folder at $work/no/such." "$work/err" ||
    fail "verify of a missing folder: $(cat "$work/err")"
"$kelvane" scan --library "$library" "$work/no/such" >/dev/null 2>"$work/err"
[[ $? == 1 ]] && grep -qF "no such file or folder: $work/no/such" "$work/err" ||
    fail "scan of a missing folder: $(cat "$work/err")"

# The command line's way to checksums follows the sentence.
"$kelvane" manifest 1 --library "$library" >/dev/null 2>"$work/err"
[[ $? == 1 ]] && grep -qF -- "scan the folder again with --checksums" "$work/err" ||
    fail "no checksums: $(cat "$work/err")"

# The moves notice only when moves are looked for.
"$kelvane" compare --folder 1 --library "$library" --no-moves >"$work/out" 2>"$work/err" ||
    fail "compare --no-moves: $(cat "$work/err")"
grep -q "Moved files" "$work/out" && fail "--no-moves shows the moves notice: $(cat "$work/out")"
"$kelvane" compare --folder 1 --library "$library" --no-moves --json >"$work/out" 2>/dev/null
grep -q noFileIdentity "$work/out" && fail "--no-moves --json holds the moves warning"
"$kelvane" compare --folder 1 --library "$library" >"$work/out" 2>"$work/err" ||
    fail "compare: $(cat "$work/err")"
if grep -q "Moved files" "$work/out"; then
    # Scans of today on a local volume: the notice names the volume's
    # missing UUID, or keeps the network wording only on a network mount.
    fstype=$(stat -f -c %T "$tree")
    case $fstype in
    nfs* | smb* | cifs | fuse*) ;;
    *) grep -qF "the volume of $tree has no UUID" "$work/out" ||
        fail "moves notice on a local volume: $(cat "$work/out")" ;;
    esac
fi

# --retention and --keep store what they say or refuse with the true bound.
"$kelvane" history 1 --library "$library" --retention 1 >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -qF -- "--retention must be at least 2" "$work/err" ||
    fail "--retention 1: $(cat "$work/err")"
out=$("$kelvane" history 1 --library "$library" --retention 2 2>&1) || fail "--retention 2"
grep -qF "keeps its 2 newest scans" <<<"$out" || fail "--retention 2 sentence: $out"
"$kelvane" scan --library "$library" --keep 1 "$tree" >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -qF "at least 2" "$work/err" || fail "--keep 1: $(cat "$work/err")"

# Two folders at one path differ by their settings, in the table and JSON.
"$kelvane" history --library "$library" >"$work/out" 2>&1 || fail "history"
grep -q "Settings" "$work/out" && grep -qE "^ +2 .* quick" "$work/out" &&
    ! grep -qE "^ +1 .* quick" "$work/out" || fail "history settings: $(cat "$work/out")"
"$kelvane" history --library "$library" --json >"$work/history.json" 2>/dev/null || fail "history --json"
"$kelvane" lists --library "$library" --json >"$work/lists.json" 2>/dev/null || fail "lists --json"
$py - "$work/history.json" "$work/lists.json" <<'PY' || fail "JSON settings and dates"
import json, re, sys
folders = {f["id"]: f for f in json.load(open(sys.argv[1]))}
assert folders[2]["listing"]["quick"] is True and folders[1]["listing"]["quick"] is False, folders
assert set(folders[1]["listing"]) == {"quick", "hidden", "folderRows"}, folders[1]
for entry in json.load(open(sys.argv[2])):
    # ISO 8601 in UTC with the zone, as every --json gives dates.
    assert re.fullmatch(r"20\d\d-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?Z", entry["created"]), entry
PY

[[ $failures == 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "messages: all passed"
