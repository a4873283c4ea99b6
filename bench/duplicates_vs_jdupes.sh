#!/usr/bin/env bash
# `kelvane duplicates LIST` against `jdupes -r -H -q TREE` on a generated
# tree (bench/make_tree.py) with about 10% extra copies and a few large
# look-alikes that differ only in the middle, scanned once, warm cache.
# Best of three wall times, one run of each in alternation, with bytes read
# (rchar: every read call, library included), peak RSS and CPU time; also
# scan plus duplicates for information; and a check that both find the same
# sets.
#
#   bash bench/duplicates_vs_jdupes.sh [BUILD_DIR] [FILES]   (defaults: build/dev, 200000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
files=${2:-200000}
kelvane=$build/cli/kelvane
[[ -x $kelvane ]] || { echo "build kelvane first" >&2; exit 1; }
command -v jdupes >/dev/null || { echo "jdupes is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/keldupbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
library=$work/library.sqlite

python3 "$root/bench/make_tree.py" "$tree" "$files"
python3 - "$tree" "$files" <<'PY'
import os, random, shutil, sys
root, count = sys.argv[1], int(sys.argv[2])
rnd = random.Random(count + 1)
paths = [os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs]
paths.sort()
copies = os.path.join(root, "copies")
for i, p in enumerate(rnd.sample(paths, len(paths) // 10)):
    folder = os.path.join(copies, "c%03d" % (i % 500))
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(p, os.path.join(folder, "copy%06d_" % i + os.path.basename(p)))
# Large look-alikes: equal size, head and tail, different middles.
big = os.path.join(root, "lookalikes")
os.makedirs(big, exist_ok=True)
base = bytearray(os.urandom(8 << 20))
for i in range(16):
    base[len(base) // 2] = i
    with open(os.path.join(big, "video%02d.mov" % i), "wb") as f:
        f.write(base)
PY
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1
list=$("$kelvane" lists --library "$library" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')
find "$tree" -type f -print0 | xargs -0 cat >/dev/null  # warm the cache

measure() {  # prints: wall user sys maxrss_kb rchar
    python3 - "$@" <<'PY'
import os, sys, time
start = time.monotonic()
pid = os.fork()
if pid == 0:
    fd = os.open(os.devnull, os.O_WRONLY)
    os.dup2(fd, 1); os.dup2(fd, 2)
    os.execvp(sys.argv[1], sys.argv[1:])
os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
wall = time.monotonic() - start
rchar = [l for l in open("/proc/%d/io" % pid) if l.startswith("rchar:")][0].split()[1]
_, status, ru = os.wait4(pid, 0)
print("%.3f %.3f %.3f %d %s" % (wall, ru.ru_utime, ru.ru_stime, ru.ru_maxrss, rchar))
PY
}

best_k="" best_j=""
for run in 1 2 3; do
    k=$(measure "$kelvane" duplicates "$list" --library "$library")
    j=$(measure jdupes -r -H -q "$tree")
    echo "run $run: kelvane $k | jdupes $j"
    best_k=$(python3 -c "import sys; a,b=sys.argv[1],sys.argv[2]; print(b if not a or float(b.split()[0])<float(a.split()[0]) else a)" "$best_k" "$k")
    best_j=$(python3 -c "import sys; a,b=sys.argv[1],sys.argv[2]; print(b if not a or float(b.split()[0])<float(a.split()[0]) else a)" "$best_j" "$j")
done
scan_start=$(date +%s.%N)
rm -f "$library"*
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1
list=$("$kelvane" lists --library "$library" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')
"$kelvane" duplicates "$list" --library "$library" --json >"$work/report.json" 2>/dev/null
scan_end=$(date +%s.%N)
jdupes -r -H -q -0 "$tree" >"$work/jdupes.out"

python3 - "$best_k" "$best_j" "$scan_start" "$scan_end" "$work/report.json" "$work/jdupes.out" <<'PY'
import json, sys
k, j = sys.argv[1].split(), sys.argv[2].split()
report = json.load(open(sys.argv[5]))
ours = {frozenset(m["path"] for m in g["members"]) for g in report["groups"]}
raw = open(sys.argv[6], "rb").read().rstrip(b"\0")
theirs = {frozenset(p.decode("utf-8", "replace") for p in b.split(b"\0") if p)
          for b in raw.split(b"\0\0") if b}
print("%-8s %8s %8s %8s %10s %14s" % ("", "wall s", "user s", "sys s", "RSS MB", "rchar"))
for name, v in (("kelvane", k), ("jdupes", j)):
    print("%-8s %8s %8s %8s %10.1f %14s" % (name, v[0], v[1], v[2], int(v[3]) / 1024, v[4]))
print("kelvane / jdupes wall: %.2f" % (float(k[0]) / float(j[0])))
print("kelvane content bytes read: %d; groups %d, files considered %d" %
      (report["stats"]["bytesRead"], report["groupCount"], report["stats"]["filesConsidered"]))
print("scan + duplicates: %.2f s" % (float(sys.argv[4]) - float(sys.argv[3])))
print("same sets as jdupes: %s (%d vs %d)" % (ours == theirs, len(ours), len(theirs)))
PY
