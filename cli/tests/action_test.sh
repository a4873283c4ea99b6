#!/usr/bin/env bash
# kelvane action through the binary with no application running (the tool
# runs each action on a model of its own, holding the library's lock): a
# folder scanned and scanned again with the change since the last scan,
# one tracked folder, the items, the reports, an export in each format into
# the private export folder (twice in a day: two subfolders), what the
# export folder's clean-up must never follow, the refusals (a running
# `kelvane scan`, a corrupt library, a name of several items), and Ctrl-C.
#
#   bash cli/tests/action_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelactiontest-XXXXXX")
scan_pid=
listener=
cleanup() {
    [[ -n $scan_pid ]] && kill -9 "$scan_pid" 2>/dev/null
    [[ -n $listener ]] && kill "$listener" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
py=/usr/bin/python3
[[ -x $py ]] || py=python3
. "$(dirname "$0")/scan_helpers.sh"

# A home of its own: no application of the user's answers here.
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run TZ=UTC LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
exports=$XDG_CACHE_HOME/Kelvane/Command\ Line\ Exports
today=$(date -u +%F)
# The typographic quotation marks of the sentences.
lq=$'\xE2\x80\x9C' rq=$'\xE2\x80\x9D'

# help lists the subcommands with the intents' titles.
"$kelvane" help action >"$work/help" 2>&1 || fail "help action"
for line in "scan-folder FOLDER   Scan Folder" "scan-again FOLDER    Scan Folder Again" \
    "export ITEM          Export Kelvane" "stats ITEM           Get Folder Stats" \
    "duplicates ITEM      Find Duplicates" "compare FOLDER       Compare With Last Scan" \
    "verify ITEM          Verify Files" "items [TEXT]         Folder or List"; do
    grep -qF "  $line" "$work/help" || fail "help action lists: $line"
done
"$kelvane" action itmes >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "unknown subcommand 'itmes'. Did you mean items?" "$work/err" ||
    fail "misspelt subcommand: $(cat "$work/err")"
"$kelvane" action export f1 --format cvs >/dev/null 2>"$work/err"
[[ $? == 2 ]] && grep -q "unknown format 'cvs'.*Did you mean csv?" "$work/err" ||
    fail "misspelt format: $(cat "$work/err")"

# A folder scanned by the action, then again with two more files.
tree=$work/Photos
mkdir -p "$tree/2024"
head -c 1000 /dev/zero >"$tree/a.jpg"
head -c 3000 /dev/zero >"$tree/2024/b.jpg"
out=$("$kelvane" action scan-folder "$tree" 2>"$work/err")
[[ $? == 0 ]] || fail "scan-folder: $(cat "$work/err")"
[[ $out =~ ^Scanned\ Photos:\ ([0-9]+)\ items,\ 4\ KB\.$ ]] || fail "first scan: $out"
first_rows=${BASH_REMATCH[1]:-0}
head -c 2000 /dev/zero >"$tree/c.jpg"
head -c 2000 /dev/zero >"$tree/2024/d.jpg"
out=$(cd "$work" && "$kelvane" action scan-folder Photos 2>"$work/err")
[[ $out == "Scanned Photos: $((first_rows + 2)) items, 8 KB. +2 items, +4 KB since the last scan." ]] ||
    fail "second scan from a relative path: $out $(cat "$work/err")"
folders=$("$kelvane" history --json | $py -c 'import json, sys; print(len(json.load(sys.stdin)))')
[[ $folders == 1 ]] || fail "one tracked folder, not $folders"
out=$("$kelvane" action scan-again Photos 2>&1)
[[ $out == "Scanned Photos: $((first_rows + 2)) items, 8 KB. +0 items, +0 KB since the last scan." ]] ||
    fail "scan-again: $out"
"$kelvane" action scan-folder "$tree" --json >"$work/scan.json" 2>&1 || fail "scan --json"
$py - "$work/scan.json" <<'PY' || fail "scan --json: $(cat "$work/scan.json")"
import json, sys
reply = json.load(open(sys.argv[1]))
assert reply["value"] == {"id": "f1", "name": "Photos", "detail": "Folder, 4 scans, 8 KB"}, reply
assert reply["dialog"].startswith("Scanned Photos: "), reply
PY

# Items, by id or name.
out=$("$kelvane" action items 2>&1)
[[ $(head -1 <<<"$out") == $'f1\tPhotos\tFolder, 4 scans, 8 KB' ]] || fail "items: $out"
[[ $("$kelvane" action items phot | wc -l) == 1 ]] || fail "items matching"
[[ -z $("$kelvane" action items "Folder,") ]] || fail "the detail is not searched"

# The reports.
out=$("$kelvane" action stats PHOTOS 2>&1)
[[ $out == "4 files in 1 folder, 8 KB. Most of the space is images (8 KB). The largest file is b.jpg (3 KB)." ]] ||
    fail "stats: $out"
out=$("$kelvane" action duplicates f1 2>&1)
[[ $out == "1 set of duplicates, 2 files. 2 KB could be freed." ]] || fail "duplicates: $out"
out=$("$kelvane" action compare Photos 2>&1)
[[ $out =~ ^No\ changes\ since\ Today\ at\ .*\.$ ]] || fail "compare: $out"
"$kelvane" action verify Photos >/dev/null 2>"$work/err"
[[ $? == 1 && $(head -1 "$work/err") == "${lq}Photos${rq} has no checksums. Scan it with a profile that calculates them, such as Full audit." ]] ||
    fail "verify without checksums: $(cat "$work/err")"
"$kelvane" action scan-again l1 >/dev/null 2>"$work/err"
[[ $? == 1 && $(cat "$work/err") == "Choose a folder to scan." ]] || fail "scan-again of a list: $(cat "$work/err")"
"$kelvane" action scan-folder "$tree/a.jpg" >/dev/null 2>"$work/err"
[[ $? == 1 && $(cat "$work/err") == "Choose a folder to scan." ]] || fail "scan-folder of a file: $(cat "$work/err")"
"$kelvane" action stats f9 >/dev/null 2>"$work/err"
[[ $? == 1 && $(cat "$work/err") == "That folder or list isn’t in your library any more." ]] ||
    fail "stats of a missing item: $(cat "$work/err")"

# A name of several items lists them, exit 2.
mkdir -p "$work/Photos B"
"$kelvane" action scan-folder "$work/Photos B" >/dev/null 2>&1 || fail "second folder"
"$kelvane" action stats hot >/dev/null 2>"$work/err"
[[ $? == 2 ]] || fail "several items: exit 2"
[[ $(head -1 "$work/err") == "${lq}hot${rq} names several folders and lists; name one by its id." ]] ||
    fail "several items: $(cat "$work/err")"
grep -q $'^f1\tPhotos\t' "$work/err" && grep -q $'^f2\tPhotos B\t' "$work/err" ||
    fail "several items listed: $(cat "$work/err")"

# Exports in each format into the private folder.
for format in xlsx csv tsv json markdown html pdf; do
    path=$("$kelvane" action export Photos --format "$format" 2>"$work/err")
    [[ $? == 0 ]] || { fail "export $format: $(cat "$work/err")"; continue; }
    extension=$format
    [[ $format == markdown ]] && extension=md
    [[ $path == "$exports"/*/"Photos $today.$extension" ]] || fail "export $format path: $path"
    [[ -s $path ]] || { fail "export $format is empty"; continue; }
    case $format in
        xlsx) $py -c 'import openpyxl, sys; rows = list(openpyxl.load_workbook(sys.argv[1]).worksheets[0].iter_rows(values_only=True)); assert len(rows) > 4, rows' "$path" ||
                  fail "xlsx opens";;
        csv) [[ $(wc -l <"$path") -gt 4 ]] && grep -q "c.jpg" "$path" || fail "csv rows";;
        tsv) grep -q $'\t' "$path" || fail "tsv tabs";;
        json) $py -c 'import json, sys; json.load(open(sys.argv[1]))' "$path" || fail "json reads";;
        markdown) grep -q '^|' "$path" || fail "markdown table";;
        html) grep -qi '<table' "$path" || fail "html table";;
        pdf) [[ $(head -c 5 "$path") == "%PDF-" ]] || fail "pdf";;
    esac
done
first=$("$kelvane" action export Photos 2>/dev/null)
second=$("$kelvane" action export Photos 2>/dev/null)
[[ $first != "$second" && $(basename "$first") == $(basename "$second") && -f $first && -f $second ]] ||
    fail "twice in a day: $first $second"
[[ $(stat -c %a "$exports") == 700 && $(stat -c %a "$(dirname "$first")") == 700 ]] ||
    fail "the export folders are private"
"$kelvane" action export Photos --json >"$work/export.json" 2>&1
$py - "$work/export.json" <<'PY' || fail "export --json: $(cat "$work/export.json")"
import json, os, sys
reply = json.load(open(sys.argv[1]))
assert reply["dialog"] is None and os.path.isfile(reply["value"]), reply
PY

# The clean-up: what a link leads to stays; an entry older than a day goes
# (where the file system keeps no birth times, else the unit tests show it
# with their own clock).
mkdir -p "$work/outside"
echo mine >"$work/outside/keep.txt"
ln -s "$work/outside" "$exports/planted"
ln -s "$work/outside/keep.txt" "$(dirname "$first")/inner"
mkdir "$exports/stale"
touch -h -d '3 days ago' "$exports/stale" "$exports/planted"
"$kelvane" action export Photos >/dev/null 2>&1 || fail "export after planting"
[[ $(cat "$work/outside/keep.txt") == mine ]] || fail "the planted link's target changed"
if [[ $(stat -c %W "$exports/stale") == 0 ]]; then
    [[ ! -e $exports/stale && ! -L $exports/planted ]] || fail "stale entries stay"
else
    [[ -d $exports/stale && -L $exports/planted ]] || fail "entries of today went"
fi

# Test gates: a scan of many files waits at its gate once its first rows
# are written, until this test opens it (model/TestGate.h).
gate() { mkdir -p "$work/gate-$1" && printf '%s\n' "$work/gate-$1"; }
gate_reached() {
    for _ in $(seq 600); do [[ -e $1/reached-$2 ]] && return 0; sleep 0.1; done
    return 1
}

# One writer: a `kelvane scan` held at its gate holds the lock, and the
# action says so.
big=$work/big
big_tree "$big" 40 500
held=$(gate held)
KEL_TEST_GATE_SCAN=$held "$kelvane" scan "$big" >/dev/null 2>&1 &
scan_pid=$!
if gate_reached "$held" 1; then
    "$kelvane" action scan-folder "$tree" >/dev/null 2>"$work/err"
    [[ $? == 1 && $(cat "$work/err") == "Kelvane is already scanning. Try again when that scan ends." ]] ||
        fail "while a scan runs: $(cat "$work/err")"
else
    fail "the scan never reached its gate"
fi
touch "$held/open-1"
wait "$scan_pid" || fail "the held scan"
scan_pid=

# Ctrl-C cancels a scan of the tool's own cleanly: a scan held at its gate
# is interrupted, goes on from the gate and stops; no list is left scanning.
lists_before=$("$kelvane" lists --json | $py -c 'import json, sys; print(len(json.load(sys.stdin)))')
interrupted=$(gate interrupted)
KEL_TEST_GATE_SCAN=$interrupted "$kelvane" action scan-folder "$big" >/dev/null 2>"$work/err" &
scan_pid=$!
gate_reached "$interrupted" 1 || fail "the action's scan never reached its gate"
kill -INT "$scan_pid"
touch "$interrupted/open-1"
wait "$scan_pid"
code=$?
scan_pid=
[[ $code == 130 ]] || fail "Ctrl-C: exit $code, $(cat "$work/err")"
lists_after=$("$kelvane" lists --json | $py -c 'import json, sys; l = json.load(sys.stdin); print(sum(e["state"] == "scanning" for e in l), sum(e["state"] == "finished" for e in l))')
[[ $lists_after == "0 $lists_before" ]] ||
    fail "after Ctrl-C: $lists_after lists scanning and finished, $lists_before before"

# Listeners at the application's socket: one in a folder that isn't ours
# (a link to another folder) is never asked; one of ours that takes the
# request and says nothing for 10 s didn't answer (never "isn't in your
# library": nothing is known about the item).
listen() {
    $py - "$1" "$2" <<'PY' &
import socket, sys
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(4)
held = []
while True:
    connection, _ = server.accept()
    connection.recv(65536)
    if sys.argv[2] == "answer":
        connection.sendall(b'{"accepted":true,"ok":true}\n{"ok":true,"value":"planted","dialog":"planted"}\n')
    held.append(connection)
PY
    listener=$!
    for _ in $(seq 100); do [[ -S $1 ]] && break; sleep 0.05; done
}
mkdir "$work/foreign"
rm -rf "$XDG_RUNTIME_DIR/kelvane"
ln -s "$work/foreign" "$XDG_RUNTIME_DIR/kelvane"
listen "$work/foreign/app.socket" answer
out=$("$kelvane" action items 2>&1)
kill "$listener"
[[ $out != *planted* && $out == f1* ]] || fail "a foreign listener was asked: $out"
rm "$XDG_RUNTIME_DIR/kelvane"
mkdir -m 700 "$XDG_RUNTIME_DIR/kelvane"
listen "$XDG_RUNTIME_DIR/kelvane/app.socket" silent
start=$SECONDS
"$kelvane" action items >/dev/null 2>"$work/err"
code=$?
kill "$listener"
rm -f "$XDG_RUNTIME_DIR/kelvane/app.socket"
[[ $code == 1 && $(cat "$work/err") == "Kelvane didn’t answer." ]] ||
    fail "a silent listener: exit $code, $(cat "$work/err")"
(( SECONDS - start >= 9 )) || fail "a silent listener was given up after $((SECONDS - start)) s"

# A corrupt library: one sentence, and the file stays as it was.
corrupt=$work/Corrupt.sqlite
head -c 8192 /dev/urandom >"$corrupt"
sum=$(md5sum <"$corrupt")
"$kelvane" action items --library "$corrupt" >/dev/null 2>"$work/err"
[[ $? == 1 && $(head -1 "$work/err") == "The library $corrupt couldn’t be opened." ]] ||
    fail "corrupt library: $(cat "$work/err")"
[[ $(md5sum <"$corrupt") == "$sum" ]] || fail "the corrupt library was changed"

[[ $failures == 0 ]] && echo "action: ok"
exit $((failures > 0))
