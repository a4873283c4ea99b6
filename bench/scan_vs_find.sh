#!/usr/bin/env bash
# Scanning into a new library with `kelvane scan` (the default profile, and
# a quick scan) against `find ROOT -xdev -printf '%s %T@ %p\n'` on the same
# tree, with a warm cache: the system's own /usr first, then generated trees
# of the media mix (bench/make_tree.py). Beside them, where installed, the
# disk usage tools that walk a tree too: `ncdu -0 -x -o FILE` and
# `gdu -n -p -x` (which walks folders in parallel). Prints each tool's best
# wall time and its ratio to find, the items found, and the peak memory
# (resident, from /usr/bin/time) of a default scan.
#
#   bash bench/scan_vs_find.sh [BUILD_DIR] [SIZE...]   (defaults: build/dev, 1000 200000)
#
# USR=0 leaves out /usr; USR=PATH times another existing folder instead.
# With BASELINE=OTHER_BUILD_DIR set, the other build's kelvane is timed in
# the same runs, alternating with this one, so that both see the same load;
# each scan's peak memory is printed as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000 200000)
kelvane=$build/cli/kelvane
[[ -x $kelvane ]] || { echo "build kelvane first: bash scripts/build.sh $build" >&2; exit 1; }
usr=${USR:-/usr}
[[ $usr == 0 ]] && usr=""

work=$(mktemp -d "${TMPDIR:-/tmp}/kelscanbench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Best wall time in seconds of a command over a few runs; `prepare` runs
# untimed before each.
best() {
    local runs=$1 prepare=$2; shift 2
    local best=""
    for ((i = 0; i < runs; i++)); do
        eval "$prepare"
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        best=$(python3 -c "a='$best'; t=$end-$start; print(t if not a else min(float(a), t))")
    done
    echo "$best"
}

# Peak resident memory in MB of one run of a command.
peak() {
    local prepare=$1; shift
    eval "$prepare"
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f "%M" -o "$work/peak.txt" "$@" >/dev/null 2>&1 || true
        python3 -c "print('%.1f' % (int(open('$work/peak.txt').read().split()[-1]) / 1024))"
    else
        echo "-"
    fi
}

printf '%-12s %8s | %7s | %7s %6s | %7s %6s | %7s %6s | %7s %6s | %8s %8s\n' tree items "find s" \
    "ncdu s" "x find" "gdu s" "x find" "quick s" "x find" "scan s" "x find" "peak MB" "budget"

# One line of the table for the tree at $1, labelled $2.
measure() {
    local tree=$1 label=$2 runs=$3
    local items library clean tf tn="" tg="" tq ts mem
    items=$(find "$tree" -xdev | wc -l)
    library=$work/library.sqlite
    clean="rm -f '$library' '$library'-wal '$library'-shm '$library'.lock"
    find "$tree" -xdev -printf '%s %T@ %p\n' >/dev/null  # warm the cache
    eval "$clean"
    "$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || true
    tf=$(best 5 : find "$tree" -xdev -printf '%s %T@ %p\n')
    if command -v ncdu >/dev/null; then
        tn=$(best "$runs" : ncdu -0 -x -o "$work/ncdu.out" "$tree")
    fi
    if command -v gdu >/dev/null; then
        tg=$(best "$runs" : gdu -n -p -x "$tree")
    fi
    tq=$(best "$runs" "$clean" "$kelvane" scan --quick --library "$library" "$tree")
    ts=$(best "$runs" "$clean" "$kelvane" scan --library "$library" "$tree")
    mem=$(peak "$clean" "$kelvane" scan --library "$library" "$tree")
    python3 - "$label" "$items" "$tf" "$tn" "$tg" "$tq" "$ts" "$mem" <<'PY'
import sys
label, items, tf, tn, tg, tq, ts, mem = sys.argv[1:]
items, tf = int(items), float(tf)
def cell(t):
    return ("%7s %6s" % ("-", "-")) if not t else "%7.3f %6.2f" % (float(t), float(t) / tf)
budget = 64 + items / 1024  # MB: 64 MB and 1 KB an item
print("%-12s %8d | %7.3f | %s | %s | %s | %s | %8s %8.1f" %
      (label, items, tf, cell(tn), cell(tg), cell(tq), cell(ts), mem, budget))
PY
    eval "$clean"
}

# Side by side with another build: medians of alternating runs, and peak memory.
side_by_side() {
    local tree=$1 runs=$2 tf
    [[ -n ${BASELINE:-} && -x /usr/bin/time ]] || return 0
    local library=$work/library.sqlite
    local clean="rm -f '$library' '$library'-wal '$library'-shm '$library'.lock"
    tf=$(best 3 : find "$tree" -xdev -printf '%s %T@ %p\n')
    for ((i = 0; i < runs + 1; i++)); do
        for which in baseline this; do
            bin=$kelvane
            [[ $which == baseline ]] && bin=$BASELINE/cli/kelvane
            for mode in scan quick; do
                q=()
                [[ $mode == quick ]] && q=(--quick)
                eval "$clean"
                /usr/bin/time -f "$which-$mode %e %M" -a -o "$work/side.txt" \
                    "$bin" scan "${q[@]}" --library "$library" "$tree" >/dev/null 2>&1
            done
        done
    done
    python3 - "$work/side.txt" "$tf" <<'PY'
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    key, wall, rss = line.split()
    runs[key].append((float(wall), int(rss)))
tf = float(sys.argv[2])
for key in sorted(runs):
    walls = [w for w, _ in runs[key]]
    print("  %-15s median %7.3f s  %5.2f x find  peak %7.1f MB" %
          (key, statistics.median(walls), statistics.median(walls) / tf,
           max(r for _, r in runs[key]) / 1024))
PY
    rm -f "$work/side.txt"
    eval "$clean"
}

if [[ -n $usr && -d $usr ]]; then
    measure "$usr" "$usr" 3
    side_by_side "$usr" 3
fi
for n in "${sizes[@]}"; do
    tree=$work/tree-$n
    python3 "$root/bench/make_tree.py" "$tree" "$n"
    runs=3
    [[ $n -ge 100000 ]] && runs=2
    measure "$tree" "mix-$n" "$runs"
    side_by_side "$tree" "$runs"
    rm -rf "$tree"
done
