#!/usr/bin/env bash
# kelvane export and kelvane compare --export say a failed export in the
# same words: standard output that takes no more (/dev/full) is "The export
# could not be written to standard output.", a file that can't be saved is
# "The export could not be saved.", each with the system's reason after it,
# and the command fails.
#
#   bash cli/tests/export_failures_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
test_name=exportfailures
. "$(dirname "$0")/isolated_home.sh"
library=$work/Library.sqlite
newest_list() {
    "$kelvane" lists --library "$library" --json |
        python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])'
}

tree=$work/tree
mkdir -p "$tree"
printf 'one\n' >"$tree/one.txt"
"$kelvane" scan "$tree" --library "$library" >/dev/null 2>&1 || fail "first scan"
first=$(newest_list)
printf 'two\n' >"$tree/two.txt"
"$kelvane" scan "$tree" --library "$library" >/dev/null 2>&1 || fail "second scan"
second=$(newest_list)

# expect NAME SENTENCE COMMAND...: COMMAND fails and its standard error
# holds SENTENCE.
expect() {
    local name=$1 sentence=$2
    shift 2
    local err
    if err=$("$@" 2>&1 >/dev/null); then
        fail "$name succeeded"
    elif ! grep -qF "$sentence" <<<"$err"; then
        fail "$name said: $err"
    fi
}

if [[ -w /dev/full ]]; then
    for format in csv json pdf; do
        expect "export $format to a full output" \
            "The export could not be written to standard output." \
            sh -c '"$0" export "$1" --library "$2" --output - --format "$3" >/dev/full' \
            "$kelvane" "$first" "$library" "$format"
    done
    expect "compare --export to a full output" \
        "The export could not be written to standard output." \
        sh -c '"$0" compare "$1" --library "$2" --export - --format csv >/dev/full' \
        "$kelvane" "$second" "$library"
fi

# A file of /proc can't be replaced.
expect "export over a file of /proc" "The export could not be saved." \
    "$kelvane" export "$first" --library "$library" --output /proc/version --format csv
expect "compare --export over a file of /proc" "The export could not be saved." \
    "$kelvane" compare "$second" --library "$library" --export /proc/version --format csv

exit $((failures > 0))
