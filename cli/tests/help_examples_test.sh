#!/usr/bin/env bash
# Every example that `kelvane help COMMAND` prints runs as written, in the
# order the help lists the commands, against a home where it applies: a
# tracked folder 1 (~/Documents), a tracked folder 2 (~/Pictures) whose
# scans 2, 3 and 4 recorded checksums, a copy of scan 3's files in
# ~/Backup/Pictures, and the current folder at home, as a user would type
# the examples.
#
#   bash cli/tests/help_examples_test.sh PATH/TO/kelvane
set -uo pipefail
kelvane=$(realpath "$1")
test_name=examples
. "$(dirname "$0")/isolated_home.sh"
mkdir -p "$work/bin"
ln -s "$kelvane" "$work/bin/kelvane"
export PATH=$work/bin:$PATH

cd "$HOME"
mkdir -p Documents Pictures/2024 Backup
printf 'a letter\n' >Documents/letter.txt
printf '# notes\n' >Documents/notes.md
printf 'to do\n' >Notes.txt
head -c 3000 /dev/urandom >Pictures/2024/beach.jpg
cp Pictures/2024/beach.jpg Pictures/2024/beach-copy.jpg
head -c 2000 /dev/urandom >Pictures/2024/hills.jpg
head -c 1000 /dev/urandom >Pictures/cat.png
kelvane scan ~/Documents >/dev/null 2>&1 || fail "fixture: scan of Documents"
kelvane scan --checksums --keep 20 ~/Pictures >/dev/null 2>&1 || fail "fixture: first scan of Pictures"
kelvane scan --checksums ~/Pictures >/dev/null 2>&1 || fail "fixture: second scan of Pictures"
cp -a Pictures Backup/Pictures
head -c 500 /dev/urandom >Pictures/2024/dunes.jpg
kelvane scan --checksums ~/Pictures >/dev/null 2>&1 || fail "fixture: third scan of Pictures"
[[ $(kelvane lists | awk '$1 ~ /^[0-9]+$/' | wc -l) == 4 ]] || fail "fixture: four lists: $(kelvane lists)"

commands=$(kelvane help | sed -n '/^commands:/,/^$/p' | awk 'NF >= 2 {print $1}')
count=0
for cmd in $commands; do
    examples=$(kelvane help "$cmd" | sed -n '/^examples:/,$p' | sed -n 's/^  \(kelvane .*\)$/\1/p')
    [[ -n $examples ]] || fail "help $cmd prints no example"
    while IFS= read -r example; do
        [[ -n $example ]] || continue
        count=$((count + 1))
        bash -o pipefail -c "$example" >"$work/out" 2>"$work/err" </dev/null
        code=$?
        [[ $code == 0 ]] || fail "'$example' exits $code: $(head -5 "$work/err")"
    done <<<"$examples"
done
[[ $count -ge 30 ]] || fail "only $count examples ran"

[[ $failures == 0 ]] || { echo "$failures failure(s)" >&2; exit 1; }
echo "help examples: all $count passed"
