/*
 * Pins down the built-in scan presets: their fixed identifiers, settings, JSON form and the column
 * sets they refer to. Identifiers and order are tied together, since the preset at index i must
 * have the identifier built from i + 1. The last test joins the presets to the column layout
 * store, so that each set a preset names can also be offered by name.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/list/ColumnLayoutStore.h"
#include "app/model/PresetColumnSets.h"
#include "usecases/ScanPreset.h"

namespace kel {
namespace {

TEST(ScanPreset, BuiltInIdentifiers) {
    EXPECT_EQ(ScanPreset::builtInID(1).text(), "A7B00000-0000-4000-8000-000000000001");
    EXPECT_EQ(ScanPreset::builtInID(7).text(), "A7B00000-0000-4000-8000-000000000007");
    // The number is written in decimal digits, so 30 ends in 030 and not in the hexadecimal 01E.
    EXPECT_EQ(ScanPreset::builtInID(30).text(), "A7B00000-0000-4000-8000-000000000030");
    EXPECT_EQ(ScanPreset::builtInID(7), ScanPreset::builtInID(7));
    // First use from two threads gives the same values.
    Uuid a, b;
    // Index 3 and number 4 mean the same preset, because numbering starts at 1. Each thread writes
    // its own variable, and the joins make both writes visible before the comparison.
    std::thread t1([&] { a = ScanPreset::builtIns()[3].id; });
    std::thread t2([&] { b = ScanPreset::builtInID(4); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
}

TEST(ScanPreset, TheSevenBuiltIns) {
    using K = KindFilter;
    struct Row {
        const char* name;
        const char* symbol;
        std::optional<std::string> columnSet;
        bool folders, packages, folderSizes, quick, checksums, hidden;
        K kind;
    };
    // The six flags follow the order of Row: folders, packages, folder sizes, quick, checksums,
    // hidden. A preset without a column set has nullopt here, not an empty name.
    const Row rows[] = {
        {"Default", "folder", std::nullopt, true, false, false, false, false, false, K::any},
        {"Photos", "photo", "Photographer", false, false, false, false, false, false, K::image},
        {"Videos", "film", "Video", false, false, false, false, false, false, K::video},
        {"Music", "music.note", "Music", false, false, false, false, false, false, K::audio},
        {"Documents", "doc.text", "Documents", false, false, false, false, false, false, K::any},
        {"Quick inventory", "hare", std::nullopt, true, false, false, true, false, false, K::any},
        {"Full audit", "checkmark.seal", "Auditor", true, true, true, false, true, true, K::any},
    };
    const auto& presets = ScanPreset::builtIns();
    ASSERT_EQ(presets.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const ScanPreset& p = presets[i];
        const Row& r = rows[i];
        // Moving a preset within the list would change which identifier it is expected to have, so
        // new ones belong at the end.
        EXPECT_EQ(p.id, ScanPreset::builtInID(int(i) + 1));
        EXPECT_EQ(p.name, r.name);
        EXPECT_EQ(p.symbol, r.symbol);
        EXPECT_EQ(p.columnSet, r.columnSet);
        EXPECT_TRUE(p.isBuiltIn);
        // The profile inside a preset keeps the name "Default"; the name that differs is the
        // preset's own.
        EXPECT_EQ(p.scan.name, "Default");
        EXPECT_TRUE(p.scan.includeSubfolders);
        EXPECT_EQ(p.scan.includeFolders, r.folders) << r.name;
        EXPECT_EQ(p.scan.scanPackages, r.packages) << r.name;
        EXPECT_EQ(p.scan.calculateFolderSizes, r.folderSizes) << r.name;
        EXPECT_EQ(p.scan.quickScan, r.quick) << r.name;
        EXPECT_EQ(p.scan.calculateChecksums, r.checksums) << r.name;
        EXPECT_EQ(p.scan.includeHidden, r.hidden) << r.name;
        EXPECT_EQ(p.scan.kindFilter, r.kind) << r.name;
        // The profile carries no columns itself. A preset refers to its columns by name, through
        // columnSet.
        EXPECT_FALSE(p.scan.columns) << r.name;
    }
}

TEST(ScanPreset, ExtraColumnSets) {
    using C = ColumnID;
    const auto& sets = presetExtraColumnSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].first, "Documents");
    EXPECT_EQ(sets[0].second,
              ColumnLayout::presetColumns({C::name, C::kind, C::numberOfPages, C::authors, C::title,
                                           C::size, C::date, C::dateCreated, C::path}));
}

TEST(ScanPreset, Json) {
    ScanPreset p = ScanPreset::builtIns()[0];
    Json json = p.toJson();
    // A missing column set leaves the key out altogether instead of writing null.
    EXPECT_FALSE(json.contains("columnSet"));
    EXPECT_EQ(json["id"], "A7B00000-0000-4000-8000-000000000001");
    EXPECT_EQ(ScanPreset::fromJson(json), p);

    ScanPreset withSet = ScanPreset::builtIns()[1];
    EXPECT_EQ(withSet.toJson()["columnSet"], "Photographer");
    EXPECT_EQ(ScanPreset::fromJson(withSet.toJson()), withSet);

    // Decoding accepts lowercase hex digits in the identifier and ignores keys it doesn't know, so
    // both changes still give an equal preset.
    Json lower = json;
    lower["id"] = "a7b00000-0000-4000-8000-000000000001";
    lower["extra"] = 1;
    EXPECT_EQ(ScanPreset::fromJson(lower), p);

    // These keys are required. columnSet isn't among them, because encoding leaves it out when
    // there is none.
    for (const char* key : {"id", "name", "scan", "symbol", "isBuiltIn"}) {
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(ScanPreset::fromJson(missing), DecodingError) << key;
    }
    Json badID = json;
    badID["id"] = "nope";
    EXPECT_THROW(ScanPreset::fromJson(badID), DecodingError);
    // The text "true" isn't taken as a boolean.
    Json badFlag = json;
    badFlag["isBuiltIn"] = "true";
    EXPECT_THROW(ScanPreset::fromJson(badFlag), DecodingError);

    // Only the identifier differs, which shows that equality includes it.
    ScanPreset other = p;
    other.id = Uuid::random();
    EXPECT_FALSE(other == p);
}

TEST(ScanPreset, ColumnSetNames) {
    const std::vector<std::string> base = {"Basic", "Photographer", "Auditor",
                                           "Music", "Video",        "Documents"};
    auto prefs = Preferences::inMemory();
    ColumnLayoutStore columns(prefs, presetExtraColumnSets());
    EXPECT_EQ(presetColumnSetNames(columns), base);

    // Saved in the order zeta, Alpha, Documents. The names come back with the fixed six first,
    // then Alpha and zeta sorted. "Documents" is already among the six, so it isn't listed twice.
    columns.saveColumnSet("zeta");
    columns.saveColumnSet("Alpha");
    columns.saveColumnSet("Documents");
    std::vector<std::string> expected = base;
    expected.push_back("Alpha");
    expected.push_back("zeta");
    EXPECT_EQ(presetColumnSetNames(columns), expected);

    // Every set a built-in names is offered among the first six.
    for (const ScanPreset& p : ScanPreset::builtIns())
        if (p.columnSet) {
            EXPECT_NE(std::find(base.begin(), base.end(), *p.columnSet), base.end());
        }
}

}  // namespace
}  // namespace kel
