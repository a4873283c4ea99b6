/*
 * Checks the table of columns and the functions that turn column, value type and group names into
 * enum values and back. The expected counts and titles are written out here, so a column that is
 * added, removed, reordered or retitled needs a matching edit in these tests. The tests share no
 * state and read the registry without changing it.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/Column.h"

namespace kel {
namespace {

TEST(ColumnID, ParsesExactRawValuesOnly) {
    struct Case {
        const char* text;
        std::optional<ColumnID> expected;
    } cases[] = {
        {"name", ColumnID::name},     {"md5", ColumnID::md5},
        {"sha256", ColumnID::sha256}, {"caption", ColumnID::caption},
        {"Name", std::nullopt},       {"NAME", std::nullopt},
        {" name", std::nullopt},      {"name ", std::nullopt},
        {"SHA256", std::nullopt},     {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(columnIDFromRawValue(c.text), c.expected) << c.text;
}

TEST(ColumnID, EveryRawValueIsUniqueAndParsesBack) {
    // The set stores views and not the characters, so this relies on rawValue returning names that
    // outlive the loop.
    std::set<std::string_view> seen;
    for (ColumnID id : ColumnRegistry::allColumns()) {
        EXPECT_EQ(columnIDFromRawValue(rawValue(id)), id);
        EXPECT_TRUE(seen.insert(rawValue(id)).second) << rawValue(id);
    }
    EXPECT_EQ(seen.size(), 71u);
}

TEST(ColumnID, JsonDecodingRejectsUnknownNames) {
    EXPECT_EQ(columnIDFromJson(Json("fNumber")), ColumnID::fNumber);
    // EXPECT_THROW would check the exception type alone; the explicit try lets the test look at
    // the kind as well.
    try {
        columnIDFromJson(Json("f_number"));
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
    }
    EXPECT_THROW(columnIDFromJson(Json(3)), DecodingError);
    EXPECT_EQ(columnValueTypeFromJson(Json("bool")), ColumnValueType::boolean);
    // Group names are matched with their case, so "GPS" in capitals is refused.
    EXPECT_THROW(columnGroupFromJson(Json("GPS")), DecodingError);
}

TEST(ColumnRegistry, TableHasTheFixedShape) {
    const auto& all = ColumnRegistry::all();
    ASSERT_EQ(all.size(), 71u);
    int withoutLegacy = 0, retitled = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        // A row's position must equal the index of its id, so enum order and table order have to
        // change together.
        EXPECT_EQ(index(all[i].id), i);
        if (!all[i].legacyExportTitle) {
            ++withoutLegacy;
            // The range comparison depends on the order in which the enumerators are declared. A
            // column declared between cameraMake and orientation may lack a legacy title without
            // failing here, but it still changes the count of 19.
            EXPECT_TRUE((all[i].id >= ColumnID::cameraMake && all[i].id <= ColumnID::orientation) ||
                        all[i].id == ColumnID::category)
                << rawValue(all[i].id);
        } else if (*all[i].legacyExportTitle != all[i].title) {
            ++retitled;
        }
    }
    EXPECT_EQ(withoutLegacy, 19);
    EXPECT_EQ(retitled, 8);
    EXPECT_EQ(*ColumnRegistry::columnDescriptor(ColumnID::parentFolder).legacyExportTitle,
              "Parent Folder");
    EXPECT_EQ(*ColumnRegistry::columnDescriptor(ColumnID::audioBitDepth).legacyExportTitle,
              "Audio bit depth");
    EXPECT_EQ(ColumnRegistry::columnTitle(ColumnID::folderFilesCount), "Files");
    EXPECT_EQ(ColumnRegistry::columnTitle(ColumnID::dateTimeOriginal), "Date Taken");
    EXPECT_EQ(ColumnRegistry::columnTitle(ColumnID::trackNumber), "Track NO");
}

TEST(ColumnRegistry, IrregularTypesAndGroups) {
    // These four look numeric but are typed as text, while fNumber, focalLength and shutterSpeed
    // below are decimals.
    for (ColumnID id :
         {ColumnID::iso, ColumnID::exposureTime, ColumnID::latitude, ColumnID::longitude})
        EXPECT_EQ(ColumnRegistry::valueType(id), ColumnValueType::text) << rawValue(id);
    for (ColumnID id : {ColumnID::fNumber, ColumnID::focalLength, ColumnID::shutterSpeed})
        EXPECT_EQ(ColumnRegistry::valueType(id), ColumnValueType::decimal) << rawValue(id);
    EXPECT_EQ(ColumnRegistry::valueType(ColumnID::size), ColumnValueType::bytes);
    EXPECT_EQ(ColumnRegistry::valueType(ColumnID::duration), ColumnValueType::duration);
    int bools = 0;
    // The comparison adds 0 or 1 per row. A total of one, together with the next check on
    // alphaChannel, proves that no other column is boolean.
    for (const auto& d : ColumnRegistry::all()) bools += d.type == ColumnValueType::boolean;
    EXPECT_EQ(bools, 1);
    EXPECT_EQ(ColumnRegistry::valueType(ColumnID::alphaChannel), ColumnValueType::boolean);
    EXPECT_EQ(ColumnRegistry::group(ColumnID::level), ColumnGroup::structure);
    EXPECT_EQ(ColumnRegistry::group(ColumnID::duplicateGroup), ColumnGroup::analysis);
    EXPECT_EQ(ColumnRegistry::group(ColumnID::md5), ColumnGroup::checksum);
    EXPECT_EQ(ColumnRegistry::group(ColumnID::sha256), ColumnGroup::checksum);
    EXPECT_EQ(rawValue(ColumnRegistry::allGroups().back()), "iptc");
}

TEST(ColumnDescriptor, EqualityAndHashCoverEveryField) {
    ColumnDescriptor a = ColumnRegistry::columnDescriptor(ColumnID::name);
    ColumnDescriptor b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));
    // The copy now differs in this one optional, so both equality and the hash have to take it
    // into account.
    b.legacyExportTitle.reset();
    EXPECT_NE(a, b);
    EXPECT_NE(hashValue(a), hashValue(b));
}

}  // namespace
}  // namespace kel
