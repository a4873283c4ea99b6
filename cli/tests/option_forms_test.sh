#!/usr/bin/env bash
# The two forms of an option that takes a value, as getopt_long reads them,
# over every command: "--name=value" prints exactly what "--name value"
# prints; "--" ends the options, so that a folder or name starting with "-"
# is an operand; "--json=1" is refused (the option takes no value), and a
# misspelt "--formatx=csv" is named without its value.
#
#   bash cli/tests/option_forms_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
test_name=options
. "$(dirname "$0")/isolated_home.sh"
lib=$work/Library.sqlite

# Two scans of one folder (lists 1 and 2, tracked folder 1) with checksums,
# and a folder whose name starts with a dash.
tree=$work/Photos
mkdir -p "$tree/2024" "$work/-dash"
printf 'alpha' >"$tree/a.txt"
printf 'alpha' >"$tree/copy.txt"
printf 'beta beta' >"$tree/2024/b.txt"
printf 'gamma' >"$work/-dash/c.txt"
cd "$work"
"$kelvane" scan --library "$lib" --checksums "$tree" >/dev/null 2>&1 || fail "first scan"
printf 'delta' >"$tree/d.txt"
"$kelvane" scan --library "$lib" --checksums "$tree" >/dev/null 2>&1 || fail "second scan"

# Each row: the command with its options spelt "--name value" (the fields
# split at " | "); the test runs it again with every "--name value" of an
# option that takes a value joined as "--name=value" and compares stdout
# and the exit code.
cases=(
    "export 1 | --format csv | --output - | --library $lib"
    "export 1 | --columns name,size | --sort size,desc | --library $lib"
    "export 1 | -o $work/out.md | --library $lib"
    "breakdown 1 kind | --limit 1 | --library $lib"
    "stats 1 | --top 1 | --now 2024-01-01T00:00:00Z | --library $lib"
    "insights 1 | --now 2024-01-01T00:00:00Z | --library $lib"
    "history 1 | --library $lib"
    "lists | --library $lib"
    "compare 1 2 | --date-tolerance 5 | --library $lib"
    "compare | --folder 1 | --type added | --changes | --library $lib"
    "duplicates 1 | --jobs 2 | --library $lib"
    "manifest 2 | --algorithm sha256 | --library $lib"
    "verify $tree | --list 2 | --jobs 1 | --library $lib"
    "library | --library $lib"
    "columns"
)
n=0
for row in "${cases[@]}"; do
    n=$((n + 1))
    IFS='|' read -r -a fields <<<"$row"
    spaced=() joined=()
    for field in "${fields[@]}"; do
        read -r -a words <<<"$field"
        spaced+=("${words[@]}")
        if [[ ${words[0]} == --* && ${#words[@]} == 2 ]]; then
            joined+=("${words[0]}=${words[1]}")
        else
            joined+=("${words[@]}")
        fi
    done
    "$kelvane" "${spaced[@]}" >"$work/spaced.$n" 2>"$work/err"
    spaced_code=$?
    [[ $spaced_code == 0 ]] || fail "${spaced[*]}: exit $spaced_code: $(cat "$work/err")"
    "$kelvane" "${joined[@]}" >"$work/joined.$n" 2>"$work/err"
    joined_code=$?
    [[ $joined_code == "$spaced_code" ]] || fail "${joined[*]}: exit $joined_code: $(cat "$work/err")"
    cmp -s "$work/spaced.$n" "$work/joined.$n" || fail "${joined[*]} prints otherwise than ${spaced[*]}"
done

# The form the issue names: CSV on standard output.
out=$("$kelvane" export 1 --format=csv --output=- --library="$lib" 2>"$work/err")
[[ $? == 0 && $(head -1 <<<"$out") == "File Name,"* ]] || fail "export --format=csv --output=-: $(cat "$work/err")"
[[ $(wc -l <<<"$out") -ge 4 ]] || fail "export --format=csv --output=- wrote: $out"

# An option whose value is joined keeps an "=" inside the value.
"$kelvane" scan --library="$lib" --quick --name="a=b" "$tree/2024" >/dev/null 2>"$work/err" ||
    fail "scan --name=a=b: $(cat "$work/err")"
"$kelvane" lists --library="$lib" | grep -q " a=b$" || fail "scan --name=a=b names the list a=b"

# "--" ends the options, for every command that takes operands.
out=$("$kelvane" scan --library "$lib" --quick -- -dash 2>"$work/err")
[[ $? == 0 && $out == "Scanned -dash: "* ]] || fail "scan -- -dash: $out $(cat "$work/err")"
out=$("$kelvane" history --library "$lib" -- -dash 2>"$work/err")
[[ $? == 0 ]] && grep -q "dash" <<<"$out" || fail "history -- -dash: $out $(cat "$work/err")"
"$kelvane" verify --library "$lib" --write-manifest "$work/dash.sha256" -- -dash >"$work/out" 2>"$work/err" ||
    fail "verify -- -dash: $(cat "$work/err")"
"$kelvane" export --library "$lib" -- 1 >"$work/out" 2>"$work/err" && [[ -s $work/out ]] ||
    fail "export -- 1: $(cat "$work/err")"
"$kelvane" breakdown --library "$lib" --limit 2 -- 1 kind >"$work/out" 2>"$work/err" ||
    fail "breakdown -- 1 kind: $(cat "$work/err")"
"$kelvane" compare --library "$lib" -- 1 2 >"$work/out" 2>"$work/err" || fail "compare -- 1 2: $(cat "$work/err")"
"$kelvane" stats --library "$lib" -- 1 >"$work/out" 2>"$work/err" || fail "stats -- 1: $(cat "$work/err")"
"$kelvane" action stats --library "$lib" -- -dash >"$work/out" 2>"$work/err" ||
    fail "action stats -- -dash: $(cat "$work/err")"
# After "--" an option's name is an operand: not the option.
"$kelvane" export --library "$lib" -- --json >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "LIST must be a list number, not '--json'" "$work/err" ||
    fail "export -- --json: $(cat "$work/err")"

# Misuse of the joined form.
"$kelvane" lists --json=yes --library "$lib" >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "kelvane lists: --json takes no value" "$work/err" ||
    fail "--json=yes: $(cat "$work/err")"
"$kelvane" export 1 --formatx=csv --library "$lib" >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "unknown option '--formatx'. Did you mean --format?" "$work/err" ||
    fail "--formatx=csv: $(cat "$work/err")"
"$kelvane" export 1 --format= --library "$lib" >/dev/null 2>"$work/err"
[[ $? == 2 ]] || fail "--format= (an empty value) is wrong usage: $(cat "$work/err")"

[[ $failures == 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "option forms: all passed"
