/*
 * Turns checksum lines into a manifest, with at most one entry a line. Each line is tried in the
 * coreutils form first and in the BSD form when that fails; both readers return views into the
 * line or a scratch string, and the entry is added before the next line is read. The parser
 * carries the line number, the scratch string and the entries from piece to piece until finish
 * hands them over. The manifest step then picks the format from the share of BSD lines.
 */
#include "analysis/manifest/ChecksumLines.h"

#include <algorithm>

#include "analysis/manifest/ManifestSource.h"
#include "model/Text.h"

namespace kel::manifest_reading {

std::string unescapedPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '\\' || i + 1 >= path.size()) {
            out += path[i];
            continue;
        }
        char next = path[i + 1];
        if (next == 'n') {
            out += '\n';
        } else if (next == 'r') {
            out += '\r';
        } else if (next == '\\') {
            out += '\\';
        } else {
            out += '\\';
            out += next;
        }
        // Passes over the second character of the pair as well, so that the second half of an
        // escaped backslash cannot start a pair with the letter after it.
        ++i;
    }
    return out;
}

namespace {

// Needs a hex digit: whatever is not 0-9 or a-f is taken as A-F, so percentDecoded checks both
// characters first.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            out += path[i];
            continue;
        }
        if (i + 2 >= path.size() || !isHexDigit(path[i + 1]) || !isHexDigit(path[i + 2]))
            return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter A. The result is not decoded again: "%2541"
        // becomes "%41".
        out += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
        i += 2;
    }
    // Checked on the whole result, because one character may span several escapes, as in "%C3%A9".
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

namespace {

// One line's entry as views: of the line itself, or of `scratch` for a
// path that had to be unescaped or decoded. Reading a long file so makes
// no text of its own for a line.
struct LineFields {
    std::string_view path;
    ChecksumAlgorithm algorithm;
    std::string_view hash;
};

// The length of the leading run of hex digits picks the algorithm. The returned views hold while
// the line and `scratch` stay unchanged, so a caller that reuses `scratch` must be done with them
// before the next call.
std::optional<LineFields> coreutilsFields(std::string_view line, bool bagMode,
                                          std::string& scratch) {
    bool escaped = false;
    if (!line.empty() && line.front() == '\\') {
        escaped = true;
        line.remove_prefix(1);
    }
    size_t digits = 0;
    while (digits < line.size() && isHexDigit(line[digits])) ++digits;
    std::optional<ChecksumAlgorithm> algorithm = checksumAlgorithmForHexLength(int64_t(digits));
    if (!algorithm) return std::nullopt;
    if (digits >= line.size() || (line[digits] != ' ' && line[digits] != '\t')) return std::nullopt;
    std::string_view hash = line.substr(0, digits);
    std::string_view rest = line.substr(digits + 1);
    // Outside bag mode at most one character after the separator is dropped, so a name keeps its
    // own leading spaces: a hash, three spaces and "a" give the path " a".
    if (bagMode) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
    } else if (!rest.empty() && (rest.front() == ' ' || rest.front() == '*')) {
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    std::string_view path = rest;
    if (escaped) {
        scratch = unescapedPath(rest);
        path = scratch;
    }
    if (bagMode && path.find('%') != std::string_view::npos) {
        // A path that does not decode, such as "100%.txt", stays as written. The decoded text is a
        // separate string because `path` may still point into `scratch`.
        if (std::optional<std::string> decoded = percentDecoded(path)) {
            scratch = std::move(*decoded);
            path = scratch;
        }
    }
    return LineFields{path, *algorithm, hash};
}

std::optional<LineFields> bsdFields(std::string_view line, std::string& scratch) {
    bool escaped = false;
    if (!line.empty() && line.front() == '\\') {
        escaped = true;
        line.remove_prefix(1);
    }
    // The first "(" and the last ") = " bound the path, so a name may hold both: "MD5 (a (1) = b)
    // = HASH" gives "a (1) = b".
    size_t open = line.find('(');
    size_t separator = line.rfind(") = ");
    if (open == std::string_view::npos || separator == std::string_view::npos || open > separator)
        return std::nullopt;
    std::string label = asciiLowercased(trimmedSpacesAndTabs(line.substr(0, open)));
    std::erase(label, '-');
    std::string_view hash = trimmedSpacesAndTabs(line.substr(separator + 4));
    for (char c : hash)
        if (!isHexDigit(c)) return std::nullopt;
    std::optional<ChecksumAlgorithm> algorithm =
        checksumAlgorithmForHexLength(int64_t(hash.size()));
    // Label and hash length must agree: "SHA-256" becomes "sha256", and 32 digits after it give no
    // entry.
    if (!algorithm || rawValue(*algorithm) != label) return std::nullopt;
    std::string_view path = line.substr(open + 1, separator - open - 1);
    if (escaped) {
        scratch = unescapedPath(path);
        path = scratch;
    }
    return LineFields{path, *algorithm, hash};
}

std::optional<Manifest::Entry> entryOf(const std::optional<LineFields>& fields) {
    if (!fields) return std::nullopt;
    // Copies the views, because the callers' scratch string ends when they return.
    return Manifest::Entry(std::string(fields->path), fields->algorithm, std::string(fields->hash));
}

}  // namespace

std::optional<Manifest::Entry> coreutilsLine(std::string_view line, bool bagMode) {
    std::string scratch;
    return entryOf(coreutilsFields(line, bagMode, scratch));
}

std::optional<Manifest::Entry> bsdLine(std::string_view line) {
    std::string scratch;
    return entryOf(bsdFields(line, scratch));
}

namespace {

// The lines of the text with their numbers, counting on from `number`.
template <class EachLine>
void forEachLine(std::string_view text, bool bagMode, int64_t& number, const EachLine& each) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = bagMode ? text.find_first_of("\n\r", start) : text.find('\n', start);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        // CR LF is one break in bag mode; taken as two, it would add an empty line and shift the
        // later numbers.
        if (bagMode && end < text.size() && text[end] == '\r' && next < text.size() &&
            text[next] == '\n')
            ++next;
        std::string_view line = text.substr(start, end - start);
        if (!bagMode && line.ends_with('\r')) line.remove_suffix(1);
        // Blank lines are numbered too, and the counter belongs to the caller, so numbering runs
        // on across pieces.
        each(++number, line);
        start = next;
    }
}

}  // namespace

ChecksumLineParser::ChecksumLineParser(bool bagMode, size_t lines, size_t bytes)
    : bagMode_(bagMode) {
    // One entry a line at most, and a line with an entry holds at least 35
    // bytes (32 digits, a separator, a name, a line break); an entry keeps
    // fewer bytes than its line. Reserved once, so a long manifest's
    // entries are not copied while they grow (the room no entry takes is
    // never touched, so it costs no memory).
    parsed_.entries.reserve(std::min(lines, bytes / 35 + 1), bytes);
}

void ChecksumLineParser::feed(std::string_view piece) {
    if (!begun_ && piece.starts_with("\xEF\xBB\xBF")) piece.remove_prefix(3);
    begun_ = true;
    forEachLine(piece, bagMode_, number_, [&](int64_t number, std::string_view raw) {
        std::string_view line = raw;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#') return;
        std::optional<LineFields> fields = coreutilsFields(line, bagMode_, scratch_);
        bool bsd = false;
        if (!fields) {
            fields = bsdFields(line, scratch_);
            bsd = fields.has_value();
        }
        if (!fields || !isUsableEntryPath(withoutLeadingDotSlashes(fields->path))) {
            ++parsed_.skippedLines;
            if (parsed_.skipped.size() < Manifest::kSkippedLinesKept)
                parsed_.skipped.push_back({number, std::string(raw)});
            return;
        }
        // Counted after the path is accepted, so that skipped BSD lines do not weigh in the choice
        // of format.
        if (bsd) ++parsed_.bsdLines;
        parsed_.entries.add(fields->path, fields->algorithm, fields->hash);
    });
}

ParsedLines ChecksumLineParser::finish() {
    // Moves the result out, so the parser is spent: call this once, after the last feed.
    return std::move(parsed_);
}

ParsedLines parseChecksumLines(std::string_view text, bool bagMode) {
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    ChecksumLineParser parser(bagMode, lines, text.size());
    parser.feed(text);
    return parser.finish();
}

Manifest manifestFromParsedLines(ParsedLines parsed, const std::string& name) {
    if (parsed.entries.empty()) throw Manifest::ReadError::noChecksums(name);
    // Must be read before the entries are moved away. With 2 BSD lines, 3 entries give 3 < 4 and
    // the format bsd, while 4 entries give 4 < 4, which is false, and coreutils.
    const bool bsd = int64_t(parsed.entries.size()) < 2 * parsed.bsdLines;
    Manifest manifest(std::move(parsed.entries),
                      bsd ? Manifest::Format::bsd : Manifest::Format::coreutils, name,
                      std::nullopt);
    manifest.skippedLines = parsed.skippedLines;
    manifest.skipped = std::move(parsed.skipped);
    return manifest;
}

Manifest manifestFromLines(std::string_view text, bool bagMode, const std::string& name) {
    return manifestFromParsedLines(parseChecksumLines(text, bagMode), name);
}

}  // namespace kel::manifest_reading
