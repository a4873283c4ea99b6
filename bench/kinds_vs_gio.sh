#!/usr/bin/env bash
# The Kind texts a default scan stores against what the desktop's file
# managers show: scans ROOT into a new library, draws COUNT regular files of
# the list at random (fixed seed), asks GIO for each file's type
# (`gio info -a standard::content-type`) and compares the stored Kind with
# that type's comment from the shared MIME database, case aside ("Unknown"
# for application/octet-stream). Prints the share that agree and the
# disagreements by pair of texts.
#
#   bash bench/kinds_vs_gio.sh [BUILD_DIR] [ROOT] [COUNT]   (defaults: build/release, /usr, 600)
#
# KELVANE=PROGRAM times another kelvane (an older build) in place of the
# build's; SEED=N draws another sample.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
tree=${2:-/usr}
count=${3:-600}
kelvane=${KELVANE:-$build/cli/kelvane}
[[ -x $kelvane ]] || { echo "build kelvane first: bash scripts/build.sh $build" >&2; exit 1; }
command -v gio >/dev/null || { echo "gio is needed (libglib2.0-bin)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kelkinds-XXXXXX")
trap 'rm -rf "$work"' EXIT
library=$work/library.sqlite

"$kelvane" scan --library "$library" "$tree" >/dev/null
"$kelvane" export 1 --library "$library" --format tsv --files-only --columns path,kind \
    --output "$work/kinds.tsv" >/dev/null

python3 - "$work/kinds.tsv" "$count" "${SEED:-118}" <<'PY'
import collections, csv, os, random, stat, subprocess, sys

listed, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rows = {}
with open(listed, newline="", encoding="utf-8") as f:
    reader = csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE)
    next(reader)
    for row in reader:
        if len(row) >= 2:
            rows[row[0]] = row[1]

def regular(path):
    try:
        return stat.S_ISREG(os.lstat(path).st_mode)
    except OSError:
        return False

paths = sorted(p for p in rows if regular(p))
sample = random.Random(seed).sample(paths, min(count, len(paths)))

def gio_type(path):
    out = subprocess.run(["gio", "info", "-a", "standard::content-type", "--", path],
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("standard::content-type:"):
            return line.split(": ", 1)[1].strip()
    return "application/octet-stream"

home = os.environ.get("XDG_DATA_HOME") or os.path.expanduser("~/.local/share")
dirs = [home] + (os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share").split(":")

def aliases():
    table = {}
    for d in reversed(dirs):
        try:
            with open(os.path.join(d, "mime", "aliases"), encoding="utf-8") as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 2:
                        table[parts[0]] = parts[1]
        except OSError:
            pass
    return table

canonical = aliases()

def comment(mime):
    import xml.etree.ElementTree as ET
    mime = canonical.get(mime, mime)
    if mime == "application/octet-stream":
        return "Unknown"
    for d in dirs:
        try:
            tree = ET.parse(os.path.join(d, "mime", mime + ".xml"))
        except (OSError, ET.ParseError):
            continue
        for e in tree.getroot():
            if e.tag.endswith("}comment") and not e.attrib:
                return e.text or ""
    return mime + " type"

agree = 0
misses = collections.Counter()
examples = {}
for path in sample:
    mime = gio_type(path)
    want = comment(mime)
    got = rows[path] or "Unknown"
    if got.casefold() == want.casefold():
        agree += 1
    else:
        key = (got, want)
        misses[key] += 1
        examples.setdefault(key, path)

total = len(sample)
print("kinds agreeing with GIO: %d of %d (%.1f %%)" % (agree, total, 100.0 * agree / max(total, 1)))
for (got, want), n in misses.most_common():
    print("  %4d  stored %r, GIO %r  (e.g. %s)" % (n, got, want, examples[(got, want)]))
PY
