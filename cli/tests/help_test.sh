#!/usr/bin/env bash
# kelvane's help and its answers to mistakes, over every registered command:
# `help` lists each command (each cli/*Command.cpp among them), `CMD --help`,
# `CMD -h` and `help CMD` print one text on stdout with exit 0 that lists
# every option of the command's usage line, and the README lists the
# commands as help does; a misspelt command, option,
# column or format exits 2 naming the nearest; column names match in any
# case. Then export to standard output without --output (rows + header
# through wc -l, a workbook down a pipe), and --scope and --children
# with relative and missing paths.
#
#   bash cli/tests/help_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
sources=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelhelptest-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
py=/usr/bin/python3
[[ -x $py ]] || py=python3

# help: every command with a one-line purpose, on stdout, exit 0.
"$kelvane" help >"$work/help" 2>"$work/err"
[[ $? == 0 && ! -s $work/err ]] || fail "help exits 0 with nothing on stderr"
commands=$(sed -n '/^commands:/,/^$/p' "$work/help" | awk 'NF >= 2 {print $1}')
[[ $(echo "$commands" | wc -l) -ge 14 ]] || fail "help lists the commands: $commands"
for file in "$sources"/*Command.cpp; do
    name=$(basename "$file" Command.cpp | tr 'A-Z' 'a-z')
    grep -qx "$name" <<<"$commands" || fail "help leaves out $name"
done
# The README's command-line section lists the commands as help does.
sed -n '/^commands:/,/^$/p' "$work/help" | grep -v -e '^commands:' -e '^$' | while IFS= read -r line; do
    grep -qxF "   $line" "$sources/../README.md" || echo "$line"
done >"$work/unlisted"
[[ ! -s $work/unlisted ]] || fail "the README's command list differs from help: $(cat "$work/unlisted")"
"$kelvane" --help | cmp -s - "$work/help" || fail "--help prints help"
"$kelvane" -h | cmp -s - "$work/help" || fail "-h prints help"
"$kelvane" >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "^usage: kelvane COMMAND" "$work/err" || fail "no command: usage on stderr, exit 2"
"$kelvane" --version >"$work/out" 2>&1
[[ $? == 0 ]] && grep -Eqx "kelvane [0-9]+\.[0-9]+\.[0-9]+" "$work/out" || fail "--version: $(cat "$work/out")"

"$kelvane" scna >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "unknown command 'scna'. Did you mean scan?" "$work/err" ||
    fail "misspelt command: $(cat "$work/err")"
"$kelvane" help exprot >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "Did you mean export?" "$work/err" || fail "help of a misspelt command: $(cat "$work/err")"

# The table over every command.
for cmd in $commands; do
    "$kelvane" "$cmd" --help >"$work/$cmd.help" 2>"$work/err"
    [[ $? == 0 && ! -s $work/err ]] || fail "$cmd --help exits 0: $(cat "$work/err")"
    grep -q "^usage: kelvane $cmd" "$work/$cmd.help" || fail "$cmd --help starts with its usage"
    grep -q "^examples:" "$work/$cmd.help" || fail "$cmd --help gives examples"
    "$kelvane" "$cmd" -h 2>&1 | cmp -s - "$work/$cmd.help" || fail "$cmd -h is --help"
    "$kelvane" help "$cmd" 2>&1 | cmp -s - "$work/$cmd.help" || fail "help $cmd is --help"
    # Every option of the usage line has a line of its own.
    for option in $(sed -n '1,/^$/p' "$work/$cmd.help" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
        grep -qE -- "^  (-[a-z], )?$option( |$)" "$work/$cmd.help" || fail "$cmd --help leaves out $option"
    done
    first=$(grep -oE -- '^  (-[a-z], )?--[a-z][a-z-]*' "$work/$cmd.help" | head -1 | grep -oE -- '--[a-z-]+')
    if [[ -n $first ]]; then
        "$kelvane" "$cmd" 1 "${first}x" >/dev/null 2>"$work/err"
        [[ $? == 2 ]] && grep -q "unknown option '${first}x'. Did you mean .*$first" "$work/err" ||
            fail "$cmd ${first}x: $(cat "$work/err")"
    fi
    "$kelvane" "$cmd" --no-such-option-at-all >/dev/null 2>"$work/err"
    [[ $? == 2 ]] && grep -q "unknown option '--no-such-option-at-all'" "$work/err" ||
        fail "$cmd with an unknown option exits 2: $(cat "$work/err")"
done
for option in --quick --hidden --folders --checksums --folder-sizes --name --keep --show-unreadable --library; do
    grep -q -- "^  $option" "$work/scan.help" || fail "scan's help lists $option"
done
grep -q -- "--filter JSON" "$work/export.help" && grep -q '{"column":"size","op":"gt"' "$work/export.help" ||
    fail "export's help shows the --filter JSON form"
grep -q "kelvane columns" "$work/export.help" || fail "export's help points at kelvane columns"
# --search is the window's name search, and its help says so.
for cmd in export copy; do
    grep -q -- "--search TEXT .*names with words starting with TEXT" "$work/$cmd.help" ||
        fail "$cmd's help says how --search matches"
done
search=$work/search
mkdir -p "$search"
touch "$search/copyright.txt" "$search/My copy.doc" "$search/other.txt"
"$kelvane" scan --library "$work/Search.sqlite" "$search" >/dev/null 2>&1 || fail "scan of search"
for row in "copy:My copy.doc,copyright.txt" "opyright:" "COPYRIGHT:copyright.txt"; do
    text=${row%%:*} expected=${row#*:}
    found=$("$kelvane" export 1 --library "$work/Search.sqlite" --search "$text" --columns name 2>/dev/null |
        tail -n +2 | LC_ALL=C sort | paste -sd, -)
    [[ $found == "$expected" ]] || fail "--search $text finds '$found', not '$expected'"
done

# A list to export: three files, one of them in a subfolder.
tree=$work/tree
mkdir -p "$tree/sub"
printf 1 >"$tree/a.txt"
printf 22 >"$tree/b.txt"
printf 333 >"$tree/sub/c.txt"
library=$work/Library.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"

lines=$("$kelvane" export 1 --library "$library" --format csv 2>/dev/null | wc -l)
[[ $lines == 4 ]] || fail "export to stdout without --output: $lines lines, not 3 rows + header"
"$kelvane" export 1 --library "$library" >"$work/plain.csv" 2>/dev/null || fail "export without --output or --format"
head -1 "$work/plain.csv" | grep -q "File Name" || fail "standard output gets CSV by default"
"$kelvane" export 1 --library "$library" --columns NAME,Size,datecreated >"$work/cased.csv" 2>"$work/err" ||
    fail "column names in any case: $(cat "$work/err")"
head -1 "$work/cased.csv" | grep -q "^File Name,Size," || fail "cased columns: $(head -1 "$work/cased.csv")"
"$kelvane" export 1 --library "$library" --columns name,sise >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "unknown column 'sise'.*Did you mean size?" "$work/err" ||
    fail "misspelt column: $(cat "$work/err")"
"$kelvane" export 1 --library "$library" --sort Size,desc --format csv >/dev/null 2>"$work/err" ||
    fail "--sort with a cased column: $(cat "$work/err")"
"$kelvane" export 1 --library "$library" --format cvs >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "unknown format 'cvs'.*Did you mean csv?" "$work/err" ||
    fail "misspelt format: $(cat "$work/err")"

# A misspelt value of a fixed set names the nearest.
"$kelvane" copy 1 "$work/copy" --library "$library" --conflict keepboth >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "Did you mean keep-both?" "$work/err" || fail "misspelt --conflict: $(cat "$work/err")"
"$kelvane" compare 1 1 --library "$library" --changes --type aded >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "Did you mean added?" "$work/err" || fail "misspelt --type: $(cat "$work/err")"

# A workbook goes down a pipe (terminal_output_test.sh: never onto a terminal).
"$kelvane" export 1 --library "$library" --format xlsx 2>"$work/err" | cat >"$work/piped.xlsx"
[[ ${PIPESTATUS[0]} == 0 ]] || fail "xlsx down a pipe: $(cat "$work/err")"
$py - "$work/piped.xlsx" <<'PY' || fail "the piped workbook opens"
import sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
rows = list(book.worksheets[0].iter_rows(values_only=True))
assert len(rows) == 4, rows
PY

# Paths typed for a list's folders are relative to the current folder; a
# missing one is named, exit 1.
(cd "$tree" && "$kelvane" export 1 --library "$library" --scope sub --format csv) >"$work/scoped.csv" 2>"$work/err" ||
    fail "relative --scope: $(cat "$work/err")"
[[ $(wc -l <"$work/scoped.csv") == 2 ]] && grep -q "c.txt" "$work/scoped.csv" || fail "relative --scope rows"
"$kelvane" export 1 --library "$library" --scope "$work/no/such" >/dev/null 2>"$work/err"
[[ $? == 1 ]] && grep -qF "There is no folder at $work/no/such." "$work/err" ||
    fail "missing --scope folder: $(cat "$work/err")"
"$kelvane" export 1 --library "$library" --scope "$work" >/dev/null 2>"$work/err"
[[ $? == 1 ]] && grep -qF "List 1 has no folder $work." "$work/err" ||
    fail "--scope outside the list: $(cat "$work/err")"
(cd "$tree" && "$kelvane" stats 1 --library "$library" --children . --json) >"$work/children.json" 2>"$work/err" ||
    fail "relative --children: $(cat "$work/err")"
grep -q "sub" "$work/children.json" || fail "relative --children lists sub"
"$kelvane" stats 1 --library "$library" --children /no/such/folder >"$work/out" 2>"$work/err"
[[ $? == 1 && ! -s $work/out ]] && grep -qF "There is no folder at /no/such/folder." "$work/err" ||
    fail "stats --children of a missing folder: $(cat "$work/err")"

[[ $failures == 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "help: all passed"
