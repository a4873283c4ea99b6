#!/usr/bin/env bash
# A workbook or a PDF goes down a pipe but never onto a terminal: `kelvane
# export` and `kelvane compare --export -` refuse it there (exit 2, naming
# the option to use) and still write text formats. The terminal is a
# pseudo-terminal made by script(1); where none can be made (a chroot
# without /dev/pts), the test is skipped (exit 77) and says so.
#
#   bash cli/tests/terminal_output_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelttytest-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

command -v script >/dev/null || { echo "SKIP: script(1) is not installed"; exit 77; }
if ! reason=$(script -qec true /dev/null 2>&1 </dev/null); then
    echo "SKIP: no pseudo-terminal can be made here: $reason"
    exit 77
fi

tree=$work/tree
mkdir -p "$tree"
printf 1 >"$tree/a.txt"
printf 22 >"$tree/b.txt"
library=$work/Library.sqlite
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan"

# on_terminal OUTPUT COMMAND: runs COMMAND with its standard output on a
# pseudo-terminal, its output in OUTPUT; the command's exit code.
on_terminal() {
    local output=$1 command
    shift
    printf -v command '%q ' "$@"
    script -qec "$command" /dev/null </dev/null >"$output" 2>&1
}

while read -r format; do
    on_terminal "$work/tty" "$kelvane" export 1 --library "$library" --format "$format"
    code=$?
    [[ $code == 2 ]] && grep -q "a $format file can't be shown on a terminal; name a file with --output" "$work/tty" ||
        fail "export --format $format onto a terminal: exit $code, $(head -c 300 "$work/tty")"
    on_terminal "$work/tty" "$kelvane" compare 1 1 --library "$library" --export - --format "$format"
    code=$?
    [[ $code == 2 ]] && grep -q "a $format file can't be shown on a terminal; name a file with --export" "$work/tty" ||
        fail "compare --export - --format $format onto a terminal: exit $code, $(head -c 300 "$work/tty")"
done <<<$'xlsx\npdf'

# Text goes onto the terminal.
on_terminal "$work/tty" "$kelvane" export 1 --library "$library" --format csv ||
    fail "export --format csv onto a terminal: $(head -c 300 "$work/tty")"
grep -q "a.txt" "$work/tty" || fail "the CSV on the terminal names a.txt: $(head -c 300 "$work/tty")"

exit $((failures > 0))
