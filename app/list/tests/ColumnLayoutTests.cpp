/*
 * Checks the column layout as a plain value: starting widths, the built-in sets, JSON in and out,
 * equality and hash, editing and title overrides. A layout holds an ordered list of column ids
 * with widths, a map of title overrides keyed by the column's raw string, and a check flag that
 * can be absent, false or true. The tests share no state; they build layouts from presets, the
 * default or JSON text and compare them with literal tables. A changed default width, preset or
 * registered column therefore has to be changed here as well.
 */
#include <gtest/gtest.h>

#include "app/list/ColumnLayout.h"

namespace kel {
namespace {

using C = ColumnID;

// Works out the width rule a second time and compares it for each registered column. A column in
// the table takes its listed width, otherwise its value type decides. A new text column would pass
// with 130 without an entry here, though the count at the end would still have to change.
TEST(ColumnLayout, StandardWidthOfEveryColumn) {
    // The named rules first, then the value type decides.
    const std::map<ColumnID, double> named = {
        {C::name, 260},        {C::date, 150},
        {C::dateCreated, 150}, {C::dateLastOpened, 150},
        {C::dateAdded, 150},   {C::dateTimeOriginal, 150},
        {C::kind, 110},        {C::size, 80},
        {C::path, 320},        {C::whereFrom, 320},
        {C::mapsLink, 320},    {C::parentFolder, 200},
        {C::location, 200},    {C::comments, 200},
        {C::description, 200}, {C::md5, 200},
        {C::sha256, 200},
    };
    // Counts the turns of the loop, so an empty or shortened registry list can't let the test pass
    // unnoticed.
    size_t checked = 0;
    for (ColumnID id : ColumnRegistry::allColumns()) {
        double expected;
        if (auto it = named.find(id); it != named.end()) {
            expected = it->second;
        } else {
            switch (ColumnRegistry::valueType(id)) {
                case ColumnValueType::text:
                    expected = 130;
                    break;
                case ColumnValueType::boolean:
                    expected = 60;
                    break;
                case ColumnValueType::date:
                    expected = 150;
                    break;
                default:
                    // Whatever is not text, boolean or date ends up here. The duration column, for
                    // example, is not in the table and expects 80.
                    expected = 80;
                    break;
            }
        }
        EXPECT_EQ(ColumnLayout::standardWidth(id), expected) << rawValue(id);
        ++checked;
    }
    // Adding or removing a registered column means changing this number, and also the 71 in the
    // header menu test that adds up the group submenus.
    EXPECT_EQ(checked, 71u);
    // A few by value type, spelled out.
    EXPECT_EQ(ColumnLayout::standardWidth(C::folderFilesCount), 80);
    // If a column's value type changed in the registry, the loop above would follow it and still
    // pass. These literals don't follow, so they catch such a change.
    EXPECT_EQ(ColumnLayout::standardWidth(C::alphaChannel), 60);
    EXPECT_EQ(ColumnLayout::standardWidth(C::dimensions), 130);
    EXPECT_EQ(ColumnLayout::standardWidth(C::duration), 80);
}

// Pins names, columns, starting widths and order. Presets are compared by index and so are the
// columns inside each one, so swapping two columns within a set fails although the ids are the
// same.
TEST(ColumnLayout, TheFiveBuiltInSetsExactly) {
    using Entry = std::pair<ColumnID, double>;
    const std::vector<std::pair<std::string, std::vector<Entry>>> expected = {
        {"Basic", {{C::name, 260}, {C::date, 150}, {C::kind, 110}, {C::size, 80}, {C::path, 320}}},
        {"Photographer",
         {{C::name, 260},
          {C::dateTimeOriginal, 150},
          {C::dimensions, 130},
          {C::cameraModelName, 130},
          {C::lensModel, 130},
          {C::fNumber, 80},
          {C::exposureTime, 130},
          {C::iso, 130},
          {C::focalLength, 80},
          {C::size, 80},
          {C::latitude, 130},
          {C::longitude, 130},
          {C::path, 320}}},
        {"Auditor",
         {{C::name, 260},
          {C::path, 320},
          {C::size, 80},
          {C::date, 150},
          {C::dateCreated, 150},
          {C::dateLastOpened, 150},
          {C::kind, 110},
          {C::tags, 130},
          {C::whereFrom, 320},
          {C::sha256, 200}}},
        {"Music",
         {{C::name, 260},
          {C::title, 130},
          {C::authors, 130},
          {C::album, 130},
          {C::trackNumber, 80},
          {C::genre, 130},
          {C::year, 80},
          {C::duration, 80},
          {C::audioBitRate, 80},
          {C::audioSampleRate, 80},
          {C::size, 80}}},
        {"Video",
         {{C::name, 260},
          {C::duration, 80},
          {C::dimensions, 130},
          {C::codecs, 130},
          {C::videoBitRate, 80},
          {C::totalBitRate, 80},
          {C::size, 80},
          {C::dateCreated, 150},
          {C::path, 320}}},
    };
    const auto& presets = ColumnLayout::presets();
    // Has to stop here on a mismatch: the loop runs to the presets' own count and would read past
    // the end of the expected list if there were more of them.
    ASSERT_EQ(presets.size(), expected.size());
    for (size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].first, expected[i].first);
        const ColumnLayout& layout = presets[i].second;
        // The same guard for the inner loop. A mismatch leaves the whole test, so later sets are
        // not compared.
        ASSERT_EQ(layout.columns.size(), expected[i].second.size()) << expected[i].first;
        for (size_t k = 0; k < layout.columns.size(); ++k) {
            EXPECT_EQ(layout.columns[k].id, expected[i].second[k].first) << expected[i].first;
            EXPECT_EQ(layout.columns[k].width, expected[i].second[k].second) << expected[i].first;
        }
        EXPECT_TRUE(layout.titles.empty());
        // This tests for absence. A stored false would fail here, although it also means that the
        // column is off.
        EXPECT_FALSE(layout.checkColumn);
    }
    EXPECT_EQ(presets[0].second, ColumnLayout::defaultLayout());
    // Compares addresses, not values: two calls have to return a reference to the same object.
    EXPECT_EQ(&ColumnLayout::defaultLayout(), &ColumnLayout::defaultLayout());
}

// Columns and titles are required, and each column needs a known id and a numeric width. One bad
// column rejects the whole text instead of being dropped. Only the check flag may be missing, with
// null counting as missing, while text in its place is an error. Extra keys are ignored at the top
// level and inside a column.
TEST(ColumnLayout, Decoding) {
    struct Row {
        const char* name;
        const char* json;
        bool decodes;
        // The flag expected after decoding, where nullopt means absent and not false. Rows that
        // have to fail don't reach the comparison, so their value here plays no part.
        std::optional<bool> check;
    };
    const Row rows[] = {
        {"complete", R"({"columns":[{"id":"name","width":200}],"titles":{},"checkColumn":true})",
         true, true},
        {"check missing", R"({"columns":[{"id":"name","width":200}],"titles":{}})", true,
         std::nullopt},
        {"check null", R"({"columns":[{"id":"name","width":200}],"titles":{},"checkColumn":null})",
         true, std::nullopt},
        {"check false", R"({"columns":[{"id":"name","width":2}],"titles":{},"checkColumn":false})",
         true, false},
        {"other keys ignored", R"({"columns":[{"id":"size","width":1,"x":1}],"titles":{},"y":2})",
         true, std::nullopt},
        {"empty columns", R"({"columns":[],"titles":{}})", true, std::nullopt},
        {"titles missing", R"({"columns":[{"id":"name","width":200}]})", false, std::nullopt},
        {"columns missing", R"({"titles":{}})", false, std::nullopt},
        {"width missing", R"({"columns":[{"id":"name"}],"titles":{}})", false, std::nullopt},
        {"width text", R"({"columns":[{"id":"name","width":"9"}],"titles":{}})", false,
         std::nullopt},
        {"id missing", R"({"columns":[{"width":9}],"titles":{}})", false, std::nullopt},
        {"unknown id",
         R"({"columns":[{"id":"name","width":1},{"id":"zork","width":1}],"titles":{}})", false,
         std::nullopt},
        {"check text", R"({"columns":[],"titles":{},"checkColumn":"yes"})", false, std::nullopt},
        {"not an object", R"([1])", false, std::nullopt},
    };
    for (const Row& row : rows) {
        if (row.decodes) {
            ColumnLayout layout = ColumnLayout::fromJsonText(row.json);
            // Only the flag is compared here; columns and titles are covered by the round trip
            // test below.
            EXPECT_EQ(layout.checkColumn, row.check) << row.name;
        } else {
            // An exception that is not a DecodingError fails the row, just as no exception would.
            EXPECT_THROW(ColumnLayout::fromJsonText(row.json), DecodingError) << row.name;
        }
    }
}

// Writes a layout, looks at the JSON by key, then reads it back and expects an equal layout. It
// does so once with an absent flag and once with false.
TEST(ColumnLayout, EncodingRoundTripsAndLeavesOutAnAbsentCheckFlag) {
    ColumnLayout layout = ColumnLayout::presetColumns({C::name, C::size});
    // The override is keyed by the same raw string that the column entry carries as its id.
    layout.titles["size"] = "Bytes";
    Json json = layout.toJson();
    EXPECT_FALSE(json.contains("checkColumn"));
    EXPECT_EQ(json["columns"][1]["id"], "size");
    EXPECT_EQ(json["titles"]["size"], "Bytes");
    EXPECT_EQ(ColumnLayout::fromJson(json), layout);
    // If encoding dropped a false flag, decoding would give an absent one, and the last comparison
    // would fail because the two are not equal.
    layout.checkColumn = false;
    EXPECT_EQ(layout.toJson()["checkColumn"], false);
    EXPECT_EQ(ColumnLayout::fromJsonText(layout.jsonText()), layout);
}

// Equality takes in column order, widths, title overrides and the check flag, and layouts that
// compare equal have to hash alike.
TEST(ColumnLayout, EqualityAndHash) {
    ColumnLayout a = ColumnLayout::presetColumns({C::name, C::size});
    ColumnLayout b = a;
    b.checkColumn = false;
    EXPECT_NE(a, b);  // absent differs from false
    a.titles = {{"name", "N"}, {"size", "S"}};
    ColumnLayout c = ColumnLayout::presetColumns({C::name, C::size});
    // Filled in the opposite order to the titles of a, so neither equality nor hash may depend on
    // the order of insertion.
    c.titles["size"] = "S";
    c.titles["name"] = "N";
    EXPECT_EQ(a, c);
    // Only equal layouts are compared by hash. Unequal ones may collide, so nothing is expected of
    // theirs.
    EXPECT_EQ(a.hash(), c.hash());
    ColumnLayout d = c;
    // The standard width of size is 80, so a difference of 1 is enough to make two layouts
    // unequal.
    d.columns[1].width = 81;
    EXPECT_NE(c, d);
    ColumnLayout e = c;
    std::swap(e.columns[0], e.columns[1]);
    EXPECT_NE(c, e);
}

// Removing takes out each entry with the id, but does nothing at all if no column would be left.
// Adding an id already present changes nothing; otherwise the column goes right after the anchor,
// or to the end when there is no anchor or it is not shown.
TEST(ColumnLayout, EditingOperations) {
    ColumnLayout one = ColumnLayout::presetColumns({C::name});
    one.removeColumn(C::name);
    EXPECT_EQ(one.columnIDs(), std::vector<ColumnID>{C::name});

    ColumnLayout twice = ColumnLayout::presetColumns({C::name, C::size, C::name});
    // Both entries of the repeated id go, not just the first: name, size, name becomes size.
    twice.removeColumn(C::name);
    EXPECT_EQ(twice.columnIDs(), std::vector<ColumnID>{C::size});

    // Removing would leave no column: kept as it is.
    ColumnLayout only = ColumnLayout::presetColumns({C::kind, C::kind});
    // What would be left decides, not the number of entries before. There are two here, but they
    // share one id and would go together.
    only.removeColumn(C::kind);
    EXPECT_EQ(only.columnIDs(), (std::vector<ColumnID>{C::kind, C::kind}));

    ColumnLayout absent = ColumnLayout::presetColumns({C::name, C::size});
    absent.removeColumn(C::path);
    EXPECT_EQ(absent.columnIDs(), (std::vector<ColumnID>{C::name, C::size}));

    ColumnLayout add = ColumnLayout::presetColumns({C::name, C::size});
    // A width other than the standard 80 shows whether the add below replaces or resets the
    // existing entry.
    add.columns[1].width = 99;
    add.addColumn(C::size, C::name);
    EXPECT_EQ(add.columnIDs(), (std::vector<ColumnID>{C::name, C::size}));
    EXPECT_EQ(add.columns[1].width, 99);
    add.addColumn(C::kind, C::path);  // anchor not shown: appended
    EXPECT_EQ(add.columnIDs(), (std::vector<ColumnID>{C::name, C::size, C::kind}));
    // The anchor is at index 0, so md5 goes in at index 1 and size moves to 2. The new entry gets
    // its standard width of 200.
    add.addColumn(C::md5, C::name);
    EXPECT_EQ(add.columnIDs(), (std::vector<ColumnID>{C::name, C::md5, C::size, C::kind}));
    EXPECT_EQ(add.columns[1].width, 200);
    add.addColumn(C::tags);
    EXPECT_EQ(add.columnIDs().back(), C::tags);
}

// Setting a title trims the text, then stores it or removes the override if the text is absent,
// empty or the same as the registry title. The last part checks the readers on a titles map filled
// directly, which can hold entries that setTitle would not store.
TEST(ColumnLayout, Titles) {
    ColumnLayout layout = ColumnLayout::defaultLayout();
    struct Row {
        std::optional<std::string> text;
        std::optional<std::string> stored;
    };
    // The second row is padded with a no-break space and an em space, so trimming has to know
    // Unicode white space and not just ASCII.
    const Row rows[] = {
        {"  Bytes \n", "Bytes"},
        {"\u00a0Gr\u00f6\u00dfe\u2003", "Gr\u00f6\u00dfe"},
        {std::string(ColumnRegistry::columnTitle(C::size)), std::nullopt},
        {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        // Each row starts with an override in place. Without it, a call that did nothing would
        // also pass the rows that expect none.
        layout.titles["size"] = "old";
        layout.setTitle(C::size, row.text);
        auto it = layout.titles.find("size");
        EXPECT_EQ(it == layout.titles.end() ? std::nullopt : std::optional(it->second), row.stored)
            << row.text.value_or("<none>");
    }
    // The registry comparison counts case.
    std::string lowered(ColumnRegistry::columnTitle(C::size));
    lowered[0] = static_cast<char>(std::tolower(lowered[0]));
    layout.setTitle(C::size, lowered);
    EXPECT_EQ(layout.titles["size"], lowered);

    ColumnLayout readers = ColumnLayout::defaultLayout();
    // One usable override, one empty text and one key that names no column. The readers skip the
    // last two, so the name column falls back to its registry title.
    readers.titles = {{"size", "Bytes"}, {"name", ""}, {"zork", "X"}};
    EXPECT_EQ(readers.headerOverrides(), (std::map<ColumnID, std::string>{{C::size, "Bytes"}}));
    EXPECT_EQ(readers.columnTitle(C::name), ColumnRegistry::columnTitle(C::name));
    EXPECT_EQ(readers.columnTitle(C::size), "Bytes");
    // The default layout is name, date, kind, size, path, so index 3 is size. A shown column
    // reports its own width, here 91, and one that is not shown reports its standard width.
    readers.columns[3].width = 91;
    EXPECT_EQ(readers.defaultWidth(C::size), 91);
    EXPECT_EQ(readers.defaultWidth(C::folderFilesCount), 80);
    EXPECT_EQ(readers.defaultWidth(C::alphaChannel), 60);
}

// Titles can't be derived from the enumerator names: checksum becomes the plural "Checksums", and
// exif, gps and iptc are written in capitals.
TEST(ColumnLayout, GroupTitles) {
    const std::vector<std::pair<ColumnGroup, const char*>> rows = {
        {ColumnGroup::general, "General"},   {ColumnGroup::document, "Document"},
        {ColumnGroup::audio, "Audio"},       {ColumnGroup::image, "Image"},
        {ColumnGroup::video, "Video"},       {ColumnGroup::structure, "Structure"},
        {ColumnGroup::analysis, "Analysis"}, {ColumnGroup::checksum, "Checksums"},
        {ColumnGroup::exif, "EXIF"},         {ColumnGroup::gps, "GPS"},
        {ColumnGroup::iptc, "IPTC"},
    };
    for (const auto& [group, title] : rows) EXPECT_EQ(columnGroupTitle(group), title);
}

}  // namespace
}  // namespace kel
