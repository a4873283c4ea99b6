#!/usr/bin/env bash
# Checksum manifests through the binaries: files written by md5sum,
# sha1sum, sha256sum (plain, -b, --tag), sha512sum and shasum, a bag, CSV
# and JSON tables and a Latin-1 file read with the expected entries (names
# with a space, "\", LF, CR and a Latin-1 byte); `kelvane manifest` of a
# list scanned with checksums passes `sha256sum -c --strict` and reads back
# as the same entries; entries leading outside their folder are skipped.
#
#   bash cli/tests/manifest_command_test.sh PATH/TO/kelvane PATH/TO/kelprobe
set -euo pipefail
kelvane=$1
kelprobe=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmanifesttest-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

tree=$work/tree
mkdir -p "$tree/sub"
printf 'a' >"$tree/plain.txt"
printf 'b' >"$tree/with space.txt"
printf 'c' >"$tree/back\\slash"
printf 'd' >"$tree/$(printf 'new\nline')"
printf 'e' >"$tree/$(printf 'carriage\rreturn')"
printf 'f' >"$tree/$(printf 'caf\xe9')"
printf 'g' >"$tree/sub/deep.txt"
names=7

# The entries kelprobe reads from a manifest, one JSON line each.
entries() { "$kelprobe" manifest-read "$1" | grep -c '"path":' || true; }
has_path() { grep -qF "\"path\": \"$2\"" <<<"$("$kelprobe" manifest-read "$1")"; }
expect_all_names() {  # FILE FORMAT COUNT
    local file=$1 format=$2 count=$3
    "$kelprobe" manifest-read "$file" >"$work/read.json" || fail "$file not read"
    grep -qF "\"format\": \"$format\"" "$work/read.json" || fail "$file: not $format"
    n=$(grep -c '"path":' "$work/read.json" || true)
    [[ $n == "$count" ]] || fail "$file: $n entries, expected $count"
    for p in 'with space.txt' 'back\\slash' 'new\nline' "$(printf 'caf\xef\xbf\xbd')" 'sub/deep.txt'; do
        grep -qF "\"path\": \"$p\"" "$work/read.json" || fail "$file: no entry $p"
    done
    grep -qF '"path": "carriage\rreturn"' "$work/read.json" || fail "$file: no CR entry"
}

cd "$tree"
md5sum -- * sub/* 2>/dev/null >"$work/sums.md5" || true
sha1sum -- * sub/* 2>/dev/null >"$work/sums.sha1" || true
sha256sum -- * sub/* 2>/dev/null >"$work/sums.sha256" || true
sha256sum -b -- * sub/* 2>/dev/null >"$work/binary.sha256" || true
sha256sum --tag -- * sub/* 2>/dev/null >"$work/tag.sha256" || true
sha512sum -- * sub/* 2>/dev/null >"$work/sums.sha512" || true
expect_all_names "$work/sums.md5" coreutils $names
expect_all_names "$work/sums.sha1" coreutils $names
expect_all_names "$work/sums.sha256" coreutils $names
expect_all_names "$work/binary.sha256" coreutils $names
expect_all_names "$work/tag.sha256" bsd $names
expect_all_names "$work/sums.sha512" coreutils $names
if command -v shasum >/dev/null; then
    # shasum writes a carriage return unescaped: lines end at line feeds
    # only, so the name keeps it.
    shasum -a 256 --tag -- * sub/* 2>/dev/null >"$work/shasum.sha256" || true
    expect_all_names "$work/shasum.sha256" bsd "$names"
fi
cd "$work"

# The Latin-1 file keeps the name's byte: the entry verifies against it.
grep -a caf "$work/sums.sha256" >"$work/latin.sha256"
"$kelvane" verify "$tree" "$work/latin.sha256" --no-new-files >/dev/null ||
    fail "Latin-1 entry does not verify"

# A hand-made bag, with an entry leading outside it.
bag=$work/bag
mkdir -p "$bag/data"
printf 'x' >"$bag/data/a b.txt"
printf 'BagIt-Version: 0.97\nTag-File-Character-Encoding: UTF-8\n' >"$bag/bagit.txt"
{
    printf '%s  data/a%%20b.txt\n' "$(sha256sum <"$bag/data/a b.txt" | cut -d' ' -f1)"
    printf '%s  data/../../etc/passwd\n' "$(sha256sum </etc/hostname | cut -d' ' -f1)"
} >"$bag/manifest-sha256.txt"
"$kelprobe" manifest-read "$bag" >"$work/bag.json"
grep -qF '"format": "bagit"' "$work/bag.json" || fail "bag format"
grep -qF '"path": "data/a b.txt"' "$work/bag.json" || fail "bag entry"
grep -qF '"skippedLines": 1' "$work/bag.json" || fail "bag: the outside entry is not skipped"
grep -qF '"path": "data/../../etc/passwd"' "$work/bag.json" && fail "bag: outside entry kept"
# The refused line is shown, and a check that skipped a line is not intact.
status=0
out=$("$kelvane" verify "$bag" "$bag") || status=$?
[[ $status == 1 && $(head -1 <<<"$out") == "1 intact. 1 line of the manifest was skipped." ]] ||
    fail "bag verify: $status $out"

printf '%s  ../x\n%s  inside\n' "$(printf '%064d' 0)" "$(printf '%064d' 0)" >"$work/outside.sha256"
grep -qF '"skippedLines": 1' <<<"$("$kelprobe" manifest-read "$work/outside.sha256")" ||
    fail "../x is not skipped"

# Tables in the program's export form.
h=$(sha256sum <"$tree/plain.txt" | cut -d' ' -f1)
m=$(md5sum <"$tree/with space.txt" | cut -d' ' -f1)
printf 'Name,Path,Size,MD5 Checksum,SHA256 Checksum\nplain.txt,%s,1,,%s\n"with space.txt","%s",1,%s,\n' \
    "$tree/plain.txt" "$h" "$tree/with space.txt" "$m" >"$work/export.csv"
"$kelprobe" manifest-read "$work/export.csv" >"$work/csv.json"
grep -qF '"format": "csv"' "$work/csv.json" || fail "csv format"
grep -qF "\"root\": \"$tree\"" "$work/csv.json" || fail "csv root"
[[ $(grep -c '"path":' "$work/csv.json") == 2 ]] || fail "csv entries"
"$kelvane" verify "$tree" "$work/export.csv" --no-new-files >/dev/null || fail "csv does not verify"
printf '[{"Name": "plain.txt", "Path": "%s", "SHA256 Checksum": "%s"}]\n' "$tree/plain.txt" "$h" \
    >"$work/export.json"
grep -qF '"path": "plain.txt"' <<<"$("$kelprobe" manifest-read "$work/export.json")" || fail "json entry"

# A list scanned with checksums, written as a checksum file from its root.
library=$work/Library.sqlite
"$kelvane" scan --library "$library" --checksums "$tree" >/dev/null 2>&1 || fail "scan"
(cd "$tree" && "$kelvane" manifest 1 --library "$library" --output sums.sha256 >/dev/null) ||
    fail "manifest --output"
(cd "$tree" && sha256sum -c --strict sums.sha256 >/dev/null 2>&1) || fail "sha256sum -c rejects it"
expect_all_names "$tree/sums.sha256" coreutils $names
"$kelvane" manifest 1 --library "$library" >"$work/stdout.sha256"
cmp -s "$work/stdout.sha256" "$tree/sums.sha256" || fail "stdout and --output differ"
grep -qF '"format": "list"' <<<"$("$kelvane" manifest 1 --library "$library" --json)" || fail "--json"
rm "$tree/sums.sha256"

# A list without checksums.
"$kelvane" scan --library "$library" "$tree" >/dev/null 2>&1
set +e
"$kelvane" manifest 2 --library "$library" >/dev/null 2>"$work/err.txt"
status=$?
set -e
[[ $status == 1 ]] || fail "no checksums exited with $status"
grep -qF "has no checksums. Scan it with a profile that calculates them, such as Full audit." \
    "$work/err.txt" || fail "no checksums sentence: $(cat "$work/err.txt")"

# A list of two folders: absolute entries and no root.
other=$work/other
mkdir -p "$other"
printf 'o' >"$other/o.txt"
"$kelvane" scan --library "$library" --checksums "$tree" "$other" >/dev/null 2>&1
"$kelvane" manifest 3 --library "$library" --json >"$work/multi.json"
grep -qF '"root": null' "$work/multi.json" || fail "multi-root list has a root"
grep -qF "\"path\": \"$other/o.txt\"" "$work/multi.json" || fail "multi-root entries not absolute"

if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "manifest command: all checks passed"
