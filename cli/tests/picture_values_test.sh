#!/usr/bin/env bash
# Picture values a user checks against exiftool and identify, through the
# binary, on files made here:
#  - a photo whose Date Taken names its zone (+09:00) is stored as the same
#    instant whether the scanning machine runs on UTC or on Tokyo time; one
#    that names none is read in the machine's zone;
#  - a HEIF picture whose coded tile is padded (70 x 64) reports the
#    picture's own extent (70 x 46), and a quarter turn swaps the sides;
#  - an SVG's width and height, a PNG's Title, Author and Software chunks
#    and a photo's EXIF Artist fill their columns.
#
#   bash cli/tests/picture_values_test.sh PATH/TO/kelvane
set -euo pipefail
kelvane=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kelpictures-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
. "$(dirname "$0")/isolated_preferences.sh"
data=$(dirname "$0")/../../metadata/tests/data

tree=$work/pictures
mkdir -p "$tree"
python3 - "$tree" "$data" <<'PY'
import os, struct, sys, zlib
root, data = sys.argv[1], sys.argv[2]

# A JPEG whose EXIF holds the artist, the date taken and, given, its zone.
def exif_segment(offset, artist):
    ifd0_at, exif_at = 8, 8 + 2 + 2 * 12 + 4
    photo = [(0x9003, "2021:12:31 23:59:59")] + ([(0x9011, offset)] if offset else [])
    exif_size = 2 + len(photo) * 12 + 4
    values_at = exif_at + exif_size
    ifd0, values = struct.pack("<H", 2), b""
    raw = artist.encode() + b"\0"
    ifd0 += struct.pack("<HHII", 0x013B, 2, len(raw), values_at); values += raw
    ifd0 += struct.pack("<HHII", 0x8769, 4, 1, exif_at) + struct.pack("<I", 0)
    sub = struct.pack("<H", len(photo))
    for tag, text in photo:
        raw = text.encode() + b"\0"
        sub += struct.pack("<HHII", tag, 2, len(raw), values_at + len(values)); values += raw
    sub += struct.pack("<I", 0)
    tiff = b"II*\0" + struct.pack("<I", ifd0_at) + ifd0 + sub + values
    body = b"Exif\0\0" + tiff
    return b"\xFF\xE1" + struct.pack(">H", len(body) + 2) + body
jpeg = open(os.path.join(data, "plain-gray.jpg"), "rb").read()
open(os.path.join(root, "tokyo.jpg"), "wb").write(jpeg[:2] + exif_segment("+09:00", "Ada Lovelace") + jpeg[2:])
open(os.path.join(root, "nozone.jpg"), "wb").write(jpeg[:2] + exif_segment(None, "Ada Lovelace") + jpeg[2:])

# HEIF header boxes: a padded tile (item 1) and the picture (item 2).
def box(kind, body): return struct.pack(">I", 8 + len(body)) + kind + body
def full(kind, body): return box(kind, b"\0\0\0\0" + body)
def heif(turns):
    ipco = full(b"ispe", struct.pack(">II", 70, 64)) + full(b"ispe", struct.pack(">II", 70, 46))
    picture = [2]
    if turns:
        ipco += box(b"irot", bytes([turns])); picture.append(3)
    ipma = struct.pack(">I", 2) + struct.pack(">HB", 1, 1) + bytes([1])
    ipma += struct.pack(">HB", 2, len(picture)) + bytes(picture)
    meta = full(b"hdlr", b"\0" * 4 + b"pict" + b"\0" * 13) + full(b"pitm", struct.pack(">H", 2))
    meta += box(b"iprp", box(b"ipco", ipco) + full(b"ipma", ipma))
    return box(b"ftyp", b"heic\0\0\0\0mif1heic") + full(b"meta", meta)
open(os.path.join(root, "tile.heic"), "wb").write(heif(0))
open(os.path.join(root, "turned.heic"), "wb").write(heif(1))

open(os.path.join(root, "logo.svg"), "w").write(
    '<?xml version="1.0"?>\n<!-- a logo -->\n'
    '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="2cm"><rect/></svg>\n')

# A PNG with text chunks, the software after the image data.
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = open(os.path.join(data, "alpha.png"), "rb").read()
head = chunk(b"tEXt", b"Title\0Harbour") + chunk(b"iTXt", "Author\0\0\0\0\0Zoë Kelvin".encode())
tail = chunk(b"zTXt", b"Software\0\0" + zlib.compress(b"KelPaint 2"))
end = png.rfind(b"IEND") - 4
open(os.path.join(root, "texts.png"), "wb").write(png[:33] + head + png[33:end] + tail + png[end:])
PY

columns=name,pixelWidth,pixelHeight,dimensions,dateTimeOriginal,authors,title,software
# rows ZONE: the tree scanned on a machine in ZONE, written out in UTC.
rows() {
    local library=$work/$2.sqlite
    TZ=$1 "$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1 || fail "scan under $1"
    TZ=UTC "$kelvane" export 1 --library "$library" --format tsv --columns "$columns" \
        --sort name 2>/dev/null
}
utc=$(rows UTC utc)
tokyo=$(rows Asia/Tokyo tokyo)
[[ -n ${KEL_TEST_VERBOSE:-} ]] && printf '%s\n' "$utc" "$tokyo"

expect() {  # expect ROWS NAME FIELDS: the row of NAME, tab-separated
    local row
    row=$(grep -P "^\Q$2\E\t" <<<"$1" || true)
    [[ $row == "$2"$'\t'"$3" ]] || fail "$2: '$row', expected '$2	$3'"
}
for zone_rows in "$utc" "$tokyo"; do
    expect "$zone_rows" tokyo.jpg $'5\t3\t5 x 3\t2021-12-31 14:59:59 +0000\tAda Lovelace\t\t'
    expect "$zone_rows" tile.heic $'70\t46\t70 x 46\t\t\t\t'
    expect "$zone_rows" turned.heic $'46\t70\t46 x 70\t\t\t\t'
    expect "$zone_rows" logo.svg $'120\t76\t120 x 76\t\t\t\t'
    expect "$zone_rows" texts.png $'4\t2\t4 x 2\t\tZoë Kelvin\tHarbour\tKelPaint 2'
done
# Without a zone in the file, the machine's.
expect "$utc" nozone.jpg $'5\t3\t5 x 3\t2021-12-31 23:59:59 +0000\tAda Lovelace\t\t'
expect "$tokyo" nozone.jpg $'5\t3\t5 x 3\t2021-12-31 14:59:59 +0000\tAda Lovelace\t\t'

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "picture values: ok"
