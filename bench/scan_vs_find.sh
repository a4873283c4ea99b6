#!/usr/bin/env bash
# Scanning into a new library with `kelvane scan` (the default profile, and
# a quick scan) against `find ROOT -printf '%s %T@ %p\n'` on the same
# generated tree, with a warm cache. Prints wall times, files per second
# and the ratio of each scan to find, for each tree size.
#
#   bash bench/scan_vs_find.sh [BUILD_DIR] [SIZE...]   (defaults: build/dev, 1000 200000)
#
# With BASELINE=OTHER_BUILD_DIR set, the other build's kelvane is timed in
# the same runs, alternating with this one, so that both see the same load;
# each scan's peak memory (resident, from /usr/bin/time) is printed as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000 200000)
kelvane=$build/cli/kelvane
[[ -x $kelvane ]] || { echo "build kelvane first: bash scripts/build.sh $build" >&2; exit 1; }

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

printf '%-8s %9s | %9s %11s %7s | %9s %11s %7s\n' files "find s" "scan s" "files/s" "x find" \
    "quick s" "files/s" "x find"
for n in "${sizes[@]}"; do
    tree=$work/tree-$n
    python3 "$root/bench/make_tree.py" "$tree" "$n"
    files=$(find "$tree" -type f | wc -l)
    library=$work/library-$n.sqlite
    clean="rm -f '$library' '$library'-wal '$library'-shm '$library'.lock"
    find "$tree" -printf '%s %T@ %p\n' >/dev/null  # warm the cache
    "$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1
    runs=3
    [[ $n -ge 100000 ]] && runs=2
    tf=$(best 5 : find "$tree" -printf '%s %T@ %p\n')
    ts=$(best $runs "$clean" "$kelvane" scan --library "$library" "$tree")
    tq=$(best $runs "$clean" "$kelvane" scan --quick --library "$library" "$tree")
    python3 - "$files" "$tf" "$ts" "$tq" <<'PY'
import sys
n, tf, ts, tq = int(sys.argv[1]), *map(float, sys.argv[2:])
print("%-8d %9.3f | %9.3f %11.0f %7.2f | %9.3f %11.0f %7.2f" %
      (n, tf, ts, n / ts, ts / tf, tq, n / tq, tq / tf))
PY
    if [[ -n ${BASELINE:-} && -x /usr/bin/time ]]; then
        # Side by side: medians of alternating runs, and peak memory.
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
    fi
    rm -rf "$tree" "$library"*
done
