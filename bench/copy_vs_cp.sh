#!/usr/bin/env bash
# kelvane copy (flat) against cp -a of the same files: 20,000 small files,
# then one 2 GB file. Prints wall seconds of each and their ratio.
#
#   bash bench/copy_vs_cp.sh PATH/TO/kelvane [WORK_FOLDER]
set -euo pipefail
kelvane=$(realpath "$1")
work=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/kelcopybench-XXXXXX")
trap 'rm -rf "$work"' EXIT
library=$work/Library.sqlite

seconds() { local start=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "$(date +%s.%N) - $start" | bc; }

run() {  # run NAME SOURCE: copies SOURCE's files both ways and prints the figures
    local name=$1 source=$2
    "$kelvane" scan --library "$library" "$source" >/dev/null 2>&1
    local list
    list=$("$kelvane" lists --library "$library" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')
    sync
    local ours theirs
    ours=$(seconds "$kelvane" copy --library "$library" "$list" "$work/ours-$name")
    mkdir -p "$work/cp-$name"
    sync
    theirs=$(seconds bash -c "find '$source' -type f -exec cp -a -t '$work/cp-$name' {} +")
    printf '%-12s kelvane copy %6.2f s   cp -a %6.2f s   ratio %.2f\n' "$name" "$ours" "$theirs" \
        "$(echo "$ours / $theirs" | bc -l)"
    rm -rf "$work/ours-$name" "$work/cp-$name"
}

small=$work/small
mkdir -p "$small"
python3 - "$small" <<'PY'
import os, sys
for i in range(20000):
    d = os.path.join(sys.argv[1], "d%03d" % (i // 200))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.txt" % i), "wb") as f:
        f.write(os.urandom(512))
PY
run small "$small"

big=$work/big
mkdir -p "$big"
head -c 2G /dev/urandom >"$big/big.bin"
run big "$big"
