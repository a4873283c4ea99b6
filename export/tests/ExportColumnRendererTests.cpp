/*
 * Checks which columns an export gets, under which headers, and how their cells turn into text.
 * Options go into a renderer, which lists columns separately for the plain export and for the
 * spreadsheet; each listed column carries an id or the index of an extra column, and cellText
 * takes it back together with a record. The legacy flags change both titles and cells, so several
 * tests run the same columns under either setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/ColumnRenderer.h"

namespace kel {
namespace {

// The locale is fixed because size texts take their separators from it.
ExportOptions optionsWith(std::vector<ColumnID> columns) {
    ExportOptions options(std::move(columns), SizeUnit::automatic, {}, "");
    options.locale = "en_US";
    return options;
}

std::vector<std::string> headers(const std::vector<ExportColumn>& columns) {
    std::vector<std::string> out;
    for (const ExportColumn& c : columns) out.push_back(c.header);
    return out;
}

using Headers = std::vector<std::string>;

// Camera Make has no title in the legacy export, so it is dropped by default. With skipping off it
// comes back in its own place under a title of its own.
TEST(ExportColumnRenderer, UntitledColumnsSkippedOrKept) {
    ExportOptions options = optionsWith({ColumnID::name, ColumnID::cameraMake, ColumnID::size});
    EXPECT_EQ(headers(ColumnRenderer(options).exportColumns()), (Headers{"File Name", "Size"}));
    options.legacySkipUntitledColumns = false;
    std::vector<ExportColumn> columns = ColumnRenderer(options).exportColumns();
    EXPECT_EQ(headers(columns), (Headers{"File Name", "Camera Make", "Size"}));
    EXPECT_EQ(columns[1].id, ColumnID::cameraMake);
    EXPECT_FALSE(columns[1].extra);
}

// A column asked for twice is listed twice; nothing removes duplicates.
TEST(ExportColumnRenderer, LegacyExportTitles) {
    ExportOptions options = optionsWith({ColumnID::parentFolder, ColumnID::md5, ColumnID::name,
                                         ColumnID::name, ColumnID::duplicateGroup});
    EXPECT_EQ(
        headers(ColumnRenderer(options).exportColumns()),
        (Headers{"Parent Folder", "MD5 Checksum", "File Name", "File Name", "Duplicate Group"}));
}

// The two settings spell titles differently, and Duplicate Group is missing from both lists while
// untitled columns are skipped. Once they are kept it stands at index 2, its place in the request.
TEST(ExportColumnRenderer, SpreadsheetTitles) {
    ExportOptions options =
        optionsWith({ColumnID::fNumber, ColumnID::imageDescription, ColumnID::duplicateGroup,
                     ColumnID::whereFrom, ColumnID::audioBitDepth, ColumnID::mapsLink});
    options.legacyCompatible = false;
    EXPECT_EQ(
        headers(ColumnRenderer(options).spreadsheetColumns()),
        (Headers{"F Number", "Image Description", "WhereFrom", "Audio bit depth", "MapsURL"}));
    options.legacyCompatible = true;
    EXPECT_EQ(headers(ColumnRenderer(options).spreadsheetColumns()),
              (Headers{"FNumber", "Description", "Where From", "Audio Bit Depth", "Maps URL"}));
    options.legacySkipUntitledColumns = false;
    EXPECT_EQ(headers(ColumnRenderer(options).spreadsheetColumns())[2], "Duplicate Group");
}

// Guards the title table as a whole: a title added or lost changes the count. Camera Make has a
// title here although the plain export treats it as untitled.
TEST(ExportColumnRenderer, LegacySpreadsheetTitleTableHasSeventyEntries) {
    int entries = 0;
    for (ColumnID id : ColumnRegistry::allColumns())
        if (ColumnRenderer::legacySpreadsheetTitle(id)) ++entries;
    EXPECT_EQ(entries, 70);
    EXPECT_EQ(ColumnRenderer::legacySpreadsheetTitle(ColumnID::authors), "Authors/Artist");
    EXPECT_EQ(ColumnRenderer::legacySpreadsheetTitle(ColumnID::cameraMake), "Camera Make");
}

// Extra columns come before the chosen ones. An empty override counts as none, so the name column
// keeps "File Name". The null functions do no harm because only headers are asked for.
TEST(ExportColumnRenderer, OverridesAndExtraColumns) {
    ExportOptions options = optionsWith({ColumnID::name, ColumnID::size});
    options.headerOverrides[ColumnID::name] = "";
    options.headerOverrides[ColumnID::size] = "Bytes";
    options.extraColumns.push_back({"Change", nullptr});
    EXPECT_EQ(headers(ColumnRenderer(options).exportColumns()),
              (Headers{"Change", "File Name", "Bytes"}));
    EXPECT_EQ(headers(ColumnRenderer(options).spreadsheetColumns()),
              (Headers{"Change", "File Name", "Bytes"}));
    std::vector<ExportColumn> columns = ColumnRenderer(options).exportColumns();
    // The index into extraColumns is optional, and 0 is a present value. The id of an extra column
    // is just a filler, `comments`, so code has to look at `extra` first.
    EXPECT_EQ(columns[0].extra, size_t(0));
    EXPECT_EQ(columns[0].id, ColumnID::comments);

    ExportOptions onlyExtra = optionsWith({});
    onlyExtra.extraColumns.push_back({"X", nullptr});
    EXPECT_EQ(headers(ColumnRenderer(onlyExtra).exportColumns()), (Headers{"X"}));
    EXPECT_EQ(headers(ColumnRenderer(onlyExtra).spreadsheetColumns()), (Headers{"X"}));
}

// Each byte that is not valid UTF-8 becomes one U+FFFD (EF BF BD), in overrides and extra headers
// alike. The literals are split before "e" because it is a hex digit and would be read as part of
// the escape.
TEST(ExportColumnRenderer, HeadersAreLossyUtf8) {
    ExportOptions options = optionsWith({ColumnID::size});
    options.headerOverrides[ColumnID::size] =
        "Gr\xF6\xDF"
        "e";
    options.extraColumns.push_back({"x\xFF", nullptr});
    EXPECT_EQ(headers(ColumnRenderer(options).exportColumns()),
              (Headers{"x\xEF\xBF\xBD",
                       "Gr\xEF\xBF\xBD\xEF\xBF\xBD"
                       "e"}));
}

// The options change step by step, so each check builds on the settings above it. A record without
// a size reads "Zero KB" only in legacy mode with a unit other than bytes. In bytes the cell is
// bare digits, "1234567", with no grouping or unit.
TEST(ExportColumnRenderer, SizeCells) {
    FileRecord empty;
    FileRecord sized;
    sized.setValue(ColumnID::size, CellValue::integer(1234567));
    ExportOptions options = optionsWith({ColumnID::size});
    EXPECT_EQ(ColumnRenderer(options).text(empty, ColumnID::size), "Zero KB");
    EXPECT_EQ(ColumnRenderer(options).text(sized, ColumnID::size), "1.2 MB");
    options.legacyCompatible = false;
    EXPECT_EQ(ColumnRenderer(options).text(empty, ColumnID::size), "");
    options.sizeUnit = SizeUnit::bytes;
    EXPECT_EQ(ColumnRenderer(options).text(empty, ColumnID::size), "");
    EXPECT_EQ(ColumnRenderer(options).text(sized, ColumnID::size), "1234567");
    options.legacyCompatible = true;
    EXPECT_EQ(ColumnRenderer(options).text(empty, ColumnID::size), "");
}

// Whole reals lose their decimal point, so 1234.0 gives "1234". Large ones stay in plain digits at
// 5e15 but take an exponent at 1e16. Booleans become 1 and 0, and invalid bytes are replaced as in
// headers.
TEST(ExportColumnRenderer, ValueTexts) {
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::integer(42), ColumnID::pixelWidth), "42");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::integer(-7), ColumnID::year), "-7");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::real(2.8), ColumnID::fNumber), "2.8");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::integer(50), ColumnID::focalLength), "50");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::boolean(true), ColumnID::alphaChannel), "1");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::boolean(false), ColumnID::alphaChannel), "0");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::real(1234.0), ColumnID::duration), "1234");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::integer(1234), ColumnID::size), "1234");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::real(0.5), ColumnID::shutterSpeed), "0.5");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::real(1e16), ColumnID::duration), "1e+16");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::real(5e15), ColumnID::duration),
              "5000000000000000");
    EXPECT_EQ(ColumnRenderer::valueText(CellValue::text("a\xE9"), ColumnID::name), "a\xEF\xBF\xBD");
}

// Text must be a whole number from start to end: "17 MB" gives 0, not 17, and so does a number too
// large for int64_t. Reals are cut towards zero, -3.9 to -3, and finite ones out of range stop at
// the nearest limit, while infinity and NaN give 0.
TEST(ExportColumnRenderer, WholeNumbers) {
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::text("+17")), 17);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::text("-17")), -17);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::text("17 MB")), 0);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::text("")), 0);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::text("+")), 0);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::text("99999999999999999999")), 0);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::real(-3.9)), -3);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::real(INFINITY)), 0);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::real(NAN)), 0);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::real(1e300)),
              std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::real(-1e300)),
              std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::boolean(true)), 1);
    EXPECT_EQ(ColumnRenderer::wholeNumber(CellValue::date(TimePoint::fromUnixSeconds(5))), 0);
}

// Fractions are cut, not rounded: 61.9 is "01:01". Minutes have two digits even without hours, the
// hour itself is not padded, and values that aren't finite count as zero.
TEST(ExportColumnRenderer, Durations) {
    const std::pair<double, const char*> cases[] = {
        {59, "00:59"},       {61.9, "01:01"}, {3600, "1:00:00"},   {3725, "1:02:05"},
        {36000, "10:00:00"}, {NAN, "00:00"},  {INFINITY, "00:00"}, {0, "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ColumnRenderer::durationText(seconds), text);
}

// Reference seconds start at 2001-01-01 UTC. 0.9996 goes up to the next second while 0.9994 falls
// back to 0. Before the start time still rounds down, so -0.5 is 23:59:59 of the day before. Years
// are padded to four digits and may grow to five.
TEST(ExportColumnRenderer, Dates) {
    EXPECT_EQ(ColumnRenderer::dateText(TimePoint::fromReferenceSeconds(0.9996)),
              "2001-01-01 00:00:01 +0000");
    EXPECT_EQ(ColumnRenderer::dateText(TimePoint::fromReferenceSeconds(0.9994)),
              "2001-01-01 00:00:00 +0000");
    EXPECT_EQ(ColumnRenderer::dateText(TimePoint::fromReferenceSeconds(-0.5)),
              "2000-12-31 23:59:59 +0000");
    // 2024-03-05 07:08:09 UTC
    TimePoint t = TimePoint::fromUnixSeconds(1709622489);
    EXPECT_EQ(ColumnRenderer::dateText(t), "2024-03-05 07:08:09 +0000");
    EXPECT_EQ(ColumnRenderer::isoDateText(t), "2024-03-05T07:08:09Z");
    EXPECT_EQ(ColumnRenderer::isoDateText(TimePoint::fromUnixSeconds(253402300800.0)),
              "10000-01-01T00:00:00Z");
    EXPECT_EQ(ColumnRenderer::dateText(TimePoint::fromUnixSeconds(-62135596800.0)),
              "0001-01-01 00:00:00 +0000");
}

// An extra cell comes from its function, and no value gives empty text. The record has a path but
// no stored name value: name() reads the path, so column A is filled, while the name column reads
// the stored value and stays empty.
TEST(ExportColumnRenderer, ExtraColumnCells) {
    ExportOptions options = optionsWith({ColumnID::name});
    options.extraColumns.push_back(
        {"A", [](const FileRecord& r) -> std::optional<std::string> { return "x" + r.name(); }});
    options.extraColumns.push_back(
        {"B", [](const FileRecord&) -> std::optional<std::string> { return std::nullopt; }});
    ColumnRenderer renderer(options);
    FileRecord r;
    r.url = FilePath("/a/b.txt");
    std::vector<ExportColumn> columns = renderer.exportColumns();
    EXPECT_EQ(renderer.cellText(r, columns[0]), "xb.txt");
    EXPECT_EQ(renderer.cellText(r, columns[1]), "");
    EXPECT_EQ(renderer.cellText(r, columns[2]), "");  // no name cell
}

}  // namespace
}  // namespace kel
