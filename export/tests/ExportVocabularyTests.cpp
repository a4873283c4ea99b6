/*
 * Pins down the values that the export settings are stored and exchanged with: format names, file
 * extensions, size unit numbers and their JSON forms. It also checks the defaults of ExportOptions
 * and the equality of errors and columns. Changing one of these expectations means that values
 * written earlier may no longer be read the same way.
 */
#include <gtest/gtest.h>

#include "export/ExportError.h"
#include "export/ExportFormat.h"
#include "export/ExportOptions.h"

namespace kel {
namespace {

TEST(ExportFormat, RawValuesAndExtensions) {
    const std::pair<ExportFormat, std::pair<const char*, const char*>> table[] = {
        {ExportFormat::csv, {"csv", "csv"}},    {ExportFormat::tsv, {"tsv", "tsv"}},
        {ExportFormat::json, {"json", "json"}}, {ExportFormat::markdown, {"markdown", "md"}},
        {ExportFormat::html, {"html", "html"}}, {ExportFormat::pdf, {"pdf", "pdf"}},
        {ExportFormat::xlsx, {"xlsx", "xlsx"}},
    };
    // The table follows the order of kAllExportFormats, so one running index checks that order as
    // well.
    size_t i = 0;
    for (const auto& [format, texts] : table) {
        EXPECT_EQ(kAllExportFormats[i++], format);
        EXPECT_EQ(rawValue(format), texts.first);
        EXPECT_EQ(fileExtension(format), texts.second);
        EXPECT_EQ(exportFormatFromRawValue(texts.first), format);
        // The index was already raised above, so it counts from 1 here: html is 5 and still text,
        // while pdf is 6 and xlsx 7.
        EXPECT_EQ(isTextFormat(format), i <= 5);
    }
}

TEST(ExportFormat, ParsingIsExact) {
    // Parsing neither trims nor ignores case. "md" is the file extension of markdown, not its raw
    // value.
    for (const char* text : {"md", "CSV", "Markdown", "", " csv", "xlsx "})
        EXPECT_FALSE(exportFormatFromRawValue(text)) << text;
}

TEST(ExportFormat, SizeUnitNumbers) {
    // Valid numbers run from 0 to 4, and those just outside on both sides give no unit.
    EXPECT_FALSE(sizeUnitFromRawValue(5));
    EXPECT_FALSE(sizeUnitFromRawValue(-1));
    EXPECT_EQ(sizeUnitFromRawValue(0), SizeUnit::automatic);
    EXPECT_EQ(sizeUnitFromRawValue(4), SizeUnit::gb);
    for (SizeUnit unit : kAllSizeUnits) EXPECT_EQ(sizeUnitFromRawValue(rawValue(unit)), unit);
}

TEST(ExportFormat, JsonForms) {
    for (ExportFormat format : kAllExportFormats) {
        EXPECT_EQ(toJson(format), Json(std::string(rawValue(format))));
        EXPECT_EQ(exportFormatFromJson(toJson(format)), format);
    }
    // Where the raw value lookup returns nothing, JSON decoding throws, both for an unknown name
    // and for a value of the wrong type.
    EXPECT_THROW(exportFormatFromJson(Json("md")), DecodingError);
    EXPECT_THROW(exportFormatFromJson(Json(3)), DecodingError);
    for (SizeUnit unit : kAllSizeUnits) EXPECT_EQ(sizeUnitFromJson(toJson(unit)), unit);
    // Size units are encoded as numbers, unlike formats, which are strings. A unit's name is
    // therefore refused below.
    EXPECT_EQ(toJson(SizeUnit::mb), Json(3));
    EXPECT_THROW(sizeUnitFromJson(Json(5)), DecodingError);
    EXPECT_THROW(sizeUnitFromJson(Json("kb")), DecodingError);
}

TEST(ExportOptions, ShortInitialiserDefaults) {
    ExportOptions options({ColumnID::name}, SizeUnit::mb, {{ColumnID::name, "N"}}, "T");
    EXPECT_EQ(options.columns, std::vector<ColumnID>{ColumnID::name});
    EXPECT_EQ(options.sizeUnit, SizeUnit::mb);
    EXPECT_EQ(options.headerOverrides.at(ColumnID::name), "N");
    EXPECT_EQ(options.title, "T");
    EXPECT_TRUE(options.legacyCompatible);
    EXPECT_TRUE(options.legacySkipUntitledColumns);
    EXPECT_EQ(options.thumbnailSize, 200);
    EXPECT_EQ(options.thumbnailFilePrefix, "");
    EXPECT_FALSE(options.thumbnailProvider);
    EXPECT_TRUE(options.extraColumns.empty());
    // Joined with "or", so a single flag that is on by default makes this fail.
    EXPECT_FALSE(options.includeThumbnails || options.freezeHeader || options.autoFilter ||
                 options.hyperlinks || options.summarySheet || options.sheetPerKind ||
                 options.thumbnailsToFolder);
    // The caller gives neither, so the constructor has to fill in both. Only their presence is
    // checked, as the values may depend on the machine.
    EXPECT_FALSE(options.locale.empty());
    EXPECT_FALSE(options.timeZone.empty());
}

TEST(ExportOptions, FullInitialiserStoresFieldsAndNoExtraColumns) {
    // The arguments are positional and many are plain booleans, so values that differ from the
    // short form's defaults help to show that they reach their fields.
    ExportOptions options({ColumnID::size}, {}, SizeUnit::bytes, "Title", "de_DE", "UTC", true,
                          nullptr, false, false, true, true, true, true, true, 64, true, "p-");
    EXPECT_TRUE(options.extraColumns.empty());
    EXPECT_EQ(options.locale, "de_DE");
    EXPECT_EQ(options.timeZone, "UTC");
    EXPECT_FALSE(options.legacyCompatible);
    EXPECT_FALSE(options.legacySkipUntitledColumns);
    EXPECT_TRUE(options.freezeHeader && options.autoFilter && options.hyperlinks &&
                options.summarySheet && options.sheetPerKind && options.thumbnailsToFolder);
    EXPECT_EQ(options.thumbnailSize, 64);
    EXPECT_EQ(options.thumbnailFilePrefix, "p-");
}

TEST(ExportOptions, DefaultColumns) {
    EXPECT_EQ(ExportOptions::defaultColumns(),
              (std::vector<ColumnID>{ColumnID::name, ColumnID::date, ColumnID::kind, ColumnID::size,
                                     ColumnID::path}));
}

TEST(ExportError, Equality) {
    EXPECT_EQ(ExportError::xlsx("a"), ExportError::xlsx("a"));
    // Equality covers the message as well as the kind of error.
    EXPECT_FALSE(ExportError::xlsx("a") == ExportError::xlsx("b"));
    EXPECT_FALSE(ExportError::xlsx("a") == ExportError::noColumns());
    EXPECT_EQ(ExportError::noColumns(), ExportError::noColumns());
    EXPECT_EQ(ExportError::xlsx("boom").message(), "boom");
}

TEST(ExportColumn, EqualityAndHash) {
    ExportColumn a{ColumnID::name, "Name", std::nullopt};
    ExportColumn b{ColumnID::name, "Name", std::nullopt};
    // A present 0 is not the same as no value, so this column must differ from the others both in
    // equality and in hash.
    ExportColumn c{ColumnID::name, "Name", size_t(0)};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a == c);
    EXPECT_NE(a.hash(), c.hash());
}

}  // namespace
}  // namespace kel
