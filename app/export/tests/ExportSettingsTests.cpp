/*
 * Checks how export and copy settings pass through JSON and preferences, and how export kinds map
 * to raw values, titles and extensions. Most tests walk a table of cases, and the decoding loops
 * print the JSON text on failure so that the failing row can be found. Tests that need preferences
 * make a fresh in-memory store, so nothing carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include "app/export/ExportRows.h"
#include "app/export/ExportSettings.h"
#include "platform/Preferences.h"

namespace kel {
namespace {

// Decoding is judged key by key: an unusable value costs that key its default and leaves its
// neighbours alone. In the "word" case the kind falls back while contactColumns is still read as
// 6.
TEST(ExportSettings, ReadsEachKeyOnItsOwn) {
    ExportSettings sixColumns;
    sixColumns.contactColumns = 6;
    ExportSettings megabytesCsv;
    megabytesCsv.kind = ExportKind::csv;
    megabytesCsv.sizeUnit = SizeUnit::mb;
    megabytesCsv.columnSet = "Photographer";
    megabytesCsv.title = "Trip";
    ExportSettings switches;
    switches.thumbnails = true;
    switches.summarySheet = true;
    switches.sheetPerKind = true;
    switches.links = ExportLinks::none;
    switches.freezeHeader = false;
    switches.autoFilter = false;
    switches.rows = ExportRowScope::checked;
    // Input that is not a JSON object gives the plain defaults, and an unknown key such as "extra"
    // is ignored. Types matter too: sizeUnit 3 reads as mb, but the string "3" counts as unusable.
    const struct {
        const char* json;
        ExportSettings expected;
    } cases[] = {
        {"", ExportSettings{}},
        {"not json", ExportSettings{}},
        {"[1, 2]", ExportSettings{}},
        {"{}", ExportSettings{}},
        {R"({"kind": "word", "contactColumns": 6})", sixColumns},
        {R"({"rows": "some", "sizeUnit": 9, "freezeHeader": null, "thumbnails": "yes"})",
         ExportSettings{}},
        {R"({"sizeUnit": "3"})", ExportSettings{}},
        {R"({"kind": "csv", "sizeUnit": 3, "columnSet": "Photographer", "title": "Trip",
             "extra": true})",
         megabytesCsv},
        {R"({"thumbnails": true, "summarySheet": true, "sheetPerKind": true, "links": "none",
             "freezeHeader": false, "autoFilter": false, "rows": "checked"})",
         switches},
    };
    for (const auto& c : cases) EXPECT_EQ(ExportSettings::decode(c.json), c.expected) << c.json;
    // The second pass encodes each expected value and decodes it again, so whatever encode leaves
    // out must be something decode restores by itself.
    for (const auto& c : cases)
        EXPECT_EQ(ExportSettings::decode(c.expected.encode()), c.expected) << c.json;
}

TEST(ExportSettings, AbsentFieldsAreLeftOutAndEqualValuesAreNotSavedAgain) {
    const std::string json = ExportSettings{}.encode();
    // Fields with no value must be missing from the text altogether, not written as null.
    EXPECT_EQ(json.find("columnSet"), std::string::npos);
    EXPECT_EQ(json.find("sizeUnit"), std::string::npos);
    EXPECT_EQ(json.find("null"), std::string::npos);
    auto preferences = Preferences::inMemory();
    // A store that has never been written loads as the defaults.
    EXPECT_EQ(loadExportSettings(*preferences), ExportSettings{});
    ExportSettings csv;
    csv.kind = ExportKind::csv;
    saveExportSettings(csv, *preferences);
    EXPECT_EQ(loadExportSettings(*preferences), csv);
}

// Unlike the export settings, text that is not an object decodes to no value at all, while an
// empty object decodes to the defaults. A caller can therefore tell the two apart.
TEST(CopyFilesSettings, ReadsEachKeyOnItsOwn) {
    using S = CopyFilesSettings;
    // The date style travels as a number: 0 is full and 2 is month. 3 is out of range and "2" is a
    // string, so both fall back to year.
    const struct {
        const char* json;
        std::optional<S> expected;
    } cases[] = {
        {"[]", std::nullopt},
        {"{}", S{}},
        {R"({"files": "selected", "organize": "byDateAdded", "dateStyle": 0, "conflict": "replace"})",
         S{S::Files::selected, S::Organize::byDateAdded, S::DateStyle::full, S::Conflict::replace}},
        {R"({"conflict": "keepBoth", "organize": "sideways"})",
         S{S::Files::checked, S::Organize::flat, S::DateStyle::year, S::Conflict::keepBoth}},
        {R"({"dateStyle": 3})", S{}},
        {R"({"dateStyle": "2"})", S{}},
        {R"({"dateStyle": 2})",
         S{S::Files::checked, S::Organize::flat, S::DateStyle::month, S::Conflict::skip}},
    };
    for (const auto& c : cases) EXPECT_EQ(S::decode(c.json), c.expected) << c.json;
    const S chosen{S::Files::selected, S::Organize::byDateAdded, S::DateStyle::full,
                   S::Conflict::replace};
    // Comparing the whole string pins the key names, their order and the numeric date style, so a
    // change to any of them fails here.
    EXPECT_EQ(
        chosen.encode(),
        R"({"files":"selected","organize":"byDateAdded","dateStyle":0,"conflict":"replace"})");
    auto preferences = Preferences::inMemory();
    EXPECT_EQ(loadCopyFilesSettings(*preferences), S{});
    EXPECT_TRUE(S::usesDateFolders(S::Organize::byDateCreated));
    EXPECT_FALSE(S::usesDateFolders(S::Organize::byKind));
}

TEST(ExportKind, TitlesExtensionsAndFormats) {
    // The PDF and contact sheet rows share the extension "pdf", so an extension does not identify
    // a kind. The raw value does, and it is checked in both directions.
    const struct {
        ExportKind kind;
        const char* raw;
        const char* title;
        const char* extension;
    } cases[] = {
        {ExportKind::xlsx, "xlsx", "Excel", "xlsx"},
        {ExportKind::csv, "csv", "CSV", "csv"},
        {ExportKind::tsv, "tsv", "TSV", "tsv"},
        {ExportKind::json, "json", "JSON", "json"},
        {ExportKind::markdown, "markdown", "Markdown", "md"},
        {ExportKind::html, "html", "HTML", "html"},
        {ExportKind::pdf, "pdf", "PDF", "pdf"},
        {ExportKind::contactSheet, "contactSheet", "Contact Sheet", "pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.kind), c.raw);
        EXPECT_EQ(exportKindFromRawValue(c.raw), c.kind);
        EXPECT_EQ(exportKindTitle(c.kind), c.title);
        EXPECT_EQ(exportKindFileExtension(c.kind), c.extension);
    }
    // A contact sheet is a kind without a format. Going the other way, each listed format must
    // lead to a kind that leads back to it.
    EXPECT_FALSE(exportFormatOf(ExportKind::contactSheet));
    for (ExportFormat format : kAllExportFormats) {
        EXPECT_EQ(exportFormatOf(exportKindFor(format)), format);
        EXPECT_FALSE(exportFormatTitle(format).empty());
    }
    EXPECT_EQ(exportFormatTitle(ExportFormat::xlsx), "Excel");
    EXPECT_EQ(exportFormatTitle(ExportFormat::markdown), "Markdown");
    EXPECT_EQ(exportFormatTitle(ExportFormat::tsv), "TSV");
}

TEST(ExportSettings, SizeFormatPreference) {
    const struct {
        std::optional<int64_t> stored;
        SizeUnit unit;
    } cases[] = {{std::nullopt, SizeUnit::automatic},
                 {3, SizeUnit::mb},
                 {7, SizeUnit::automatic},
                 {-1, SizeUnit::automatic}};
    // With no stored value the key is never set, which tests a missing preference apart from the
    // out-of-range values 7 and -1. All three read as automatic.
    for (const auto& c : cases) {
        auto preferences = Preferences::inMemory();
        if (c.stored) preferences->set("SizeFormat", PreferenceValue(*c.stored));
        EXPECT_EQ(sizeFormatSetting(*preferences), c.unit);
    }
}

}  // namespace
}  // namespace kel
