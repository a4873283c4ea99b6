/*
 * Turns records, folders and selection totals into the strings and widths the inspector draws.
 * Missing values are left out rather than shown as placeholders, so joined texts add ", " only
 * between parts that exist. While a MultipleDetails has `counting` set, its totals aren't filled
 * in: the headline uses that count and the summary and byte texts stay empty.
 */
#include "app/inspector/InspectorTexts.h"

#include <cerrno>
#include <charconv>
#include <cmath>

#include "app/list/ColumnLayout.h"
#include "app/model/LocaleNumber.h"
#include "app/values/ValueFormatter.h"
#include "model/TrailingSlashes.h"

namespace kel {

namespace {

// Returns a view into the argument, so it is valid only as long as that text. The fixed character
// list keeps the result independent of the locale.
std::string_view trimmedText(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number in the C form, the whole text used; the process locale
// (which Qt sets) plays no part.
std::optional<double> parsedDecimal(std::string_view text) {
    // std::from_chars takes a leading "-" but not "+", so "+12.5" needs its sign removed to read
    // as 12.5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use: "12.5N" would read as 12.5 without the
    // check that `end` reached the end of the text.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Only exactly 1 takes the singular: "1 file", but "0 files" and "2 files".
std::string countedNoun(int64_t count, const char* one, const char* many) {
    return localeGroupedNumber(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string fileSubtitle(const FileRecord& record, const ValueFormatter& formatter) {
    std::string text;
    if (std::optional<CellValue> kind = record.value(ColumnID::kind)) {
        // A kind cell that holds no text is treated like a missing one, and the size then stands
        // alone without a comma.
        if (std::optional<std::string_view> words = kind->stringValue()) text = *words;
    }
    if (std::optional<int64_t> size = record.size()) {
        if (!text.empty()) text += ", ";
        text += formatter.byteCountText(*size);
    }
    return text;
}

std::optional<double> inspectorCoordinate(const FileRecord& record, ColumnID column) {
    std::optional<CellValue> cell = record.value(column);
    if (!cell) return std::nullopt;
    std::optional<double> value;
    if (std::optional<std::string_view> text = cell->stringValue()) {
        value = parsedDecimal(trimmedText(*text));
    } else if (cell->isNumber()) {
        value = cell->doubleValue();
    }
    // std::from_chars also reads "inf" and "nan" as numbers, so text cells need this check as much
    // as number cells do.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string copiesText(int64_t otherCopies) {
    // Zero takes the plural form, "0 other copies".
    const std::string count =
        otherCopies == 1 ? "One other copy" : std::to_string(otherCopies) + " other copies";
    return count + " with the same contents.";
}

std::string copyRelativePath(std::string_view path, std::string_view scanRoot) {
    // With root "/a/b/", trimmed to "/a/b", the path "/a/b/c/d" gives "c/d". The "/" check keeps
    // "/a/bc/d" whole, since it only shares the prefix, and the size check makes sure something is
    // left after the slash. For root "/" the character at index 1 is normally no slash, so "/x"
    // comes back whole.
    scanRoot = withoutTrailingSlashes(scanRoot);
    if (path.size() > scanRoot.size() + 1 && path.substr(0, scanRoot.size()) == scanRoot &&
        path[scanRoot.size()] == '/')
        return std::string(path.substr(scanRoot.size() + 1));
    return std::string(path);
}

std::string itemsSelectedText(const MultipleDetails& details) {
    return localeGroupedNumber(details.counting.value_or(details.files + details.folders)) +
           " items selected";
}

std::string multipleSummary(const MultipleDetails& details) {
    std::string text;
    if (details.counting) return text;
    if (details.files >= 1) text = countedNoun(details.files, "file", "files");
    if (details.folders >= 1) {
        // With no files the text is still empty here, so three folders alone give "3 folders".
        if (!text.empty()) text += ", ";
        text += countedNoun(details.folders, "folder", "folders");
    }
    return text;
}

std::string multipleBytesText(const MultipleDetails& details, const ValueFormatter& formatter) {
    if (details.counting) return {};
    return formatter.byteCountText(details.bytes);
}

std::string_view inspectorSectionTitle(ColumnGroup group) {
    // The inspector calls the EXIF group by what it tells of: the camera.
    return group == ColumnGroup::exif ? "Camera" : columnGroupTitle(group);
}

std::vector<InspectorRows> fileSections(const FileRecord& record, const ColumnLayout& layout,
                                        const ValueFormatter& formatter) {
    std::vector<InspectorRows> sections;
    // The whole registry is walked once per group. That puts the sections in group order and the
    // rows in registry order without sorting.
    for (ColumnGroup group : ColumnRegistry::allGroups()) {
        InspectorRows section{group, {}};
        for (const ColumnDescriptor& column : ColumnRegistry::all()) {
            if (column.group != group || column.id == ColumnID::name) continue;
            std::optional<CellValue> value = record.value(column.id);
            if (!value) continue;
            std::string text = formatter.text(value, column.id);
            // A value can exist and still format to nothing; its row would be a title with no
            // text.
            if (text.empty()) continue;
            section.rows.push_back({column.id, layout.columnTitle(column.id), std::move(text)});
        }
        if (!section.rows.empty()) sections.push_back(std::move(section));
    }
    return sections;
}

std::string folderPlaceText(const FolderNode& folder) {
    return folder.relativePath.empty() ? folder.path.text() : folder.relativePath.text();
}

std::vector<double> kindBarWidths(const std::vector<std::pair<FileKind, int64_t>>& kinds,
                                  double width) {
    int64_t total = 0;
    for (const auto& [kind, count] : kinds) total += count;
    // Avoids dividing by zero: when the counts are all 0, the widths come out as 0.
    if (total < 1) total = 1;
    std::vector<double> widths;
    widths.reserve(kinds.size());
    // Counts 3 and 1 at width 200 give 150 and 50. The conversion to double comes first, so no
    // fraction is cut off.
    for (const auto& [kind, count] : kinds) widths.push_back(double(count) * width / double(total));
    return widths;
}

}  // namespace kel
