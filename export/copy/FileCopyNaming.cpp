/*
 * Derives folder and file names from record values alone, without touching the disk or keeping
 * state between calls. Under a grouping organisation one value is picked, turned into text and
 * passed through sanitizedFolderName, with a fixed name when nothing remains. Kept structure takes
 * another path: it compares standardized paths and may return several components, unsanitized.
 * folderNameColumn and destinationFolderName must agree on the column for each organisation,
 * because a value that was not loaded ends up under the fallback name.
 */
#include "export/copy/FileCopyNaming.h"
#include "model/IcuText.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "model/BidiFormatting.h"

namespace kel {
namespace {

// The text cell of `column`, if the record has one.
std::optional<std::string> textCell(const FileRecord& record, ColumnID column) {
    const CellValue* cell = record.values.find(column);
    if (!cell) return std::nullopt;
    std::optional<std::string_view> text = cell->stringValue();
    if (!text) return std::nullopt;
    return std::string(*text);
}

// Doubles as the test for a date organisation: callers treat an empty result as "not grouped by
// date".
std::optional<ColumnID> dateColumn(FileCopyOptions::Organization::Kind kind) {
    using Kind = FileCopyOptions::Organization::Kind;
    switch (kind) {
        case Kind::byDateModified:
            return ColumnID::date;
        case Kind::byDateAdded:
            return ColumnID::dateAdded;
        case Kind::byDateCreated:
            return ColumnID::dateCreated;
        default:
            return std::nullopt;
    }
}

std::string withTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The length of the character at `at` when it is one a folder name must
// not hold: a C0 or C1 control character (a line break among them), DEL,
// or a bidirectional formatting character, which would make the name show
// in another order than its bytes; 0 otherwise.
size_t hiddenCharacterLength(std::string_view text, size_t at) {
    // Reads past the end give 0, so a lone 0xC2 as the last byte is not taken for the start of a
    // C1 character.
    const auto byte = [&](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned c = byte(at);
    if (c < 0x20 || c == 0x7F) return 1;
    // C1 controls are two bytes in UTF-8: U+0085, for example, is C2 85.
    if (c == 0xC2 && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F) return 2;
    return bidiFormattingLength(text, at);
}

}  // namespace

std::string sanitizedFolderName(std::string_view text) {
    // Dropping "/" keeps the result a single component, and dropping "." means it can never be "."
    // or "..".
    static constexpr std::string_view kRemoved = "/\\:.?%*|\"<>";
    std::string out;
    out.reserve(std::min(text.size(), kMaxFolderNameBytes));
    for (size_t i = 0; i < text.size();) {
        const size_t length = hiddenCharacterLength(text, i);
        if (length > 0) {
            i += length;
            continue;
        }
        // The removed characters are all ASCII, so a byte-wise test cannot hit part of a
        // multi-byte UTF-8 character.
        if (kRemoved.find(text[i]) == std::string_view::npos) out += text[i];
        ++i;
    }
    // A folder name holds at most 255 bytes: cut at a character boundary.
    if (out.size() > kMaxFolderNameBytes) {
        // Bytes of the form 10xxxxxx continue a character, so the cut moves back to its first
        // byte. With a three-byte character at 254 to 256, end goes from 255 to 254 and the whole
        // character is dropped.
        size_t end = kMaxFolderNameBytes;
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
        out.resize(end);
    }
    return out;
}

std::string dateFolderName(TimePoint date, FileCopyOptions::DateFolderStyle style,
                           const FileCopyOptions& options) {
    using Style = FileCopyOptions::DateFolderStyle;
    const icu::Locale locale(options.locale.c_str());
    // ICU hands over ownership of the zone, and for an unknown identifier it returns a GMT-like
    // zone rather than null, so it can be dereferenced below.
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(options.timeZone)));
    const UDate instant = date.millisecondsSinceEpoch();

    if (style == Style::full) {
        std::unique_ptr<icu::DateFormat> formatter(
            icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
        // Empty text makes destinationFolderName fall back to the unknown folder.
        if (!formatter) return {};
        // setTimeZone copies the zone, which stays owned here.
        formatter->setTimeZone(*zone);
        icu::UnicodeString text;
        formatter->format(instant, text);
        return utf8(text);
    }

    UErrorCode status = U_ZERO_ERROR;
    // The zone decides the folder near a boundary: 00:30 UTC on 1 January 2024 is still 2023 in
    // New York, giving "Dec 2023" in English.
    icu::GregorianCalendar calendar(*zone, locale, status);
    int32_t year = 0;
    int32_t month = 1;
    if (U_SUCCESS(status)) {
        calendar.setTime(instant, status);
        int32_t y = calendar.get(UCAL_YEAR, status);
        // ICU counts months from 0, so January becomes 1 here and is shifted back when indexing
        // the month names.
        int32_t m = calendar.get(UCAL_MONTH, status) + 1;
        if (U_SUCCESS(status)) {
            year = y;
            month = m;
        }
    }
    const std::string yearText = std::to_string(year);
    if (style == Style::year) return yearText;

    UErrorCode symbolStatus = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, symbolStatus);
    int32_t count = 0;
    const icu::UnicodeString* months =
        U_SUCCESS(symbolStatus) ? symbols.getShortMonths(count) : nullptr;
    // The names belong to `symbols`, so they are converted while it is alive. Without a usable
    // name the month's number is used.
    std::string monthText =
        months && month >= 1 && month <= count ? utf8(months[month - 1]) : std::to_string(month);
    return monthText + " " + yearText;
}

std::optional<ColumnID> folderNameColumn(const FileCopyOptions::Organization& organization) {
    using Kind = FileCopyOptions::Organization::Kind;
    if (std::optional<ColumnID> column = dateColumn(organization.kind)) return column;
    if (organization.kind == Kind::byKind) return ColumnID::kind;
    if (organization.kind == Kind::byFirstTag) return ColumnID::tags;
    return std::nullopt;
}

std::string destinationFolderName(const FileRecord& record, const FileCopyOptions& options) {
    using Kind = FileCopyOptions::Organization::Kind;
    std::string raw;
    const Kind kind = options.organization.kind;
    if (std::optional<ColumnID> column = dateColumn(kind)) {
        if (const CellValue* cell = record.values.find(*column)) {
            if (std::optional<TimePoint> date = cell->dateValue())
                raw = dateFolderName(*date, options.organization.dateStyle, options);
        }
    } else if (kind == Kind::byKind) {
        raw = textCell(record, ColumnID::kind).value_or("");
    } else if (kind == Kind::byExtension) {
        raw = std::string(record.url.extension());
    } else if (kind == Kind::byFirstTag) {
        std::string tags = textCell(record, ColumnID::tags).value_or("");
        // "Red, Work" gives "Red"; with no separator find() returns npos and the whole text is
        // taken.
        raw = tags.substr(0, tags.find(", "));
    }
    std::string name = sanitizedFolderName(raw);
    return name.empty() ? std::string(kUnknownFolderName) : name;
}

std::optional<std::string> keptStructureFolder(const FileRecord& record) {
    if (record.scanRoot.empty()) return std::nullopt;
    // The closing slash makes the prefix test respect component borders: "/a/bc/" does not start
    // with "/a/b/".
    const std::string root = withTrailingSlash(record.scanRoot.standardized().bytes());
    const std::string parent = withTrailingSlash(record.url.parent().standardized().bytes());
    // Equal length covers a file directly in the root. For root "/a/b/" and parent "/a/b/c/d/",
    // the rest is "c/d/" and the result "c/d".
    if (parent.size() <= root.size() || parent.compare(0, root.size(), root) != 0)
        return std::nullopt;
    std::string rest = parent.substr(root.size());
    rest.pop_back();  // the slash added above
    return rest;
}

std::string keepBothName(std::string_view name, int64_t n) {
    const FilePath path{std::string(name)};
    std::string_view extension = path.extension();
    // The extra 1 is the dot: "a.txt" has 5 - 3 - 1 = 1 byte of base, "a", and n = 2 gives "a
    // 2.txt".
    std::string_view base =
        extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    std::string out(base);
    out += ' ';
    out += std::to_string(n);
    if (!extension.empty()) {
        out += '.';
        out += extension;
    }
    return out;
}

}  // namespace kel
