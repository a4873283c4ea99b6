#!/usr/bin/env bash
# The memory of `kelvane verify` over a long manifest, once against a folder
# where every listed file is present and once against an empty folder where
# every listed file is missing: the two runs should hold about the same.
#
# The folder holds COUNT hard links (1,000 per subfolder) to 16 files of
# 4 KiB each, so every listed file is opened and read and every check is
# ok, while the disk holds only 16 files' contents. The manifest lists the
# links' true SHA-256 checksums.
#
# For each run: the wall time, the largest anonymous resident memory
# (RssAnon, sampled every 20 ms) and the peak resident size (VmHWM).
#
#   bash bench/verify_memory.sh [BUILD_DIR] [COUNT] [JOBS]
#   (defaults: build/release, 1000000, 4; KELVANE="A B" compares the
#   programs A and B, alternated, on the same folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
count=${2:-1000000}
jobs=${3:-4}
read -r -a programs <<<"${KELVANE:-$build/cli/kelvane}"
for kelvane in "${programs[@]}"; do
    [[ -x $kelvane ]] || { echo "build kelvane first: cmake --build $build --target kelvane" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kelverifymemory-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/present" "$work/empty"

python3 - "$work" "$count" <<'PY'
import hashlib, os, sys
work, count = sys.argv[1], int(sys.argv[2])
sources, sums = [], []
for i in range(16):
    data = os.urandom(4096)
    path = os.path.join(work, "source%02d" % i)
    with open(path, "wb") as f:
        f.write(data)
    sources.append(path)
    sums.append(hashlib.sha256(data).hexdigest())
with open(os.path.join(work, "files.sha256"), "w") as manifest:
    for i in range(count):
        folder = "d%04d" % (i // 1000)
        if i % 1000 == 0:
            os.mkdir(os.path.join(work, "present", folder))
        name = "%s/IMG_%07d.JPG" % (folder, i)
        os.link(sources[i % 16], os.path.join(work, "present", name))
        manifest.write("%s  %s\n" % (sums[i % 16], name))
PY

# Runs PROGRAM verify FOLDER and prints NAME, wall seconds, peak RssAnon and
# VmHWM in MB.
measure() {  # PROGRAM NAME FOLDER
    local start end pid anon=0 hwm=0 now line
    start=$(date +%s.%N)
    "$1" verify "$3" "$work/files.sha256" --no-new-files --jobs "$jobs" \
        >/dev/null 2>"$work/err.txt" &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        while read -r line; do
            case $line in
                RssAnon:*) now=${line//[!0-9]/}; ((now > anon)) && anon=$now ;;
                VmHWM:*) now=${line//[!0-9]/}; ((now > hwm)) && hwm=$now ;;
            esac
        done <"/proc/$pid/status" 2>/dev/null || true
        sleep 0.02
    done
    wait "$pid" || true
    end=$(date +%s.%N)
    awk -v n="$2" -v c="$count" -v s="$start" -v e="$end" -v a="$anon" -v h="$hwm" 'BEGIN {
        printf "%-8s %d entries: %6.1f s, peak anonymous %5.0f MB, peak RSS %5.0f MB\n",
            n, c, e - s, a / 1024, h / 1024 }'
}

cat "$work"/source* >/dev/null
for kelvane in "${programs[@]}"; do
    echo "$kelvane"
    measure "$kelvane" present "$work/present"
    measure "$kelvane" missing "$work/empty"
done
