#!/usr/bin/env bash
# What the tool's outputs and copies do to what is already there, through
# the binary (devices, FIFOs and links are made in the test folder):
#   - export --output and manifest --output onto a FIFO with a reader write
#     into it and leave it a FIFO; onto a symbolic link they replace the
#     file it names and keep the link; a replaced 0600 file stays 0600;
#   - "-" is standard output for compare --export and manifest --output,
#     and no file named "-" appears;
#   - hidden temporaries of a killed run (unlocked) are removed by the next
#     export or copy into that folder, while the names of other makings stay;
#   - copy --conflict overwrite never replaces a folder named like a file;
#   - Ctrl-C during duplicates --bin --yes exits 130 after reporting every
#     file it moved;
#   - verify --report and --write-manifest onto a FIFO nobody reads end at
#     SIGTERM with 143, leaving the FIFO as it was and nothing beside it.
#
#   bash cli/tests/output_targets_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$(realpath "$1")
here=$(dirname "$0")
source "$here/wait_until_open.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kelout-XXXXXX")
cleanup() { chmod -R u+rwX "$work" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
export XDG_DATA_HOME=$work/data
export LC_ALL=C
library=$work/Library.sqlite
k() { "$kelvane" "$@" --library "$library"; }
newest_list() { "$kelvane" lists --library "$library" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])'; }

tree=$work/tree
mkdir -p "$tree/sub"
printf 'one\n' >"$tree/one.txt"
printf 'two\n' >"$tree/sub/two.txt"
k scan --checksums "$tree" >/dev/null 2>&1 || fail "scan"
list=$(newest_list)

# ---- A FIFO with a reader ----
out=$work/out
mkdir -p "$out"
mkfifo "$out/pipe.csv"
cat "$out/pipe.csv" >"$work/read.csv" &
reader=$!
timeout 60 "$kelvane" export "$list" --library "$library" --output "$out/pipe.csv" >/dev/null 2>&1 ||
    fail "export to a FIFO"
if ! timeout 10 tail --pid=$reader -f /dev/null; then
    fail "the FIFO's reader still waits"
    kill "$reader" 2>/dev/null || true
fi
[[ -p $out/pipe.csv ]] || fail "the FIFO was replaced"
grep -q "one.txt" "$work/read.csv" || fail "the reader got no export: $(cat "$work/read.csv")"

mkfifo "$out/pipe.sha256"
cat "$out/pipe.sha256" >"$work/read.sha256" &
reader=$!
timeout 60 "$kelvane" manifest "$list" --library "$library" --output "$out/pipe.sha256" >/dev/null 2>&1 ||
    fail "manifest to a FIFO"
timeout 10 tail --pid=$reader -f /dev/null || { fail "manifest reader waits"; kill "$reader" || true; }
[[ -p $out/pipe.sha256 ]] || fail "the manifest FIFO was replaced"
grep -q "one.txt" "$work/read.sha256" || fail "the manifest reader got nothing"

# ---- A FIFO nobody reads ----
(cd "$tree" && sha256sum one.txt sub/two.txt >"$work/tree.sha256")
for option in --report --write-manifest; do
    lone=$work/lone$option
    mkdir -p "$lone"
    mkfifo "$lone/pipe"
    "$kelvane" verify "$tree" "$work/tree.sha256" "$option" "$lone/pipe" >/dev/null 2>&1 &
    pid=$!
    sleep 1
    kill -TERM $pid
    set +e
    timeout 10 tail --pid=$pid -f /dev/null
    ended=$?
    if ((ended != 0)); then
        fail "verify $option onto a FIFO without a reader ignored SIGTERM"
        kill -KILL $pid 2>/dev/null
    fi
    wait $pid
    status=$?
    set -e
    [[ $status == 143 ]] || fail "verify $option: SIGTERM exit status $status"
    [[ -p $lone/pipe && $(ls -A "$lone") == pipe ]] || fail "verify $option left: $(ls -A "$lone")"
done

# A pipe reached through a descriptor link.
piped=$(k export "$list" --output /dev/stdout --format csv 2>/dev/null | cat) || fail "export to /dev/stdout"
grep -q "one.txt" <<<"$piped" || fail "nothing came through /dev/stdout: $piped"

# ---- Links and permissions ----
mkdir -p "$out/real"
printf 'old\n' >"$out/real/list.csv"
chmod 0600 "$out/real/list.csv"
ln -s real/list.csv "$out/link.csv"
k export "$list" --output "$out/link.csv" >/dev/null 2>&1 || fail "export through a link"
[[ -L $out/link.csv ]] || fail "the link was replaced"
grep -q "one.txt" "$out/real/list.csv" || fail "the linked file holds no export"
[[ $(stat -c %a "$out/real/list.csv") == 600 ]] || fail "mode $(stat -c %a "$out/real/list.csv")"
ln -s real/sums.sha256 "$out/sums.sha256"
k manifest "$list" --output "$out/sums.sha256" >/dev/null 2>&1 || fail "manifest through a link"
[[ -L $out/sums.sha256 && -f $out/real/sums.sha256 ]] || fail "manifest link"

# ---- "-" is standard output ----
printf 'three\n' >"$tree/three.txt"
k scan --checksums "$tree" >/dev/null 2>&1 || fail "second scan"
second=$(newest_list)
cd "$out"
changes=$(k compare "$second" --export - --format csv 2>/dev/null) || fail "compare --export -"
[[ ! -e $out/- ]] || fail "compare --export - wrote a file named -"
grep -q "three.txt" <<<"$changes" || fail "compare --export - printed: $changes"
sums=$(k manifest "$list" --output - 2>/dev/null) || fail "manifest --output -"
[[ ! -e $out/- ]] || fail "manifest --output - wrote a file named -"
grep -q "one.txt" <<<"$sums" || fail "manifest --output - printed: $sums"
cd "$work"

# ---- Temporaries left by killed runs ----
stale=$out/stale
mkdir -p "$stale"
printf 'partial\n' >"$stale/.list.csv.0123ABCD.partial"
printf 'partial\n' >"$stale/.a.txt.kel-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"
printf 'mine\n' >"$stale/.notes.partial"
k export "$list" --output "$stale/list.csv" >/dev/null 2>&1 || fail "export beside temporaries"
[[ ! -e $stale/.list.csv.0123ABCD.partial ]] || fail "an abandoned export temporary stayed"
[[ -e $stale/.notes.partial ]] || fail "a file of another making went"
k copy "$list" "$stale" --conflict keep-both >/dev/null 2>&1 || fail "copy beside temporaries"
[[ ! -e $stale/.a.txt.kel-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0 ]] ||
    fail "an abandoned copy temporary stayed"

# ---- Overwriting never replaces a folder ----
dest=$work/dest
mkdir -p "$dest/one.txt"
printf 'precious\n' >"$dest/one.txt/precious"
set +e
copied=$(k copy "$list" "$dest" --conflict overwrite 2>&1)
set -e
[[ -f $dest/one.txt/precious ]] || fail "overwrite deleted a folder: $copied"
[[ -f $dest/two.txt ]] || fail "overwrite copied nothing else: $copied"

# ---- Ctrl-C during the Trash keeps its report ----
many=$work/many
mkdir -p "$many/keep" "$many/copies"
head -c 4096 /dev/urandom >"$many/keep/original.bin"
touch -d '2020-01-01' "$many/keep/original.bin"
for i in $(seq 1 3000); do cp "$many/keep/original.bin" "$many/copies/c$i.bin"; done
binlib=$work/bin.sqlite
"$kelvane" scan --library "$binlib" "$many" >/dev/null 2>&1 || fail "bin scan"
binlist=$("$kelvane" lists --library "$binlib" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')
"$kelvane" duplicates "$binlist" --library "$binlib" --bin --keep oldest --yes >"$work/bin.out" 2>&1 &
pid=$!
for _ in $(seq 1 6000); do
    (($(ls "$XDG_DATA_HOME/Trash/files" 2>/dev/null | wc -l) >= 20)) && break
    [[ -d /proc/$pid ]] || break
    sleep 0.01
done
kill -INT "$pid" 2>/dev/null || true
set +e
wait "$pid"
code=$?
set -e
trashed=$(ls "$XDG_DATA_HOME/Trash/files" 2>/dev/null | wc -l)
reported=$(grep -c '^  .*/copies/c[0-9]*\.bin$' "$work/bin.out" || true)
if [[ $code == 130 ]]; then
    ((trashed > 0)) || fail "nothing went before Ctrl-C"
    [[ $reported == "$trashed" ]] || fail "$trashed files trashed, $reported reported: $(head -5 "$work/bin.out")"
    grep -q "^Moved $trashed files to the Trash" "$work/bin.out" || fail "no summary: $(head -3 "$work/bin.out")"
elif [[ $code == 0 ]]; then
    echo "the Trash run ended before Ctrl-C; its report is checked only" >&2
    [[ $reported == "$trashed" ]] || fail "$trashed files trashed, $reported reported"
else
    fail "Trash run exit $code: $(head -5 "$work/bin.out")"
fi

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "output targets: all checks passed"
