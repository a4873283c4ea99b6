#!/usr/bin/env bash
# Counts in the sentences are grouped by thousands ("1,200"), whatever the
# locale, in every command that says one: verify, the duplicates card of
# insights, `action stats`, `action duplicates`, `action verify`, `action
# items`; and `verify FOLDER --write-manifest FILE` with no manifest says
# how many files it wrote in one sentence, with no line per file (the
# report has those).
#
#   bash cli/tests/counts_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
test_name=counts
. "$(dirname "$0")/isolated_home.sh"
export LANG=C LC_ALL=C

# 1,200 files in 600 pairs of copies, in 2 folders, scanned with checksums.
tree=$work/Many
mkdir -p "$tree/one" "$tree/two"
for i in $(seq 600); do
    printf 'file %s' "$i" >"$tree/one/$i.txt"
    printf 'file %s' "$i" >"$tree/two/$i.txt"
done
"$kelvane" scan --checksums "$tree" >/dev/null 2>"$work/err" || fail "scan: $(cat "$work/err")"
"$kelvane" duplicates 1 --annotate >/dev/null 2>"$work/err" || fail "duplicates --annotate: $(cat "$work/err")"
# The actions read a folder the application (or an action) scanned once:
# scanned again by one, with the folder's own profile (checksums).
"$kelvane" action scan-folder "$tree" >/dev/null 2>"$work/err" || fail "scan-folder: $(cat "$work/err")"

# Each row: the command, then " => " and the sentence (an extended regular
# expression) one line of its standard output must be.
cases=(
    "verify --list 1 => All 1,200 files are intact\\."
    "insights 1 =>   1,200 files in 600 duplicate sets\\. Keeping one copy of each frees .*"
    "action stats Many => 1,200 files in [0-9]+ folders, .*"
    "action duplicates Many => 600 sets of duplicates, 1,200 files\\. .* could be freed\\."
    "action verify Many => All 1,200 files are intact\\."
    "action scan-again Many => Scanned Many: 1,20[0-9] items, .*"
    "verify $tree --write-manifest $work/Many.sha256 => Wrote the checksums of 1,200 files to $work/Many\\.sha256\\."
)
for row in "${cases[@]}"; do
    command=${row%% => *} expected=${row#* => }
    read -r -a words <<<"$command"
    "$kelvane" "${words[@]}" >"$work/out" 2>"$work/err"
    code=$?
    [[ $code == 0 ]] || fail "$command: exit $code: $(cat "$work/err")"
    grep -Eqx -- "$expected" "$work/out" || fail "$command: '$expected' not in: $(head -3 "$work/out")"
done

# The manifest alone: its sentence and nothing else; every file is in it.
"$kelvane" verify "$tree" --write-manifest "$work/again.sha256" >"$work/out" 2>"$work/err" ||
    fail "write-manifest: $(cat "$work/err")"
[[ $(wc -l <"$work/out") == 1 ]] || fail "write-manifest prints one line, not $(wc -l <"$work/out")"
[[ $(wc -l <"$work/again.sha256") == 1200 ]] || fail "the manifest lists $(wc -l <"$work/again.sha256") files"
(cd "$tree" && sha256sum -c --quiet "$work/again.sha256") || fail "sha256sum -c reads the manifest"
# With --report the lines are in the report, not on standard output.
"$kelvane" verify "$tree" --write-manifest "$work/third.sha256" --report "$work/report.csv" \
    >"$work/out" 2>"$work/err" || fail "write-manifest --report: $(cat "$work/err")"
[[ $(wc -l <"$work/out") == 1 ]] || fail "write-manifest --report prints $(wc -l <"$work/out") lines"
[[ $(grep -c '\.txt' "$work/report.csv") == 1200 ]] || fail "the report lists every file"
# With a manifest to check against: the check's sentence, then the manifest's.
"$kelvane" verify "$tree" "$work/again.sha256" --write-manifest "$work/fourth.sha256" >"$work/out" 2>"$work/err" ||
    fail "check and write: $(cat "$work/err")"
[[ $(cat "$work/out") == "All 1,200 files are intact."$'\n'"Wrote the checksums of 1,200 files to $work/fourth.sha256." ]] ||
    fail "check and write: $(cat "$work/out")"

[[ $failures == 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "counts: all passed"
