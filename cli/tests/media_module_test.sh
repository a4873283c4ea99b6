#!/usr/bin/env bash
# The media module: kelvane and kelprobe link none of FFmpeg, poppler,
# cairo, pango, exiv2, lcms2 or Qt GUI, and `kelvane help` loads none of
# them; a
# scan still reads a WAV file's duration, a PDF's page count and a JPEG's
# width, and a PDF export still
# draws, through the module found in the build tree or beside an installed
# program (PREFIX/lib/kelvane/). A program without its module says so in one
# sentence naming the file: the scan goes on without media values, the PDF
# export fails.
#
#   bash cli/tests/media_module_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$(realpath "$1")
kelprobe=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmediamodule-XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/isolated_preferences.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
heavy='libav(format|codec|util)|libswscale|libpoppler|libcairo|libpango|libexiv2|liblcms2|libQt6Gui'

for tool in "$kelvane" "$kelprobe"; do
    if grep -Eq "$heavy" <<<"$(ldd "$tool")"; then
        fail "$(basename "$tool") links $(ldd "$tool" | grep -Eo "$heavy" | sort -u | tr '\n' ' ')"
    fi
done
LD_DEBUG=files "$kelvane" help >/dev/null 2>"$work/loaded" || fail "kelvane help"
grep -q 'kelvane-media' "$work/loaded" && fail "kelvane help loads the media module"
grep -Eq "$heavy" "$work/loaded" && fail "kelvane help loads $(grep -Eo "$heavy" "$work/loaded" | sort -u | tr '\n' ' ')"

tree=$work/tree
mkdir -p "$tree"
cp "$(dirname "$0")/../../metadata/tests/data/photo.jpg" "$tree/"
python3 - "$tree" <<'PY'
import os, struct, sys, wave
root = sys.argv[1]
with wave.open(os.path.join(root, "tone.wav"), "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(b"\x00\x10" * 16000)  # 2 seconds
# A two-page PDF with a correct cross-reference table.
objects = [b"<</Type/Catalog/Pages 2 0 R>>",
           b"<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>",
           b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>",
           b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>"]
out = b"%PDF-1.4\n"
offsets = []
for i, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj%sendobj\n" % (i, body)
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(os.path.join(root, "two pages.pdf"), "wb").write(out)
PY

# check_scan PROGRAM LIBRARY: the WAV's duration and the PDF's page count.
check_scan() {
    "$1" scan --library "$2" "$tree" >/dev/null 2>"$work/scan.err" || fail "scan: $(cat "$work/scan.err")"
    local list
    list=$("$1" lists --library "$2" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')
    "$1" export "$list" --library "$2" --format json --columns name,duration,numberOfPages,pixelWidth \
        --output "$work/rows.json" >/dev/null 2>&1 || fail "export json"
    python3 - "$work/rows.json" "$3" <<'PY' || fail "media values ($3)"
import json, sys
rows = json.load(open(sys.argv[1]))
rows = rows["items"] if isinstance(rows, dict) else rows
values = {}
for row in rows:
    cells = list(row.values())
    values[cells[0]] = cells[1:]
text = json.dumps(values)
if sys.argv[2] == "present":
    assert any(v for v in values["tone.wav"]), text
    assert 2 in values["two pages.pdf"] or "2" in values["two pages.pdf"], text
    assert any(v for v in values["photo.jpg"]), text
else:
    assert not any(v for v in values["tone.wav"]), text
    assert not any(v for v in values["two pages.pdf"]), text
    assert not any(v for v in values["photo.jpg"]), text
PY
}

check_scan "$kelvane" "$work/Library.sqlite" present
list=$("$kelvane" lists --library "$work/Library.sqlite" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')
"$kelvane" export "$list" --library "$work/Library.sqlite" --format pdf --output "$work/list.pdf" \
    >/dev/null 2>&1 || fail "pdf export in the build tree"
[[ $(head -c 5 "$work/list.pdf" 2>/dev/null) == "%PDF-" ]] || fail "no PDF written"
# A workbook's preview pictures are made through the module too.
mkdir -p "$work/book"
"$kelvane" export "$list" --library "$work/Library.sqlite" --output "$work/book/book.xlsx" \
    --thumbnails --thumbnails-to-folder >/dev/null 2>"$work/book.err" ||
    fail "xlsx export in the build tree: $(cat "$work/book.err")"
[[ -n $(find "$work/book/img" -name '*photo.jpg' -size +0 2>/dev/null) ]] ||
    fail "no preview file of photo.jpg: $(find "$work/book")"

# An installed layout: PREFIX/bin/kelvane, the module in PREFIX/lib/kelvane.
module=$(dirname "$kelvane")/libkelvane-media.so
[[ -f $module ]] || fail "the module is not beside kelvane in the build tree"
prefix=$work/prefix
mkdir -p "$prefix/bin"
cp "$kelvane" "$prefix/bin/kelvane"

# Without the module: one sentence naming the file; the scan goes on.
check_scan "$prefix/bin/kelvane" "$work/Bare.sqlite" absent
expected="$prefix/lib/kelvane/libkelvane-media.so"
[[ $(grep -c 'media module' "$work/scan.err") == 1 ]] ||
    fail "the scan's warning, once: $(cat "$work/scan.err")"
grep -qF "$expected" "$work/scan.err" || fail "the warning names the file: $(cat "$work/scan.err")"
bare=$("$prefix/bin/kelvane" lists --library "$work/Bare.sqlite" --json | python3 -c 'import json,sys; print(json.load(sys.stdin)[0]["id"])')
set +e
"$prefix/bin/kelvane" export "$bare" --library "$work/Bare.sqlite" --format pdf \
    --output "$work/bare.pdf" >/dev/null 2>"$work/export.err"
code=$?
set -e
[[ $code == 1 ]] || fail "a PDF export without the module exits $code"
grep -qF "$expected" "$work/export.err" || fail "the export's error names the file: $(cat "$work/export.err")"
[[ ! -e $work/bare.pdf ]] || fail "a PDF was left behind"
# A workbook is still written, without pictures, and says why once.
mkdir -p "$work/barebook"
"$prefix/bin/kelvane" export "$bare" --library "$work/Bare.sqlite" --output "$work/barebook/book.xlsx" \
    --thumbnails --thumbnails-to-folder >/dev/null 2>"$work/barebook.err" ||
    fail "xlsx export without the module: $(cat "$work/barebook.err")"
[[ -s $work/barebook/book.xlsx ]] || fail "no workbook written without the module"
[[ -z $(find "$work/barebook" -name '*.jpg') ]] || fail "preview files without the module"
[[ $(grep -c 'media module' "$work/barebook.err") == 1 ]] ||
    fail "the export's warning, once: $(cat "$work/barebook.err")"
grep -qF "$expected" "$work/barebook.err" || fail "the warning names the file: $(cat "$work/barebook.err")"

# With the module installed beside it, the copy reads and draws again.
mkdir -p "$prefix/lib/kelvane"
cp "$module" "$prefix/lib/kelvane/"
check_scan "$prefix/bin/kelvane" "$work/Installed.sqlite" present
[[ ! -s $work/scan.err ]] || fail "warnings with the module installed: $(cat "$work/scan.err")"

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "media module: all checks passed"
