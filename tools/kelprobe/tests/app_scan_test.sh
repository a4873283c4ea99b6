#!/usr/bin/env bash
# Scans on the headless application model through `kelprobe app-scan`: two
# folders make a plain list with as many file rows as `find` counts, one
# folder becomes a tracked folder's scan, a preset names the profile, and a
# scan cancelled at its first report leaves no list and shows no alert.
#
# While the application scans a library, `kelvane scan` of that library is
# refused.
#
#   bash tools/kelprobe/tests/app_scan_test.sh PATH/TO/kelprobe PATH/TO/kelvane
set -euo pipefail
kelprobe=$1
kelvane=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/kelappscan-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

config=$work/config
mkdir -p "$config" "$work/t/a/sub" "$work/t/b"
for i in $(seq 1 1500); do printf '%s' "$i" >"$work/t/a/f$i.txt"; done
printf 'x' >"$work/t/a/sub/x.txt"
printf 'y' >"$work/t/b/y.txt"
library=$work/L.sqlite

out=$("$kelprobe" app-scan --library "$library" --config "$config" "$work/t/a" "$work/t/b")
count=$(find "$work/t/a" "$work/t/b" -type f | wc -l)
python3 - "$out" "$count" <<'PY' || fail "two folders: $out"
import json, sys
o = json.loads(sys.argv[1])
assert o["list"]["state"] == "finished", o
assert o["list"]["fileRows"] == int(sys.argv[2]), o
assert o["list"]["trackedFolder"] is None, o
assert o["reports"] >= 1 and o["refreshRequests"] >= 1, o
assert o["scanIssues"] is None and o["scanExamined"] >= int(sys.argv[2]), o
assert o["presentedError"] is None, o
PY

out=$("$kelprobe" app-scan --library "$library" --config "$config" --preset Default "$work/t/b")
python3 - "$out" <<'PY' || fail "one folder: $out"
import json, sys
o = json.loads(sys.argv[1])
assert o["list"]["trackedFolder"] is not None, o
assert o["list"]["profile"] == "Default", o
assert o["list"]["fileRows"] == 1, o
PY

# Large enough that the scan is still running when its first report is
# handled on the main thread.
big=$work/big
for d in $(seq 1 40); do
    mkdir -p "$big/d$d"
    (cd "$big/d$d" && seq -f "f%g.txt" 1 1000 | xargs touch)
done
out=$("$kelprobe" app-scan --library "$library" --config "$config" --cancel-after 1 \
    "$big" "$work/t/b")
python3 - "$out" <<'PY' || fail "cancelled: $out"
import json, sys
o = json.loads(sys.argv[1])
assert o["list"] is None, o
assert o["presentedError"] is None, o
PY

if "$kelprobe" app-scan --library "$library" --config "$config" --preset "No such" "$work/t/b" \
    >/dev/null 2>&1; then
    fail "an unknown preset"
fi

# One folder chosen twice makes one tracked folder with two scans; scanning
# it again after a change gives a notice that counts the change.
mkdir -p "$work/t/c"
printf 'c' >"$work/t/c/c.txt"
library2=$work/L2.sqlite
"$kelprobe" app-scan --library "$library2" --config "$config" "$work/t/c" >/dev/null ||
    fail "first scan of c"
"$kelprobe" app-scan --library "$library2" --config "$config" "$work/t/c" >/dev/null ||
    fail "second scan of c"
python3 - "$("$kelprobe" tracked "$library2")" <<'PY' || fail "one tracked folder"
import json, sys
t = json.loads(sys.argv[1])
assert len(t) == 1, t
PY
printf 'n' >"$work/t/c/new.txt"
out=$("$kelprobe" app-rescan --library "$library2" --config "$config" 1)
python3 - "$out" <<'PY' || fail "app-rescan: $out"
import json, sys
o = json.loads(sys.argv[1])
assert o["presentedError"] is None, o
assert o["notice"].startswith("1 change since "), o
assert len(o["scans"]) == 3 and o["scans"][0]["rows"] == 2, o
PY

# One writer per library: a command-line scan waits for no one, it refuses.
if [ -n "$kelvane" ] && command -v flock >/dev/null; then
    mkdir -p "$work/big"
    for d in $(seq 1 40); do
        mkdir -p "$work/big/d$d"
        for i in $(seq 1 500); do : >"$work/big/d$d/f$i"; done
    done
    library3=$work/L3.sqlite
    "$kelprobe" app-scan --library "$library3" --config "$config" "$work/big" "$work/t/b" \
        >"$work/app.json" 2>&1 &
    app=$!
    held=0
    for _ in $(seq 1 500); do
        if [ -e "$library3.lock" ] && ! flock -n "$library3.lock" true; then held=1; break; fi
        kill -0 "$app" 2>/dev/null || break
        sleep 0.01
    done
    if [ "$held" = 1 ]; then
        if "$kelvane" scan --library "$library3" "$work/t/b" >/dev/null 2>&1; then
            fail "kelvane scan ran during an application scan"
        fi
    else
        echo "note: the application scan ended before the lock was seen; not checked" >&2
    fi
    wait "$app" || fail "the application scan"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "app-scan probes passed"
