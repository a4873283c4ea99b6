/*
 * Turns record values into worksheet cells through libxlsxwriter. A cell's form is chosen first by
 * column, for size, version and duration, and then by the kind of value stored. Header and record
 * texts are cut and escaped before the library gets them, and dates become serial numbers in the
 * export's time zone. Names and paths can become file links, counted against a per-sheet limit in
 * a counter that the caller carries from cell to cell. Header rows also set the column widths,
 * from a table built on first use.
 */
#include "export/xlsx/XlsxCells.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>

#include "export/html/HtmlRows.h"
#include "export/xlsx/XlsxLimits.h"
#include "model/Text.h"
#include "model/TrailingSlashes.h"
#include "store/format/StorePath.h"

namespace kel::xlsx {
namespace {

// Each row pairs a width with the raw names of its columns, separated by single spaces. The map is
// built on the first call and shared by later ones.
const std::map<ColumnID, double>& widthTable() {
    static const std::map<ColumnID, double> table = [] {
        const std::pair<double, const char*> rows[] = {
            {8, "folderFilesCount fNumber"},
            {10,
             "year duration audioBitRate audioEncodingApplication dimensions pixelWidth "
             "pixelHeight heightDPI widthDPI level iso"},
            {12, "videoBitRate shutterSpeed"},
            {13, "alphaChannel"},
            {14, "date dateCreated dateLastOpened dateAdded dateTimeOriginal"},
            {15,
             "audioSampleRate audioChannels totalPixels totalBitRate audioBitDepth "
             "focalLength duplicateGroup"},
            {20,
             "size version numberOfPages trackNumber colorSpace colorProfile creator "
             "latitude longitude"},
            {25, "kind parentFolder"},
            {30,
             "comments tags whereFrom authors title album genre codecs description md5 "
             "cameraMake cameraModelName ownerName serialNumber copyright software lensMake "
             "lensSerialNumber orientation keywords category credit caption"},
            {35, "name flash"},
            {40, "lensModel"},
            {50, "imageDescription exposureTime"},
            {55, "sha256"},
            {75, "path location mapsLink"},
        };
        std::map<ColumnID, double> widths;
        for (const auto& [width, names] : rows) {
            std::string_view list(names);
            while (!list.empty()) {
                // At the last name find() gives npos: substr() then takes the whole rest, and the
                // list becomes empty, which ends the loop.
                size_t space = list.find(' ');
                std::string_view name = list.substr(0, space);
                // A name that isn't a known column is skipped without an error, and such a column
                // falls back to the default in columnWidth().
                if (std::optional<ColumnID> id = columnIDFromRawValue(name)) widths[*id] = width;
                list =
                    space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
            }
        }
        return widths;
    }();
    return table;
}

void writeString(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                 lxw_format* format) {
    const std::string clipped = clippedCellText(text);
    worksheet_write_string(sheet, row, col, clipped.c_str(), format);
}

}  // namespace

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether `text` holds "_x", four hexadecimal digits and "_" at `at`.
bool isEscapeSequenceAt(std::string_view text, size_t at) {
    // The sequence is seven bytes long, so the size test has to come first: it keeps the reads up
    // to at + 6 inside the text.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return false;
    for (size_t i = at + 2; i < at + 6; ++i)
        if (!isHex(text[i])) return false;
    return true;
}

}  // namespace

std::string clippedCellText(std::string_view text) {
    std::string out;
    // A UTF-8 byte count bounds the UTF-16 length from above.
    if (int64_t(text.size()) <= kMaxCellCharacters) {
        out = std::string(text);
    } else {
        int64_t units = 0;
        for (size_t i = 0; i < text.size();) {
            const unsigned char lead = static_cast<unsigned char>(text[i]);
            // The lead byte gives the character's length in UTF-8. Only four-byte characters lie
            // beyond U+FFFF and take two UTF-16 units.
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const int64_t characterUnits = length == 4 ? 2 : 1;
            // A character is taken whole or not at all: with 32,766 units used, a four-byte
            // character would make 32,768, so the text ends there rather than in half a surrogate
            // pair.
            if (units + characterUnits > kMaxCellCharacters) break;
            units += characterUnits;
            out.append(text.substr(i, length));
            i += length;
        }
    }
    // libxlsxwriter takes NUL-terminated texts: a NUL would end the cell.
    for (char& c : out)
        if (c == '\0') c = ' ';
    // The format reads "_xHHHH_" as the character U+HHHH; a text holding
    // those seven characters keeps them when its "_" is written as
    // "_x005F_" (the library escapes control characters the same way, but
    // not a literal sequence).
    if (out.find("_x") == std::string::npos) return out;
    std::string escaped;
    escaped.reserve(out.size() + 12);
    for (size_t i = 0; i < out.size(); ++i) {
        // Only the prefix is added here, as the "_" itself follows from the next line: "_x0041_"
        // becomes "_x005F_x0041_". The test reads the unescaped text, so in "_x0041_x0042_" the
        // shared middle "_" is found as the start of a second sequence and escaped too.
        if (isEscapeSequenceAt(out, i)) escaped += "_x005F";
        escaped += out[i];
    }
    return escaped;
}

double columnWidth(ColumnID column) {
    auto it = widthTable().find(column);
    return it == widthTable().end() ? 20 : it->second;
}

std::optional<std::string> hyperlinkTarget(const FileRecord& record) {
    FilePath path = HTMLRows::recordPath(record);
    if (path.empty()) return std::nullopt;
    // Slashes are trimmed first so that a folder ends in exactly one: "/docs" and "/docs/" both
    // give "/docs/". The root stays "/".
    std::string bytes(withoutTrailingSlashes(path.bytes()));
    if ((record.isDirectory || record.isPackage) && bytes != "/") bytes += '/';
    return storepath::fileURLText(FilePath(std::move(bytes)));
}

void writeHeaderRow(lxw_worksheet* sheet, const std::vector<ExportColumn>& columns,
                    const CellFormats& formats, bool withPreview, bool previewNames) {
    lxw_col_t col = 0;
    if (withPreview) {
        worksheet_write_string(sheet, 0, 0, previewNames ? "Preview Name" : "Preview",
                               formats.header);
        worksheet_set_column(sheet, 0, 0, 33, nullptr);
        // The preview takes column 0, so the record columns move one to the right.
        col = 1;
    }
    for (const ExportColumn& column : columns) {
        writeString(sheet, 0, col, column.header, formats.header);
        worksheet_set_column(sheet, col, col, column.extra ? 16 : columnWidth(column.id), nullptr);
        ++col;
    }
}

// The renderer and the formats are kept by reference and must outlive the writer. The time zone is
// created once here and owned by the writer, so that date cells don't each look it up.
CellWriter::CellWriter(const ColumnRenderer& renderer, const CellFormats& formats)
    : renderer_(renderer),
      formats_(formats),
      zone_(icu::TimeZone::createTimeZone(
          icu::UnicodeString::fromUTF8(renderer.options().timeZone))) {}

// Defined here because the header only declares icu::TimeZone, and unique_ptr needs the complete
// type to delete it.
CellWriter::~CellWriter() = default;

double CellWriter::dateSerial(TimePoint date) const {
    const double t = date.referenceSeconds();
    // Rounding to milliseconds before the floor keeps floating-point noise from losing a second:
    // 12.9999999 gives 13, while 12.9994 becomes 12.999 and gives 12.
    const double seconds = std::floor(std::round(t * 1000) / 1000);
    const double unix = seconds + kReferenceEpochUnixSeconds;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the time passed is UTC, not local. ICU works in milliseconds, both for
    // the time and for the two offsets.
    zone_->getOffset(unix * 1000, false, raw, dst, status);
    const double offset = U_SUCCESS(status) ? double(raw + dst) / 1000 : 0;
    // 25569 is the serial of 1970-01-01. For example, Unix time 86400 in a zone one hour ahead
    // gives 1 + 3600/86400 + 25569, about 25570.0417.
    return (unix + offset) / 86400 + 25569;
}

void CellWriter::writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col,
                           const FileRecord& record, ColumnID column, bool bold,
                           int64_t& hyperlinkCount) const {
    const ExportOptions& options = renderer_.options();
    const bool legacy = options.legacyCompatible;
    const CellFormats& f = formats_;
    lxw_format* textFormat = bold ? f.textBold : f.text;
    const CellValue* value = record.values.find(column);

    // Size and the legacy version column come before the general test for a missing value because
    // they can write a cell without one.
    if (column == ColumnID::size) {
        const int64_t bytes = value ? ColumnRenderer::wholeNumber(*value) : 0;
        if (legacy) {
            // In the legacy form a missing size stays empty only when the unit is bytes; with
            // another unit the text for 0 bytes is written.
            if (options.sizeUnit == SizeUnit::bytes && !value) return;
            writeString(sheet, row, col, renderer_.byteText().string(bytes), textFormat);
        } else if (value) {
            worksheet_write_number(sheet, row, col, double(bytes) / sizeDivisor(options.sizeUnit),
                                   bold ? f.sizeInUnitBold : f.sizeInUnit);
        }
        return;
    }
    if (column == ColumnID::version && legacy && !value) {
        worksheet_write_string(sheet, row, col, " ", textFormat);
        return;
    }
    if (!value) return;
    if (column == ColumnID::duration) {
        if (value->isNumber()) {
            const double seconds = *value->doubleValue();
            if (legacy) {
                writeString(sheet, row, col, ColumnRenderer::durationText(seconds), textFormat);
            } else if (std::isfinite(seconds)) {
                // The cell holds a fraction of a day, so 43200 seconds become 0.5; the elapsed
                // format makes it read as a duration.
                worksheet_write_number(sheet, row, col, seconds / 86400,
                                       bold ? f.elapsedBold : f.elapsed);
            }
        } else {
            writeString(sheet, row, col, ColumnRenderer::valueText(*value, column), textFormat);
        }
        return;
    }

    const ColumnValueType type = ColumnRegistry::valueType(column);
    switch (value->kind()) {
        case CellValue::Case::integer: {
            // From here the stored kind decides how a value is written, and the column only picks
            // the number format. An integer in a decimal column, or in one of these two, gets the
            // decimal format.
            const bool general = column == ColumnID::folderFilesCount ||
                                 column == ColumnID::trackNumber ||
                                 type == ColumnValueType::decimal;
            worksheet_write_number(
                sheet, row, col, double(*value->intValue()),
                general ? (bold ? f.decimalBold : f.decimal) : (bold ? f.integerBold : f.integer));
            return;
        }
        case CellValue::Case::real: {
            const double number = *value->doubleValue();
            if (!std::isfinite(number)) return;
            // A real number in an integer column keeps its full value in the cell; only the
            // display format is the integer one.
            const bool whole = type == ColumnValueType::integer;
            worksheet_write_number(
                sheet, row, col, number,
                whole ? (bold ? f.integerBold : f.integer) : (bold ? f.decimalBold : f.decimal));
            return;
        }
        case CellValue::Case::date:
            worksheet_write_number(sheet, row, col, dateSerial(*value->dateValue()),
                                   bold ? f.dateTimeBold : f.dateTime);
            return;
        case CellValue::Case::boolean:
            if (legacy) {
                worksheet_write_number(sheet, row, col, *value->boolValue() ? 1 : 0,
                                       bold ? f.integerBold : f.integer);
            } else {
                worksheet_write_boolean(sheet, row, col, *value->boolValue() ? 1 : 0, textFormat);
            }
            return;
        case CellValue::Case::text:
            break;
    }
    const std::string text = clippedCellText(lossyUtf8(*value->stringValue()));
    // A link needs a path, a URL within the length limit, room in the sheet's count and the
    // library's success. If one of these fails, the cell is still written below as plain text, and
    // the count doesn't grow.
    if (!legacy && options.hyperlinks && (column == ColumnID::name || column == ColumnID::path) &&
        hyperlinkCount < kMaxHyperlinksPerSheet) {
        std::optional<std::string> url = hyperlinkTarget(record);
        if (url && int64_t(url->size()) <= kMaxURLLength &&
            worksheet_write_url_opt(sheet, row, col, url->c_str(), bold ? f.linkBold : f.link,
                                    text.c_str(), nullptr) == LXW_NO_ERROR) {
            ++hyperlinkCount;
            return;
        }
    }
    // Written directly rather than through writeString(), which would clip and escape a second
    // time: the "_x005F_" of an escaped text is itself such a sequence.
    worksheet_write_string(sheet, row, col, text.c_str(), textFormat);
}

}  // namespace kel::xlsx
