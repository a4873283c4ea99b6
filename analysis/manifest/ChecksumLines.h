// Checksum lines, the coreutils form ("HASH  PATH", "HASH *PATH", a leading
// "\" for an escaped path) and the BSD form ("LABEL (PATH) = HASH"), as
// written by md5sum, sha1sum, sha256sum, sha512sum (with or without --tag)
// and shasum; also the lines of a BagIt bag's manifest files ("bag mode":
// any run of spaces and tabs separates hash and path, and the path is
// percent-encoded).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/manifest/Manifest.h"

namespace kel::manifest_reading {

// One line without its leading spaces and tabs, in the coreutils form. The
// path runs to the end of the line: a name may end in spaces.
std::optional<Manifest::Entry> coreutilsLine(std::string_view line, bool bagMode);
// One line without its leading spaces and tabs, in the BSD form (spaces and
// tabs after the hash are ignored). A line that starts
// with "\" (what the --tag output of sha256sum writes for a name holding
// "\", LF or CR) has its path unescaped like a coreutils line.
std::optional<Manifest::Entry> bsdLine(std::string_view line);

// The coreutils unescaping: "\n" → LF, "\r" → CR, "\\" → "\"; any other
// backslash stays, with the character after it.
std::string unescapedPath(std::string_view path);
// "%20" → " ", and so on; nothing when a "%" is not followed by two hex
// digits or the result is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view path);

struct ParsedLines {
    ManifestEntries entries;
    int64_t bsdLines = 0;
    // Lines with something in them that gave no entry; the first
    // Manifest::kSkippedLinesKept of them are kept.
    int64_t skippedLines = 0;
    std::vector<Manifest::SkippedLine> skipped;
};

// Every line of the text, read as coreutils reads it: bytes, whatever their
// encoding, split at LF only (a CR before the LF is dropped), since the
// writers escape only "\", LF and CR in names; in bag mode a lone CR also
// ends a line, as bags may use CR, LF or CR LF. A leading UTF-8 byte-order
// mark is passed over. Blank lines and lines starting with "#" are ignored;
// an entry with a ".." component counts as a skipped line.
ParsedLines parseChecksumLines(std::string_view text, bool bagMode);

// The same parse of a text handed over in pieces, so that a long file is
// never held whole: each piece but the last ends just after an LF (in bag
// mode, after an LF or a CR not followed by an LF), and the pieces give
// what parseChecksumLines gives for their concatenation. `lines` and
// `bytes` (the text's LF count plus one, and its size) size the entries'
// room once.
class ChecksumLineParser {
  public:
    ChecksumLineParser(bool bagMode, size_t lines, size_t bytes);
    void feed(std::string_view piece);
    ParsedLines finish();

  private:
    bool bagMode_;
    bool begun_ = false;
    int64_t number_ = 0;
    std::string scratch_;
    ParsedLines parsed_;
};

// The manifest of checksum lines (format bsd when more than half of the
// entries came from BSD lines, else coreutils; no root). Throws
// ReadError::noChecksums(name) when no line gave an entry.
Manifest manifestFromLines(std::string_view text, bool bagMode, const std::string& name);
// The manifest of lines parsed so.
Manifest manifestFromParsedLines(ParsedLines parsed, const std::string& name);

}  // namespace kel::manifest_reading
