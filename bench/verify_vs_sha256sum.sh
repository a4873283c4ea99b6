#!/usr/bin/env bash
# Hashing and checking folders with `kelvane verify` against sha256sum, warm
# cache, on two data sets: (a) a few large files, (b) many 4 KB files.
#   hash:  kelvane verify DIR --write-manifest M --jobs J
#          vs  find DIR -type f -print0 | xargs -0 [-P J -n 256] sha256sum
#   check: kelvane verify DIR M --jobs J --no-new-files
#          vs  sha256sum -c M                    (one core only)
# with J = 1 and J = nproc. Prints wall seconds, MB/s, files/s and the
# ratio of throughputs (kelvane / sha256sum; 1.0 is the same speed).
#
#   bash bench/verify_vs_sha256sum.sh [BUILD_DIR] [LARGE_COUNT LARGE_MB SMALL_COUNT]
#   (defaults: build/dev, 10 200 100000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
large_count=${2:-10}
large_mb=${3:-200}
small_count=${4:-100000}
build=$(cd "$build" && pwd)
kelvane=$build/cli/kelvane
[[ -x $kelvane ]] || { echo "build kelvane first: bash scripts/build.sh $build" >&2; exit 1; }
cores=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/kelverifybench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Best wall time in seconds over three runs.
best() {
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        bash -c "$1" >/dev/null 2>"$work/err.txt" || cat "$work/err.txt" >&2
        end=$(date +%s.%N)
        best=$(awk -v a="$best" -v s="$start" -v e="$end" \
            'BEGIN { t = e - s; if (a == "" || t < a) print t; else print a }')
    done
    echo "$best"
}

report() {  # NAME FILES BYTES KELVANE_S SHA_S
    awk -v n="$1" -v f="$2" -v b="$3" -v k="$4" -v s="$5" 'BEGIN {
        printf "%-24s kelvane %7.2f s %8.1f MB/s %9.0f files/s | sha256sum %7.2f s %8.1f MB/s | x %.2f\n",
            n, k, b / k / 1e6, f / k, s, b / s / 1e6, s / k }'
}

make_large() {
    mkdir -p "$work/a"
    for ((i = 0; i < large_count; i++)); do
        head -c "$((large_mb * 1000000))" /dev/urandom >"$work/a/f$i"
    done
}
make_small() {
    mkdir -p "$work/b"
    python3 - "$work/b" "$small_count" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(root, "d%03d" % (i % 1000))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%06d" % i), "wb") as f:
        f.write(os.urandom(4096))
PY
}

make_large
make_small
for set in a b; do
    dir=$work/$set
    files=$(find "$dir" -type f | wc -l)
    bytes=$(find "$dir" -type f -print0 | du -cb --apparent-size --files0-from=- | tail -1 | cut -f1)
    cat "$(find "$dir" -type f | head -1)" >/dev/null
    find "$dir" -type f -print0 | xargs -0 cat >/dev/null  # warm the cache
    m=$work/$set.sha256
    "$kelvane" verify "$dir" --write-manifest "$m" --jobs "$cores" >/dev/null 2>&1 || true
    for jobs in 1 "$cores"; do
        if [[ $jobs == 1 ]]; then
            sha_hash="find '$dir' -type f -print0 | xargs -0 sha256sum"
        else
            sha_hash="find '$dir' -type f -print0 | xargs -0 -P $jobs -n 256 sha256sum"
        fi
        k=$(best "'$kelvane' verify '$dir' --write-manifest '$work/out.sha256' --jobs $jobs")
        s=$(best "$sha_hash")
        report "($set) hash, jobs $jobs" "$files" "$bytes" "$k" "$s"
        k=$(best "cd '$dir' && '$kelvane' verify '$dir' '$m' --jobs $jobs --no-new-files")
        s=$(best "cd '$dir' && sha256sum -c '$m'")
        report "($set) check, jobs $jobs" "$files" "$bytes" "$k" "$s"
    done
done
