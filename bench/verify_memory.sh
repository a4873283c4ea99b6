#!/usr/bin/env bash
# The memory and time of `kelvane verify` over a long manifest, once against
# a folder where the listed files are present and once against an empty
# folder where every listed file is missing: the two runs should hold about
# the same, within about 100 bytes an entry. `sha256sum -c` checks the same
# folder for comparison.
#
# The folder holds COUNT hard links (1,000 per subfolder) to 16 files of
# 4 KiB each (one more for every 60,000 links past 960,000), so every
# listed file is opened and read and every check is ok, while the disk
# holds only those files' contents. The manifest lists the
# links' true SHA-256 checksums, except that every 10,000th listed file has
# other contents (changed) and every 10,000th (one further) is not there
# (missing); every 1,000th name has a letter outside ASCII, so the report's
# order is the file manager's, not the bytes'.
#
# For each run: the wall time and the peak resident size, as GNU time
# (/usr/bin/time -v) reports them. With two programs, each also writes the
# present run's --report file (a third run, whose peak shows what writing
# the report adds), and each one's printed reports and file are compared
# byte for byte with the first one's.
#
#   bash bench/verify_memory.sh [BUILD_DIR] [COUNT] [JOBS]
#   (defaults: build/release, 1000000, 4; KELVANE="A B" compares the
#   programs A and B, alternated, on the same folder; SHA256SUM=0 leaves
#   sha256sum out)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
count=${2:-1000000}
jobs=${3:-4}
read -r -a programs <<<"${KELVANE:-$build/cli/kelvane}"
for kelvane in "${programs[@]}"; do
    [[ -x $kelvane ]] || { echo "build kelvane first: cmake --build $build --target kelvane" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kelverifymemory-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/present" "$work/empty"

python3 - "$work" "$count" <<'PY'
import hashlib, os, sys
work, count = sys.argv[1], int(sys.argv[2])
sources, sums = [], []
# A file takes at most 65,000 links on ext4: 16 files, or more for a longer
# manifest.
for i in range(max(16, -(-count // 60000))):
    data = os.urandom(4096)
    path = os.path.join(work, "source%02d" % i)
    with open(path, "wb") as f:
        f.write(data)
    sources.append(path)
    sums.append(hashlib.sha256(data).hexdigest())
with open(os.path.join(work, "files.sha256"), "w", encoding="utf-8") as manifest:
    for i in range(count):
        folder = "d%04d" % (i // 1000)
        if i % 1000 == 0:
            os.mkdir(os.path.join(work, "present", folder))
        stem = "Été" if i % 1000 == 500 else "IMG"
        name = "%s/%s_%07d.JPG" % (folder, stem, i)
        target = os.path.join(work, "present", name)
        if i % 10000 == 7:
            with open(target, "wb") as f:
                f.write(b"changed %d\n" % i)
        elif i % 10000 != 8:
            os.link(sources[i % len(sources)], target)
        manifest.write("%s  %s\n" % (sums[i % len(sources)], name))
PY

# Runs COMMAND… under GNU time and prints NAME, wall seconds and peak RSS in
# MB; the command's output goes to $work/NAME.out.
measure() {  # NAME COMMAND…
    local name=$1
    shift
    /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/$name.out" 2>"$work/err.txt" || true
    awk -v n="$name" -v c="$count" '
        /Elapsed \(wall clock\)/ {
            t = $NF; s = 0; k = split(t, p, ":")
            for (i = 1; i <= k; i++) s = s * 60 + p[i]
        }
        /Maximum resident set size/ { m = $NF }
        END { printf "%-24s %d entries: %6.1f s, peak RSS %6.0f MB (%4.0f bytes an entry)\n",
                     n, c, s, m / 1024, m * 1024 / c }' "$work/time.txt"
}

cat "$work"/source* >/dev/null
find "$work/present" -type f >/dev/null  # the folders' entries in the cache
index=0
for kelvane in "${programs[@]}"; do
    echo "$kelvane"
    measure "present$index" "$kelvane" verify "$work/present" "$work/files.sha256" \
        --no-new-files --jobs "$jobs"
    measure "missing$index" "$kelvane" verify "$work/empty" "$work/files.sha256" \
        --no-new-files --jobs "$jobs"
    if ((${#programs[@]} > 1)); then
        measure "report$index" "$kelvane" verify "$work/present" "$work/files.sha256" \
            --no-new-files --jobs "$jobs" --report "$work/report$index.csv"
    fi
    index=$((index + 1))
done
if [[ ${SHA256SUM:-1} != 0 ]]; then
    (cd "$work/present" && measure "sha256sum -c" sha256sum --quiet -c "$work/files.sha256")
fi
# The same report from every program: the printed one, both runs, and the file.
for ((i = 1; i < index; i++)); do
    for file in present missing report; do
        cmp -s "$work/${file}0.out" "$work/$file$i.out" ||
            echo "the printed reports of the $file run differ: ${programs[0]} and ${programs[i]}"
    done
    cmp -s "$work/report0.csv" "$work/report$i.csv" ||
        echo "the --report files differ: ${programs[0]} and ${programs[i]}"
done
((index > 1)) && echo "reports compared: $((index - 1)) against the first"
echo "printed report of the present run: $(wc -l <"$work/present0.out") lines"
