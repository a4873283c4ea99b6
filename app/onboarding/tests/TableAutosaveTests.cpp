/*
 * Checks how saved table columns are read back from preferences, and how the keyed archives that
 * can hold them are decoded. Each row fills an in-memory store with values under the autosave keys
 * and compares the columns read from it, or their absence. Entries are tried in key order until
 * one yields columns, either from an archive or from a flat list of identifier and width pairs.
 * The last test opens an archive directly, below the column reading.
 */
#include <gtest/gtest.h>

#include "app/onboarding/KeyedArchive.h"
#include "app/onboarding/TableAutosave.h"
#include "testing/Files.h"

namespace kel {
namespace {

using TableAutosave::Column;
using AutosaveColumns = std::vector<Column>;
using A = PreferenceValue::Array;

const std::string kV3 = "NSTableView Columns v3 FilesTableView";
const std::string kV2 = "NSTableView Columns v2 FilesTableView";
const std::string kV1 = "NSTableView Columns FilesTableView";
const std::string kHiddenColumnsKey = "NSTableView Hidden Columns FilesTableView";

// A fixture written by tests/data/make_archives.py.
PreferenceValue archive(const std::string& name) {
    return PreferenceValue::data(testing::readFile(std::string(KEL_TEST_DATA_DIR "/") + name));
}

// The table name has to match the one spelled out in the key constants, or no row would find its
// entry.
std::optional<AutosaveColumns> readFrom(PreferenceValue::Dictionary values) {
    return TableAutosave::read(*Preferences::inMemory(std::move(values)), "FilesTableView");
}

// Three of the archive fixtures hold these same columns in different forms, so they share one
// expectation.
const AutosaveColumns kArchived = {{"name", 200.5, false}, {"size", 80, true}, {"kind", 0, false}};

TEST(TableAutosave, EntryKeysInOrder) {
    auto keys = TableAutosave::entryKeys("FilesTableView");
    EXPECT_EQ(keys[0], kV3);
    EXPECT_EQ(keys[1], kV2);
    EXPECT_EQ(keys[2], kV1);
    EXPECT_EQ(TableAutosave::hiddenColumnsKey("FilesTableView"), kHiddenColumnsKey);
}

TEST(TableAutosave, ReadsTheFirstEntryThatYieldsColumns) {
    struct Row {
        const char* what;
        PreferenceValue::Dictionary values;
        std::optional<AutosaveColumns> expected;
    };
    // Flat lists are read in pairs: in name, 200, size the last item has no width and is dropped.
    // An entry that yields no columns, such as 1, 2, 3, 4, passes the turn to the next key. A text
    // width counts only if the whole text is a number: 1e2 gives 100, but 120 with a space before
    // or after it gives 0. The hidden list applies to flat columns only, since an archive carries
    // its own flags.
    const Row rows[] = {
        {"nothing stored", {}, std::nullopt},
        // A dictionary without "Width" has width 0, without "Hidden" is
        // shown; a numeric "Identifier" is skipped.
        {"an archive under key 1", {{kV3, archive("columns.archive")}}, kArchived},
        {"the root under the standard key", {{kV2, archive("root-key.archive")}}, kArchived},
        {"the XML form", {{kV1, archive("xml-columns.archive")}}, kArchived},
        {"an empty archive, then a flat list",
         {{kV3, archive("empty.archive")}, {kV2, A{"name", 200, "size"}}},
         AutosaveColumns{{"name", 200, false}}},
        {"pairs that all start with a number, then key 3",
         {{kV3, A{1, 2, 3, 4}}, {kV1, A{"kind", 90}}},
         AutosaveColumns{{"kind", 90, false}}},
        {"key 4 is not read for an archive",
         {{kV3, archive("hidden-name.archive")}, {kHiddenColumnsKey, A{"name"}}},
         AutosaveColumns{{"name", 120, false}}},
        {"key 4 hides flat columns",
         {{kV2, A{"name", 100, "size", 50}}, {kHiddenColumnsKey, A{"size", 3}}},
         AutosaveColumns{{"name", 100, false}, {"size", 50, true}}},
        {"text widths",
         {{kV1, A{"kind", "120.5", "date", "wide", "path", " 120", "md5", "120 ", "size", "1e2"}}},
         AutosaveColumns{{"kind", 120.5, false},
                         {"date", 0, false},
                         {"path", 0, false},
                         {"md5", 0, false},
                         {"size", 100, false}}},
        {"a width that is neither", {{kV1, A{"kind", A{}}}}, AutosaveColumns{{"kind", 0, false}}},
        {"a Boolean width counts as a number",
         {{kV1, A{"kind", true}}},
         AutosaveColumns{{"kind", 1, false}}},
        {"another type, then data that isn't an archive, then a lone identifier",
         {{kV3, PreferenceValue("name")},
          {kV2, PreferenceValue::data("bplist00")},
          {kV1, A{"name"}}},
         std::nullopt},
        {"classes outside the four", {{kV3, archive("foreign-class.archive")}}, std::nullopt},
        {"an array holding itself", {{kV3, archive("self-reference.archive")}}, std::nullopt},
        {"a reference past the objects", {{kV3, archive("dangling.archive")}}, std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(readFrom(row.values), row.expected) << row.what;
}

TEST(KeyedArchive, ResolvesTheGraphIntoPlainValues) {
    auto opened = KeyedArchive::open(
        testing::readFile(std::string(KEL_TEST_DATA_DIR "/") + "columns.archive"));
    // The rest of the test dereferences this result, so a failure has to stop it here.
    ASSERT_TRUE(opened);
    auto root = opened->decode("Array");
    ASSERT_TRUE(root && root->array());
    // Decoding keeps all four entries, while reading columns from the same archive yields three.
    ASSERT_EQ(root->array()->size(), 4u);
    const PreferenceValue::Dictionary& first = *root->array()->front().dictionary();
    EXPECT_EQ(first.at("Identifier"), PreferenceValue("name"));
    EXPECT_EQ(first.at("Width"), PreferenceValue(200.5));
    EXPECT_EQ(first.at("Hidden"), PreferenceValue(false));
    // This archive stores its top object under Array, so the standard key finds nothing.
    EXPECT_FALSE(opened->decode("root"));
    EXPECT_FALSE(KeyedArchive::open("not a property list"));
}

}  // namespace
}  // namespace kel
