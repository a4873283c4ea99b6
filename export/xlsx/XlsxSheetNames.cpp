/*
 * Turns titles into sheet names a workbook accepts, and fixes the titles and the order of the
 * kinds. sanitizedSheetName relies on the caller passing the same `used` set for every sheet of a
 * workbook, since that set is its only memory of earlier names.
 */
#include "export/xlsx/XlsxSheetNames.h"

#include "export/xlsx/XlsxLimits.h"
#include "model/FileKindNames.h"
#include "model/Text.h"

namespace kel::xlsx {
namespace {

// The byte offsets at which the characters of well-formed UTF-8 begin.
std::vector<size_t> characterStarts(std::string_view text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

// The first `count` characters of `text`.
std::string firstCharacters(std::string_view text, size_t count) {
    std::vector<size_t> starts = characterStarts(text);
    if (starts.size() <= count) return std::string(text);
    // starts[count] is the offset of the first character left out, so the cut never splits one.
    return std::string(text.substr(0, starts[count]));
}

}  // namespace

std::string sanitizedSheetName(std::string_view title, std::set<std::string>& used) {
    std::string name = lossyUtf8(title);
    for (char& c : name)
        if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
    size_t start = name.find_first_not_of('\'');
    // Nothing but apostrophes, or an empty title: the name ends up as "Sheet".
    if (start == std::string::npos) {
        name.clear();
    } else {
        name = name.substr(start, name.find_last_not_of('\'') - start + 1);
    }
    if (name.empty()) name = "Sheet";

    std::string candidate = firstCharacters(name, kMaxSheetNameLength);
    // Each try starts again from the full name, so suffixes don't pile up. A taken name of 31
    // characters keeps its first 27, followed by " (2)".
    for (int64_t n = 2; used.count(lowercased(candidate)); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        candidate = firstCharacters(name, kMaxSheetNameLength - suffix.size()) + suffix;
    }
    used.insert(lowercased(candidate));
    return candidate;
}

std::string_view sheetTitle(FileKind kind) {
    // The sheet of PDF documents is "PDFs", where the menus say "PDF".
    if (kind == FileKind::pdf) return "PDFs";
    return fileKindPluralName(kind);
}

std::string_view summaryKindName(FileKind kind) {
    return fileKindDisplayName(kind);
}

// The kinds between the two ends rank by enumerator value, so reordering the enum reorders them.
// kindsInOrder lists the same order by hand and must be kept in step.
int kindRank(FileKind kind) {
    if (kind == FileKind::folder) return 0;
    if (kind == FileKind::other) return 100;
    return static_cast<int>(kind);
}

// A kind absent from this list would get neither a sheet of its own nor a row in the summary.
const std::vector<FileKind>& kindsInOrder() {
    static const std::vector<FileKind> kinds = {
        FileKind::folder, FileKind::image,       FileKind::video, FileKind::audio,
        FileKind::text,   FileKind::application, FileKind::pdf,   FileKind::other};
    return kinds;
}

}  // namespace kel::xlsx
