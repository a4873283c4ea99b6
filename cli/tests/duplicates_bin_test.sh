#!/usr/bin/env bash
# kelvane duplicates --bin through the binary, with the home trash inside the
# test folder (XDG_DATA_HOME):
#   - without --yes nothing moves; with --yes the surplus copies go to the
#     Trash, trash-list (when installed) shows them with their original
#     paths, two "a.jpg" from different folders both survive, and moving
#     each back to its Path= gives byte-identical files;
#   - a library whose paths leave the list's folders moves nothing, nor
#     does a folder of the list replaced by a link after the scan;
#   - in a private mount namespace (skipped when not permitted): a tmpfs
#     file goes to that volume's .Trash-$uid with a relative Path=, a
#     .Trash without the sticky bit is not used, one with it is unless its
#     $uid folder is a link or open to others, a
#     read-only volume fails the move and keeps the file, and a file seen
#     through a bind mount is one file, not a copy to move.
#
#   bash cli/tests/duplicates_bin_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelbin-XXXXXX")
cleanup() { chmod -R u+rwX "$work" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
export XDG_DATA_HOME=$work/data
uid=$(id -u)

newest_list() { "$kelvane" lists --library "$1" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])'; }

# ---- Plan, move, trash-list, restore ----
tree=$work/tree
mkdir -p "$tree/keep" "$tree/one" "$tree/two" "$tree/x" "$tree/y"
head -c 20000 /dev/urandom >"$tree/keep/a.jpg"
cp "$tree/keep/a.jpg" "$tree/one/a.jpg"
cp "$tree/keep/a.jpg" "$tree/two/a.jpg"
printf 'document\n' >"$tree/x/doc.txt"
printf 'document\n' >"$tree/y/doc.txt"
touch -d '2020-01-01' "$tree/keep/a.jpg" "$tree/x/doc.txt"
sha_a=$(sha256sum <"$tree/keep/a.jpg" | cut -d' ' -f1)
library=$work/Library.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"
list=$(newest_list "$library")

plan=$("$kelvane" duplicates "$list" --library "$library" --bin --keep OLDEST 2>/dev/null) || fail "plan"
[[ $(head -1 <<<"$plan") == "3 files, 40.0 KB, would be moved to the Trash." ]] || fail "plan sentence: $plan"
[[ -f $tree/one/a.jpg && -f $tree/two/a.jpg && -f $tree/y/doc.txt ]] || fail "moved without --yes"
"$kelvane" duplicates "$list" --library "$library" --bin --keep oldest --json 2>/dev/null |
    python3 -c '
import json, sys
plan = json.load(sys.stdin)
assert list(plan) == ["rule", "filesToRemove", "bytesFreed", "groups", "undecidedGroups"], plan
assert plan["rule"] == "oldest" and plan["filesToRemove"] == 3, plan
' || fail "plan json"
set +e
"$kelvane" duplicates "$list" --library "$library" --bin --keep biggest >/dev/null 2>&1
[[ $? == 2 ]] || fail "unknown rule is a usage error"
set -e

moved=$("$kelvane" duplicates "$list" --library "$library" --bin --keep oldest --yes 2>/dev/null) ||
    fail "move: $moved"
[[ $(head -1 <<<"$moved") == "Moved 3 files to the Trash, freeing 40.0 KB." ]] || fail "moved sentence: $moved"
[[ -f $tree/keep/a.jpg && -f $tree/x/doc.txt ]] || fail "a kept copy went"
[[ ! -e $tree/one/a.jpg && ! -e $tree/two/a.jpg && ! -e $tree/y/doc.txt ]] || fail "copies stayed"
[[ -f $XDG_DATA_HOME/Trash/files/a.jpg && -f $XDG_DATA_HOME/Trash/files/a.2.jpg ]] || fail "both a.jpg"
if command -v trash-list >/dev/null; then
    listed=$(trash-list 2>/dev/null || true)
    for p in "$tree/one/a.jpg" "$tree/two/a.jpg" "$tree/y/doc.txt"; do
        grep -qF " $p" <<<"$listed" || fail "trash-list lacks $p: $listed"
    done
else
    echo "trash-cli is not installed; trash-list check skipped" >&2
fi
# Put everything back where its .trashinfo says it came from.
for info in "$XDG_DATA_HOME"/Trash/info/*.trashinfo; do
    name=$(basename "$info" .trashinfo)
    original=$(python3 -c 'import sys, urllib.parse
for line in open(sys.argv[1]):
    if line.startswith("Path="): print(urllib.parse.unquote(line[5:].strip()))' "$info")
    mv "$XDG_DATA_HOME/Trash/files/$name" "$original"
    rm "$info"
done
for f in one/a.jpg two/a.jpg; do
    [[ $(sha256sum <"$tree/$f" | cut -d' ' -f1) == "$sha_a" ]] || fail "restored $f differs"
done
cmp -s "$tree/x/doc.txt" "$tree/y/doc.txt" || fail "restored doc differs"

# ---- A library whose paths leave the list's folders moves nothing ----
cp "$library" "$work/stray.sqlite"
python3 - "$work/stray.sqlite" "$tree" <<'PY2'
import json, sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("UPDATE list SET roots = ?", (json.dumps(["file://" + sys.argv[2] + "/keep"]),))
c.commit()
PY2
set +e
out=$("$kelvane" duplicates "$list" --library "$work/stray.sqlite" --bin --keep oldest --yes 2>&1)
code=$?
set -e
[[ $code == 1 ]] || fail "stray paths exit $code: $out"
grep -q "outside its folders" <<<"$out" || fail "stray paths: $out"
[[ -f $tree/one/a.jpg ]] || fail "a stray path moved"

# ---- A folder replaced by a link after the scan ----
# The scanned folder's "sub" becomes a link to a folder outside it holding a
# copy under the same name: nothing outside the list's folders goes.
swap=$work/swap
mkdir -p "$swap/list/sub" "$swap/outside"
printf 'same bytes\n' >"$swap/list/keep.txt"
cp "$swap/list/keep.txt" "$swap/list/sub/copy.txt"
cp "$swap/list/keep.txt" "$swap/outside/copy.txt"
touch -d '2020-01-01' "$swap/list/keep.txt"
"$kelvane" scan --library "$work/swap.sqlite" "$swap/list" >/dev/null 2>&1 || fail "swap scan"
rm -r "$swap/list/sub"
ln -s "$swap/outside" "$swap/list/sub"
set +e
out=$("$kelvane" duplicates "$(newest_list "$work/swap.sqlite")" --library "$work/swap.sqlite" \
    --bin --keep oldest --yes 2>&1)
set -e
[[ -f $swap/outside/copy.txt ]] || fail "a file outside the list's folders went to the Trash: $out"
grep -q "Moved 0 files" <<<"$out" || fail "swapped folder: $out"

# ---- Volumes in a private mount namespace ----
probe=$work/probe
mkdir -p "$probe"
if unshare -m sh -c "mount --make-rprivate / && mount -t tmpfs none '$probe' && umount '$probe'" 2>/dev/null; then
    export kelvane work uid
    unshare -m bash -euo pipefail <<'NS' || fail "mount namespace checks"
mount --make-rprivate /
bad=0
no() { echo "FAIL: $*" >&2; bad=1; }
lib=$work/ns.sqlite
newest() { "$kelvane" lists --library "$lib" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])'; }
runbin() { "$kelvane" duplicates "$(newest)" --library "$lib" --bin --keep nearest --yes 2>&1; }

# A tmpfs volume: its own .Trash-$uid, Path= relative to the mount point.
vol=$work/vol; mkdir -p "$vol"; mount -t tmpfs none "$vol"
mkdir "$vol/deep"; printf 'same on tmpfs\n' >"$vol/k.txt"; cp "$vol/k.txt" "$vol/deep/c.txt"
mkdir "$vol/.Trash"   # no sticky bit: not to be used
"$kelvane" scan --library "$lib" "$vol" >/dev/null 2>&1
runbin >/dev/null || no "tmpfs move"
[[ -f $vol/.Trash-$uid/files/c.txt ]] || no "not in .Trash-$uid"
grep -qx 'Path=deep/c.txt' "$vol/.Trash-$uid/info/c.txt.trashinfo" || no "relative Path="
[[ -z $(ls -A "$vol/.Trash") ]] || no ".Trash without sticky bit used"
umount "$vol"

# A .Trash with the sticky bit: $topdir/.Trash/$uid.
mount -t tmpfs none "$vol"
mkdir -m 1777 "$vol/.Trash"; mkdir "$vol/deep"
printf 'sticky\n' >"$vol/k.txt"; cp "$vol/k.txt" "$vol/deep/c.txt"
"$kelvane" scan --library "$lib" "$vol" >/dev/null 2>&1
runbin >/dev/null || no "sticky move"
[[ -f $vol/.Trash/$uid/files/c.txt ]] || no "not in .Trash/$uid"
umount "$vol"

# A .Trash with the sticky bit whose $uid is a link, or open to others:
# .Trash-$uid instead, and nothing goes through the link.
for bad_own in link open; do
    mount -t tmpfs none "$vol"
    mkdir -m 1777 "$vol/.Trash"; mkdir "$vol/deep" "$vol/elsewhere"
    if [[ $bad_own == link ]]; then
        ln -s "$vol/elsewhere" "$vol/.Trash/$uid"
    else
        mkdir -m 0777 "$vol/.Trash/$uid"; chmod 0777 "$vol/.Trash/$uid"
    fi
    printf 'own %s\n' "$bad_own" >"$vol/k.txt"; cp "$vol/k.txt" "$vol/deep/c.txt"
    "$kelvane" scan --library "$lib" "$vol" >/dev/null 2>&1
    runbin >/dev/null || no "move with a $bad_own .Trash/$uid"
    [[ -f $vol/.Trash-$uid/files/c.txt ]] || no "not in .Trash-$uid with a $bad_own .Trash/$uid"
    [[ -z $(ls -A "$vol/elsewhere") ]] || no "moved through the $bad_own .Trash/$uid"
    umount "$vol"
done

# A read-only volume: the move fails and the file stays.
mount -t tmpfs none "$vol"
mkdir "$vol/deep"; printf 'read only\n' >"$vol/k.txt"; cp "$vol/k.txt" "$vol/deep/c.txt"
"$kelvane" scan --library "$lib" "$vol" >/dev/null 2>&1
mount -o remount,ro "$vol"
set +e; out=$(runbin); code=$?; set -e
[[ $code == 1 ]] || no "read-only exit $code: $out"
[[ -f $vol/deep/c.txt ]] || no "read-only file went"
grep -q "Could not be moved" <<<"$out" || no "read-only report: $out"
umount "$vol"

# A file seen through a bind mount is one file under two names: no set,
# nothing moved.
bt=$work/bindtree; mkdir -p "$bt/orig" "$bt/bound"
printf 'bound\n' >"$bt/orig/f"
mount --bind "$bt/orig" "$bt/bound"
"$kelvane" scan --library "$lib" "$bt/orig" "$bt/bound" >/dev/null 2>&1
out=$(runbin)
grep -q "Moved 0 files" <<<"$out" || no "bind mount: $out"
[[ -f $bt/bound/f ]] || no "bind-mounted name went"
[[ -f $bt/orig/f ]] || no "bind-mounted keeper went"
umount "$bt/bound"
exit $bad
NS
else
    echo "private mount namespaces are not permitted; volume checks skipped" >&2
fi

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "duplicates --bin: all checks passed"
