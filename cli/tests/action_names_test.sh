#!/usr/bin/env bash
# How `kelvane action` finds what it works on, with no application
# running: a FOLDER or ITEM is its id, its name or its path (absolute, or
# relative to the current folder), for every action; a name or path that
# nothing answers to is "No list or folder “NAME” in the library.", while
# an id of a folder that was forgotten "isn’t in your library any more";
# and a list scanned from several folders with checksums is verified at
# its folders.
#
#   bash cli/tests/action_names_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
test_name=actionnames
. "$(dirname "$0")/isolated_home.sh"
lq=$'\xE2\x80\x9C' rq=$'\xE2\x80\x9D'
gone="That folder or list isn"$'\xE2\x80\x99'"t in your library any more."

tree=$work/Photos
mkdir -p "$tree/2024" "$work/Notes" "$work/Letters"
printf 'alpha' >"$tree/a.jpg"
printf 'beta' >"$tree/2024/b.jpg"
printf 'gamma' >"$work/Notes/c.txt"
printf 'delta' >"$work/Letters/d.txt"
"$kelvane" action scan-folder "$tree" >/dev/null 2>"$work/err" || fail "scan-folder: $(cat "$work/err")"

# A FOLDER by id, name, absolute path, path with a trailing "/", relative
# path, for the actions that take a FOLDER or an ITEM.
cd "$work"
for folder in f1 Photos photos "$tree" "$tree/" ./Photos Photos/../Photos; do
    out=$("$kelvane" action scan-again "$folder" 2>"$work/err")
    [[ $? == 0 && $out == "Scanned Photos: "* ]] || fail "scan-again '$folder': $out $(cat "$work/err")"
done
for action in stats duplicates compare; do
    "$kelvane" action "$action" "$tree" >/dev/null 2>"$work/err" ||
        fail "$action by path: $(cat "$work/err")"
    "$kelvane" action "$action" ./Photos >/dev/null 2>"$work/err" ||
        fail "$action by relative path: $(cat "$work/err")"
done
out=$("$kelvane" action export "$tree" --format csv 2>"$work/err")
[[ $? == 0 && -f $out ]] || fail "export by path: $out $(cat "$work/err")"

# Names and paths that nothing answers to, and an id that is gone.
for name in Holidays "$work/Notes" ./Notes; do
    shown=$name
    [[ $name == ./Notes ]] && shown=$work/Notes
    for action in scan-again stats export verify; do
        "$kelvane" action "$action" "$name" >/dev/null 2>"$work/err"
        code=$?
        [[ $code == 1 && $(cat "$work/err") == "No list or folder ${lq}${shown}${rq} in the library." ]] ||
            fail "$action '$name': exit $code: $(cat "$work/err")"
    done
done
"$kelvane" scan "$work/Notes" >/dev/null 2>&1 || fail "scan of Notes"
"$kelvane" history 2 --forget --delete-scans >/dev/null 2>&1 || fail "forget Notes"
"$kelvane" action stats f2 >/dev/null 2>"$work/err"
[[ $? == 1 && $(cat "$work/err") == "$gone" ]] || fail "a forgotten folder's id: $(cat "$work/err")"
"$kelvane" action stats l99 >/dev/null 2>"$work/err"
[[ $? == 1 && $(cat "$work/err") == "$gone" ]] || fail "a list id that is gone: $(cat "$work/err")"
# The commands that take a FOLDER say the same of a path nothing tracks.
"$kelvane" history "$work/Letters" >/dev/null 2>"$work/err"
[[ $? == 1 && $(cat "$work/err") == "No list or folder ${lq}$work/Letters${rq} in the library." ]] ||
    fail "history of an untracked path: $(cat "$work/err")"

# A list of two folders, scanned with checksums: verified at its folders.
"$kelvane" scan --checksums --name Both "$work/Notes" "$work/Letters" >/dev/null 2>"$work/err" ||
    fail "scan of two folders: $(cat "$work/err")"
# (A list `kelvane scan` makes is no saved item: its id names it.)
both=l$("$kelvane" lists --json | python3 -c 'import json,sys; print([l["id"] for l in json.load(sys.stdin) if l["name"] == "Both"][0])')
out=$("$kelvane" action verify "$both" 2>"$work/err")
[[ $? == 0 && $out == "All 2 files are intact." ]] || fail "verify of two folders: $out $(cat "$work/err")"
printf 'changed' >"$work/Letters/d.txt"
out=$("$kelvane" action verify "$both" 2>"$work/err")
[[ $out == "1 changed, 1 intact." ]] || fail "verify of two folders, one changed: $out $(cat "$work/err")"

[[ $failures == 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "action names: all passed"
