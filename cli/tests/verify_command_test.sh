#!/usr/bin/env bash
# kelvane verify through the binary: an edited, a deleted and an added file
# are 1 changed, 1 missing and 1 new (and sha256sum -c agrees); a dangling
# link, an unreadable file and a FIFO are unreadable; a refreshed manifest
# verifies as intact and passes sha256sum -c --strict; a bag is searched
# only inside data/; absolute entries outside the folder are never read;
# --list checks the files of a list of two folders; names of any bytes
# read back from sha256sum's and kelvane's checksum files; skipped manifest
# lines are shown and fail the check; a bag alone names its manifest; a
# folder alone is checked against its own checksum file, and without one
# says what it looked for (exit 1) unless only asked to write a manifest;
# new files are reported but fail nothing; a file
# behind an unsearchable folder is unreadable; the report, JSON and exit
# codes; Ctrl-C stops a check with 130.
#
#   bash cli/tests/verify_command_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelverifytest-XXXXXX")
trap 'chmod -R u+rw "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
. "$(dirname "$0")/wait_until_open.sh"
run() {  # run CMD...: sets $status, $out and $err
    set +e
    "$@" >"$work/out.txt" 2>"$work/err.txt"
    status=$?
    set -e
    out=$(cat "$work/out.txt")
    err=$(cat "$work/err.txt")
}

dir=$work/dir
mkdir -p "$dir/sub"
for n in 1 2 3 4 5; do printf 'file %s\n' "$n" >"$dir/f$n.txt"; done
printf 'deep\n' >"$dir/sub/deep.txt"
printf 'comma\n' >"$dir/a,b.txt"
(cd "$dir" && sha256sum -- *.txt sub/*.txt >sums.sha256)

run "$kelvane" verify "$dir" "$dir/sums.sha256"
[[ $status == 0 && $out == "All 7 files are intact." ]] || fail "intact: $status $out"

printf 'edited\n' >"$dir/f1.txt"
rm "$dir/f2.txt"
printf 'added\n' >"$dir/added.txt"
run "$kelvane" verify "$dir" "$dir/sums.sha256" --report "$work/report.csv"
[[ $status == 1 ]] || fail "changes exited with $status"
[[ $(head -1 <<<"$out") == "1 changed, 1 missing, 1 new, 5 intact." ]] || fail "sentence: $out"
grep -qx $'changed\tf1.txt' <<<"$out" || fail "changed line"
grep -qx $'missing\tf2.txt' <<<"$out" || fail "missing line"
grep -qx $'new\tadded.txt' <<<"$out" || fail "new line"
grep -q 'sums.sha256' <<<"$out" && fail "the checksum file shows as new"
set +e
(cd "$dir" && sha256sum -c sums.sha256 >"$work/coreutils.txt" 2>/dev/null)
set -e
grep -qx 'f1.txt: FAILED' "$work/coreutils.txt" || fail "sha256sum disagrees on f1"
grep -qx 'f2.txt: FAILED open or read' "$work/coreutils.txt" || fail "sha256sum disagrees on f2"
head -1 "$work/report.csv" | grep -qx 'Status,Path,Algorithm,Expected,Actual,Size,Problem' ||
    fail "report header"
grep -q '^missing,f2.txt,SHA-256,[0-9a-f]\{64\},,,$' "$work/report.csv" || fail "report missing row"
grep -q '^ok,"a,b.txt",SHA-256,' "$work/report.csv" || fail "report quoted path"
[[ $(wc -l <"$work/report.csv") == 9 ]] || fail "report rows"

# Unreadable entries: a dangling link, a FIFO and a file without permission.
ln -s nowhere "$dir/dangling"
mkfifo "$dir/pipe"
printf 'secret\n' >"$dir/secret"
zero=$(printf '%064d' 0)
printf '%s  dangling\n%s  pipe\n%s  secret\n' "$zero" "$zero" "$zero" >"$work/odd.sha256"
chmod 000 "$dir/secret"
verify_odd() { timeout 20 "$kelvane" verify "$dir" "$work/odd.sha256" --no-new-files; }
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
    run setpriv --bounding-set -dac_override,-dac_read_search "$kelvane" verify "$dir" \
        "$work/odd.sha256" --no-new-files
else
    run verify_odd
fi
[[ $status == 1 ]] || fail "unreadable entries exited with $status"
grep -qx $'unreadable\tdangling\tNo such file or directory' <<<"$out" || fail "dangling: $out"
grep -q $'^unreadable\tpipe\t' <<<"$out" || fail "fifo: $out"
if [[ $(id -u) != 0 ]] || command -v setpriv >/dev/null; then
    grep -qx $'unreadable\tsecret\tPermission denied' <<<"$out" || fail "permission: $out"
fi
chmod 644 "$dir/secret"
rm "$dir/dangling" "$dir/pipe" "$dir/secret"

# The folder's own checksum file is found without naming it.
run "$kelvane" verify "$dir"
[[ $status == 1 ]] && grep -qx $'changed\tf1.txt' <<<"$out" || fail "found manifest: $status $out"
cp "$dir/sums.sha256" "$dir/SHA256SUMS"
run "$kelvane" verify "$dir"
[[ $status == 2 ]] && grep -qF "Several checksum manifests are in $dir." <<<"$err" &&
    grep -qF "SHA256SUMS, sums.sha256" <<<"$err" || fail "two found manifests: $status $err"
rm "$dir/SHA256SUMS"
mv "$dir/sums.sha256" "$work/old.sha256"
run "$kelvane" verify "$dir"
[[ $status == 1 ]] && grep -qxF "No checksum manifest found in $dir." <<<"$err" &&
    grep -q "^Looked for SHA256SUMS" <<<"$err" || fail "no manifest found: $status $err"

# A manifest of the folder as it is now: one sentence naming the file (no
# line per file, every one of which would be new), and a success.
run "$kelvane" verify "$dir" --write-manifest "$work/now.sha256"
[[ $status == 0 && $out == "Wrote the checksums of 7 files to $work/now.sha256." ]] ||
    fail "every file new: $status $out"
run "$kelvane" verify "$dir" "$work/now.sha256" --jobs 3
[[ $status == 0 && $out == "All 7 files are intact." ]] || fail "refreshed: $status $out"
# New files are reported and are no failure; a missing one is.
printf 'newer\n' >"$dir/newer.txt"
run "$kelvane" verify "$dir" "$work/now.sha256"
[[ $status == 0 && $(head -1 <<<"$out") == "1 new, 7 intact." ]] || fail "new file: $status $out"
rm "$dir/newer.txt"
(cd "$dir" && sha256sum -c --strict "$work/now.sha256" >/dev/null 2>&1) ||
    fail "sha256sum rejects the refreshed manifest"
run "$kelvane" verify "$dir" "$work/now.sha256" --json
grep -qF '"allOK": true' <<<"$out" || fail "--json allOK"
grep -qF '"wasStopped": false' <<<"$out" || fail "--json wasStopped"

# Entries outside the folder are never read.
printf '%s  /etc/passwd\n%s  ../x\n%s  f3.txt\n' "$zero" "$zero" \
    "$(sha256sum <"$dir/f3.txt" | cut -d' ' -f1)" >"$work/outside.sha256"
run "$kelvane" verify "$dir" "$work/outside.sha256" --no-new-files
grep -qx $'unreadable\t/etc/passwd\tThe path lies outside the verified folder.' <<<"$out" ||
    fail "outside: $out"
grep -q $'^[a-z]*\t\.\./x' <<<"$out" && fail "../x was checked"
grep -qx $'skipped\tline 2\t'"$zero"'  ../x' <<<"$out" || fail "../x not shown as skipped: $out"
[[ $(head -1 <<<"$out") == "1 unreadable, 1 intact. 1 line of the manifest was skipped." ]] ||
    fail "outside sentence: $out"

# A bag is searched only inside data/.
bag=$work/bag
mkdir -p "$bag/data"
printf 'x\n' >"$bag/data/x.txt"
printf 'BagIt-Version: 0.97\n' >"$bag/bagit.txt"
(cd "$bag" && sha256sum data/x.txt >manifest-sha256.txt)
printf 'extra\n' >"$bag/extra.txt"
printf 'y\n' >"$bag/data/y.txt"
run "$kelvane" verify "$bag" "$bag"
[[ $(head -1 <<<"$out") == "1 new, 1 intact." ]] || fail "bag: $out"
grep -qx $'new\tdata/y.txt' <<<"$out" || fail "bag new file"

# A list of two folders.
other=$work/other
mkdir -p "$other"
printf 'o\n' >"$other/o.txt"
library=$work/Library.sqlite
"$kelvane" scan --library "$library" --checksums "$dir" "$other" >/dev/null 2>&1
run "$kelvane" verify --list 1 --library "$library"
[[ $status == 0 && $out == "All 8 files are intact." ]] || fail "--list: $status $out"
printf 'changed\n' >"$other/o.txt"
run "$kelvane" verify --list 1 --library "$library"
grep -qx $'changed\t'"$other/o.txt" <<<"$out" || fail "--list second folder: $out"
"$kelvane" scan --library "$library" "$dir" >/dev/null 2>&1
run "$kelvane" verify --list 2 --library "$library"
[[ $status == 1 ]] || fail "no checksums exited with $status"
grep -qF "has no checksums. Scan it" <<<"$err" || fail "no checksums sentence: $err"

# Names as a Linux folder may hold them: what sha256sum and kelvane manifest
# write reads back as those very names, one Latin-1 name among UTF-8 ones
# included.
names=$work/names
mkdir -p "$names"
for name in 'end ' $'a\xe2\x80\xa8b' $'\xc2\x85x' $'\xc3\x85ngstr\xc3\xb6m' $'\xd1\x85' \
    $'caf\xe9' 'back\slash' $'new\nline' $'cr\rx' '#hash' ' lead' '*star' $'tab\t'; do
    printf '%s\n' "$name" >"$names/$name"
done
(cd "$names" && sha256sum -- * >"$work/names.sha256")
run "$kelvane" verify "$names" "$work/names.sha256"
[[ $status == 0 && $out == "All 13 files are intact." ]] || fail "sha256sum names: $status $out"
names_library=$work/Names.sqlite
"$kelvane" scan --library "$names_library" --checksums "$names" >/dev/null 2>&1
"$kelvane" manifest 1 --library "$names_library" --output "$work/listed.sha256" >/dev/null 2>&1 ||
    fail "manifest of the names"
run "$kelvane" verify "$names" "$work/listed.sha256"
[[ $status == 0 && $out == "All 13 files are intact." ]] || fail "manifest names: $status $out"

# Lines that give no entry are shown, and the files are never called intact.
{ cat "$work/names.sha256"; printf 'garbage line\n%s  ../x\n' "$zero"; } >"$work/skips.sha256"
run "$kelvane" verify "$names" "$work/skips.sha256"
[[ $status == 1 ]] || fail "skipped lines exited with $status"
[[ $(head -1 <<<"$out") == "13 intact. 2 lines of the manifest were skipped." ]] ||
    fail "skipped sentence: $out"
grep -qx $'skipped\tline 14\tgarbage line' <<<"$out" || fail "skipped line shown: $out"
grep -qx $'skipped\tline 15\t'"$zero"'  ../x' <<<"$out" || fail "refused line shown: $out"
run "$kelvane" verify "$names" "$work/skips.sha256" --json
grep -qF '"allOK": false' <<<"$out" || fail "--json allOK with skipped lines"
grep -qF '"skippedLines": 2' <<<"$out" || fail "--json skippedLines"

# A table's rows that give no entry are shown by row number.
printf 'path,sha256\n%s,%s\nno hash.txt,\n' "${names}/end " "$(sha256sum <"$names/end " | cut -d' ' -f1)" \
    >"$work/table.csv"
run "$kelvane" verify "$names" "$work/table.csv" --no-new-files
[[ $status == 1 && $(head -1 <<<"$out") == "1 intact. 1 row of the manifest was skipped." ]] ||
    fail "table sentence: $status $out"
grep -qx $'skipped\trow 2\tno hash.txt' <<<"$out" || fail "skipped row shown: $out"

# A name can't show reversed: a bidirectional override is escaped like a
# control character.
printf '%s  %s\n' "$zero" $'evil\xe2\x80\xaetxt.exe' >"$work/bidi.sha256"
run "$kelvane" verify "$names" "$work/bidi.sha256" --no-new-files
grep -qxF $'missing\tevil\\u202Etxt.exe' <<<"$out" || fail "bidi override shown raw: $out"

# A bag names its own manifest.
run "$kelvane" verify "$bag"
[[ $status == 0 && $(head -1 <<<"$out") == "1 new, 1 intact." ]] || fail "bag alone: $out"

# A listed file behind a folder that can't be searched is unreadable, not
# missing.
locked=$work/locked
mkdir -p "$locked/sub"
printf 'l\n' >"$locked/sub/l.txt"
(cd "$locked" && sha256sum sub/l.txt >"$work/locked.sha256")
chmod 600 "$locked/sub"
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
    run setpriv --bounding-set -dac_override,-dac_read_search "$kelvane" verify "$locked" \
        "$work/locked.sha256" --no-new-files
else
    run "$kelvane" verify "$locked" "$work/locked.sha256" --no-new-files
fi
chmod 700 "$locked/sub"
if [[ $(id -u) != 0 ]] || command -v setpriv >/dev/null; then
    grep -qx $'unreadable\tsub/l.txt\tPermission denied' <<<"$out" || fail "unsearchable: $out"
fi

# Usage and unreadable manifests.
run "$kelvane" verify
[[ $status == 2 ]] || fail "no arguments exited with $status"
run "$kelvane" verify "$dir" "$work/none.sha256"
[[ $status == 1 ]] || fail "missing manifest exited with $status"
grep -qF "“none.sha256” couldn’t be read." <<<"$err" || fail "unreadable sentence: $err"
printf 'nothing here\n' >"$work/empty.sha256"
run "$kelvane" verify "$dir" "$work/empty.sha256"
[[ $status == 1 ]] || fail "no checksums file exited with $status"
run "$kelvane" verify "$work" "$work/now.sha256" --no-new-files
grep -q "^Only 0% of the listed files are in " <<<"$err" || fail "presence warning: $err"

# Ctrl-C stops the check: 130 and the stopped result, nothing written. A
# sparse file is long to read but takes no room. Job control keeps SIGINT
# from being ignored by the background job.
big=$work/big
mkdir -p "$big"
truncate -s 8G "$big/sparse"
set -m
"$kelvane" verify "$big" --jobs 1 --write-manifest "$work/partial.sha256" \
    >"$work/stopped.txt" 2>/dev/null &
pid=$!
set +m
wait_until_open "$pid" "$big/sparse" || fail "the check never read the sparse file"
kill -INT "$pid" 2>/dev/null || true
set +e
wait "$pid"
status=$?
set -e
[[ $status == 130 ]] || fail "interrupted check exited with $status"
grep -qx "0 intact. The check was stopped before the end." "$work/stopped.txt" ||
    fail "stopped sentence: $(cat "$work/stopped.txt")"
[[ -e $work/partial.sha256 ]] && fail "a stopped check wrote its manifest"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "verify command: all checks passed"
