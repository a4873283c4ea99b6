#!/usr/bin/env bash
# kelvane copy through the binary: every organisation copies the listed
# files with equal contents, modes, modification times and user attributes;
# keep-both numbering, skip reporting, date folders in a chosen time zone
# and locale, a planted link in the destination, an unreadable source, and
# Ctrl-C during a large copy leaving no partial or temporary file.
#
#   bash cli/tests/copy_command_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelcopytest-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
py=/usr/bin/python3
[[ -x $py ]] || py=python3

tree=$work/tree
mkdir -p "$tree/docs/deep" "$tree/pics"
printf 'hello\n' >"$tree/readme.txt"
head -c 150000 /dev/urandom >"$tree/docs/a.md"
head -c 7000 /dev/urandom >"$tree/docs/deep/b.bin"
printf 'photo' >"$tree/pics/Photo.JPG"
chmod 0640 "$tree/docs/a.md"
touch -d '2024-01-05 02:00 UTC' "$tree/pics/Photo.JPG"
touch -d '2024-03-15 12:00 UTC' "$tree/docs/deep/b.bin"
ln -s readme.txt "$tree/link.txt"
attributes=yes
$py -c 'import os,sys; os.setxattr(sys.argv[1], "user.xdg.tags", b"Red,Blue")' "$tree/readme.txt" \
    2>/dev/null || attributes=no
library=$work/Library.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"
list=$("$kelvane" lists --library "$library" --json | $py -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')

# Same contents, mode and modification time for each source and its copy.
same_file() {
    cmp -s "$1" "$2" || return 1
    [[ $(stat -c '%a %Y' "$1") == $(stat -c '%a %Y' "$2") ]]
}

for organize in flat structure kind extension tag modified added created; do
    dest=$work/dest-$organize
    mkdir -p "$dest"
    out=$("$kelvane" copy --library "$library" "$list" "$dest" --organize "$organize" 2>"$work/err") ||
        fail "$organize exit $?: $(cat "$work/err")"
    [[ $out == "Copied 5 files; 0 failed." ]] || fail "$organize summary: $out"
    for file in readme.txt docs/a.md docs/deep/b.bin pics/Photo.JPG; do
        copy=$(find "$dest" -name "$(basename "$file")" -type f | head -1)
        [[ -n $copy ]] && same_file "$tree/$file" "$copy" || fail "$organize: copy of $file"
    done
    [[ $(find "$dest" -name link.txt -type l | wc -l) == 1 ]] || fail "$organize: link"
    if [[ $attributes == yes ]]; then
        tags=$($py -c 'import os,sys; print(os.getxattr(sys.argv[1], "user.xdg.tags").decode())' \
            "$(find "$dest" -name readme.txt)")
        [[ $tags == "Red,Blue" ]] || fail "$organize: tags '$tags'"
    fi
    [[ -z $(find "$dest" -name '.*.kel-*') ]] || fail "$organize: temporary copies left"
done
diff -r "$tree" "$work/dest-structure" >/dev/null || fail "structure differs from the source"
[[ -f $work/dest-extension/JPG/Photo.JPG ]] || fail "extension folder"

# Dates in the chosen zone and locale.
dest=$work/dates
TZ=America/Los_Angeles "$kelvane" copy --library "$library" "$list" "$dest" --organize modified \
    --dates day --locale en_US >/dev/null 2>&1 || fail "dates"
[[ -f "$dest/Jan 4, 2024/Photo.JPG" ]] || fail "TZ date folder: $(ls "$dest")"
dest=$work/dates-de
"$kelvane" copy --library "$library" "$list" "$dest" --organize modified --dates month \
    --locale de_DE --time-zone UTC >/dev/null 2>&1 || fail "German dates"
[[ -f "$dest/März 2024/b.bin" ]] || fail "German month folder: $(ls "$dest")"
"$kelvane" copy --library "$library" "$list" "$dest" --time-zone Nowhere/Else >/dev/null 2>&1 &&
    fail "unknown zone accepted"

# Conflicts: keep-both numbering after "a 2"; skip lists the source path.
dest=$work/flat
mkdir -p "$dest"
for round in 1 2 3; do
    "$kelvane" copy --library "$library" "$list" "$dest" --conflict keep-both >/dev/null 2>&1 ||
        fail "keep-both $round"
done
[[ -f "$dest/readme 3.txt" && -f "$dest/readme 2.txt" ]] || fail "keep-both names: $(ls "$dest")"
json=$("$kelvane" copy --library "$library" "$list" "$dest" --json 2>/dev/null) || fail "skip"
$py - "$json" "$tree" <<'PY' || fail "skip json: $json"
import json, sys
result = json.loads(sys.argv[1])
assert result["copied"] == [] and result["failures"] == [] and not result["cancelled"], result
assert sys.argv[2] + "/readme.txt" in result["skipped"], result
PY
# Skips are counted with their reason, listed with --verbose, and no failure.
out=$("$kelvane" copy --library "$library" "$list" "$dest" 2>/dev/null) || fail "skip exit code"
grep -qx "Copied 0 files; 5 skipped: a file of that name exists; 0 failed." <<<"$out" ||
    fail "skip summary: $out"
out=$("$kelvane" copy --library "$library" "$list" "$dest" --verbose 2>/dev/null)
grep -qxF "skipped	$tree/readme.txt	a file of that name exists" <<<"$out" ||
    fail "--verbose lists the skipped files: $out"

# A link planted where a subfolder would go never leads outside.
dest=$work/planted
mkdir -p "$dest" "$work/outside"
ln -s "$work/outside" "$dest/docs"
"$kelvane" copy --library "$library" "$list" "$dest" --organize structure >/dev/null 2>&1 &&
    fail "planted link: exit 0"
[[ -z $(ls -A "$work/outside") ]] || fail "wrote outside the destination"

# An unreadable source fails alone (the permission override dropped: CI runs as root).
if setpriv --bounding-set -dac_override,-dac_read_search true 2>/dev/null; then
    chmod 000 "$tree/docs/a.md"
    dest=$work/unreadable
    out=$(setpriv --bounding-set -dac_override,-dac_read_search "$kelvane" copy \
        --library "$library" "$list" "$dest" 2>"$work/err") && fail "unreadable: exit 0"
    grep -q "a.md: The file can't be read." "$work/err" || fail "unreadable: $(cat "$work/err")"
    [[ $out == "Copied 4 files; 1 failed." ]] || fail "unreadable summary: $out"
    chmod 0640 "$tree/docs/a.md"
else
    echo "skipped: setpriv can't drop the permission override here" >&2
fi

# Ctrl-C during a large copy: exit 130, nothing partial, and skip copies it later.
big=$work/big
mkdir -p "$big"
head -c 1M /dev/urandom >"$big/big.bin"
truncate -s 1G "$big/big.bin"
biglibrary=$work/Big.sqlite
"$kelvane" scan --library "$biglibrary" "$big" >/dev/null 2>&1 || fail "big scan"
dest=$work/bigdest
mkdir -p "$dest"
"$kelvane" copy --library "$biglibrary" 1 "$dest" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 500); do
    [[ -n $(find "$dest" -name '.big.bin.kel-*' 2>/dev/null) ]] && break
    sleep 0.01
done
kill -INT "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
if [[ $status == 0 ]]; then
    echo "note: the large copy ended before Ctrl-C arrived" >&2
else
    [[ $status == 130 ]] || fail "cancelled copy exit $status"
    [[ ! -e $dest/big.bin ]] || fail "partial file at the target"
fi
[[ -z $(find "$dest" -name '.*.kel-*') ]] || fail "temporary copy left after Ctrl-C"
"$kelvane" copy --library "$biglibrary" 1 "$dest" --conflict skip >/dev/null 2>&1 || fail "rerun"
cmp -s "$big/big.bin" "$dest/big.bin" || fail "rerun copy differs"

if ((failures)); then
    echo "$failures failed" >&2
    exit 1
fi
echo "copy command: all passed"
