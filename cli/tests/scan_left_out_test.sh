#!/usr/bin/env bash
# A scan that leaves things out says so after its summary, in one sentence:
# how many hidden items of the listed folders it left out (a hidden folder
# counts as one) and how many packages it listed without their contents,
# with what includes them; nothing when nothing was left out.
#
#   bash cli/tests/scan_left_out_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelleftouttest-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Photos: two hidden entries at the top (a file, and a folder whose two
# files are not counted), one in a subfolder, and a package.
tree=$work/Photos
mkdir -p "$tree/2024/.thumbnails" "$tree/.cache" "$tree/Viewer.app/Contents"
touch "$tree/a.jpg" "$tree/.directory" "$tree/.cache/1" "$tree/.cache/2" "$tree/2024/b.jpg"
touch "$tree/Viewer.app/Contents/x" "$tree/Viewer.app/.inside"
plain=$work/Plain
mkdir -p "$plain"
touch "$plain/c.txt" "$plain/d.txt"
# Many folders, read by several threads at once: 300 hidden files and 300
# packages, one of each in every folder, all counted once.
many=$work/Many
for ((i = 0; i < 300; i++)); do
    mkdir -p "$many/f$i/Tool$i.app"
    touch "$many/f$i/.hidden" "$many/f$i/Tool$i.app/inside"
done

# Each row: the scan's options and paths, " => ", and the sentence after
# the summary ("-" for none).
both="Left out 3 hidden items (--hidden includes them) and what 1 bundle folder holds (a scan preset that looks inside bundle folders includes it)."
cases=(
    "$tree => $both"
    "--hidden $tree => Left out what 1 bundle folder holds (a scan preset that looks inside bundle folders includes it)."
    "$tree/2024 => Left out 1 hidden item (--hidden includes it)."
    "$tree/a.jpg $tree/2024 => Left out 1 hidden item (--hidden includes it)."
    "$plain => -"
    "$many => Left out 300 hidden items (--hidden includes them) and what 300 bundle folders hold (a scan preset that looks inside bundle folders includes it)."
)
n=0
for row in "${cases[@]}"; do
    n=$((n + 1))
    args=${row%% => *} expected=${row#* => }
    read -r -a words <<<"$args"
    "$kelvane" scan --library "$work/L$n.sqlite" "${words[@]}" >"$work/out" 2>"$work/err"
    code=$?
    [[ $code == 0 ]] || fail "scan $args: exit $code: $(cat "$work/err")"
    head -1 "$work/out" | grep -q "^Scanned " || fail "scan $args: the summary first: $(cat "$work/out")"
    if [[ $expected == - ]]; then
        [[ $(wc -l <"$work/out") == 1 ]] || fail "scan $args says more: $(cat "$work/out")"
    else
        [[ $(sed -n 2p "$work/out") == "$expected" ]] || fail "scan $args: $(cat "$work/out")"
    fi
done

[[ $failures == 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "scan left out: all passed"
