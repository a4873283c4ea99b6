// The texts of the inspector's views over the edge cases of each: the
// subtitle, the coordinates, the copies line and where a copy lies, the
// multiple selection's lines, the metadata sections and the kinds bar.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <limits>

#include "app/inspector/InspectorTexts.h"
#include "app/list/ColumnLayout.h"
#include "app/values/ValueFormatter.h"

namespace kel {
namespace {

// The en_US locale for the test, then the previous default again.
struct LocaleScope {
    // ICU's default locale is process-wide, so it is saved in the initializer list, before the
    // body replaces it.
    explicit LocaleScope(const char* name) : saved(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    // This also runs when an ASSERT returns early from a test, so later tests in the same process
    // get back the locale they would have had.
    ~LocaleScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
    icu::Locale saved;
};

// Gives a record at a fixed path that holds just the listed cells, so an empty list stands for a
// file with no known values.
FileRecord recordWith(std::vector<std::pair<ColumnID, CellValue>> cells) {
    FileRecord record;
    record.url = FilePath("/r/photo.jpg");
    for (auto& [column, value] : cells) record.setValue(column, value);
    return record;
}

TEST(InspectorTexts, SubtitleJoinsKindAndSize) {
    // Both the ICU default and the formatter's own locale are set to en_US, so the comma in "1,234
    // bytes" does not depend on the machine.
    LocaleScope locale("en_US");
    ValueFormatter formatter(SizeUnit::bytes, "en_US", "UTC");
    struct Case {
        std::vector<std::pair<ColumnID, CellValue>> cells;
        std::string expected;
    };
    // The ", " appears only between two parts that are both there: a kind or a size alone carries
    // no stray separator, and neither gives an empty text.
    const Case cases[] = {
        {{}, ""},
        {{{ColumnID::kind, CellValue::text("JPEG image")}}, "JPEG image"},
        {{{ColumnID::size, CellValue::integer(1234)}}, "1,234 bytes"},
        {{{ColumnID::kind, CellValue::text("JPEG image")},
          {ColumnID::size, CellValue::integer(1234)}},
         "JPEG image, 1,234 bytes"},
        // A kind that is not text is left out.
        {{{ColumnID::kind, CellValue::integer(3)}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fileSubtitle(recordWith(c.cells), formatter), c.expected);
}

TEST(InspectorTexts, CoordinatesReadTextAndNumbers) {
    struct Case {
        std::optional<CellValue> cell;
        std::optional<double> expected;
    };
    // Text may have spaces around it but must be a number to its end: "  2.294481 " reads as
    // 2.294481, while "12abc" gives nothing rather than 12. The value must also be finite, which
    // rules out "inf" and NaN, and a boolean does not count as 1.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {CellValue::real(48.85837), 48.85837},
        {CellValue::integer(-3), -3.0},
        {CellValue::text("  2.294481 "), 2.294481},
        {CellValue::text("north"), std::nullopt},
        {CellValue::text("12abc"), std::nullopt},
        {CellValue::text(""), std::nullopt},
        {CellValue::text("inf"), std::nullopt},
        {CellValue::real(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {CellValue::boolean(true), std::nullopt},
    };
    for (const Case& c : cases) {
        FileRecord record;
        // The nullopt case leaves the column unset, which tests a record without the cell apart
        // from one whose cell is empty text.
        if (c.cell) record.setValue(ColumnID::latitude, *c.cell);
        EXPECT_EQ(inspectorCoordinate(record, ColumnID::latitude), c.expected);
    }
}

TEST(InspectorTexts, CopiesAndWhereTheyLie) {
    EXPECT_EQ(copiesText(1), "One other copy with the same contents.");
    EXPECT_EQ(copiesText(12), "12 other copies with the same contents.");
    // This count has no thousands separator, unlike the selection's count in
    // MultipleSelectionLines, where 1234 reads "1,234".
    EXPECT_EQ(copiesText(1234), "1234 other copies with the same contents.");
    struct Case {
        const char* path;
        const char* root;
        const char* expected;
    };
    // Trailing slashes of the root do not matter, but the match must end at a whole path
    // component: "/rx/copy.jpg" starts with the characters "/r" and still keeps its full path. The
    // full path also stays when the root is "/" or when the path is the root itself, where a
    // relative text would be empty.
    const Case cases[] = {
        {"/r/sub/copy.jpg", "/r", "sub/copy.jpg"},
        {"/r/sub/copy.jpg", "/r/", "sub/copy.jpg"},
        {"/r/sub/copy.jpg", "/r//", "sub/copy.jpg"},
        {"/elsewhere/copy.jpg", "/r", "/elsewhere/copy.jpg"},
        {"/rx/copy.jpg", "/r", "/rx/copy.jpg"},
        {"/r/copy.jpg", "/", "/r/copy.jpg"},
        {"/r", "/r", "/r"},
    };
    for (const Case& c : cases) EXPECT_EQ(copyRelativePath(c.path, c.root), c.expected) << c.path;
}

TEST(InspectorTexts, MultipleSelectionLines) {
    LocaleScope locale("en_US");
    struct Case {
        MultipleDetails details;
        std::string count;
        std::string summary;
    };
    // The first two numbers are files and folders, and their sum is the count: 1233 files and 1
    // folder give "1,234 items selected". A part that is zero is left out of the summary, so two
    // zeros leave it empty.
    const Case cases[] = {
        {{1, 1, 0}, "2 items selected", "1 file, 1 folder"},
        {{3, 0, 0}, "3 items selected", "3 files"},
        {{0, 2, 0}, "2 items selected", "2 folders"},
        {{0, 0, 0}, "0 items selected", ""},
        {{1233, 1, 0}, "1,234 items selected", "1,233 files, 1 folder"},
        // While the totals are counted: the selection's count alone.
        {{0, 0, 0, 1'000'000}, "1,000,000 items selected", ""},
    };
    ValueFormatter formatter(SizeUnit::bytes, "en_US", "UTC");
    for (const Case& c : cases) {
        EXPECT_EQ(itemsSelectedText(c.details), c.count);
        EXPECT_EQ(multipleSummary(c.details), c.summary);
        // The bytes line is empty exactly while counting is set. The selection of zero items has
        // no counting value, so it must still give a text here.
        EXPECT_EQ(multipleBytesText(c.details, formatter).empty(), c.details.counting.has_value());
    }
}

TEST(InspectorTexts, SectionsFollowTheGroupsAndTheLayoutsTitles) {
    ValueFormatter formatter(SizeUnit::bytes, "en_US", "UTC");
    // The size is set before the kind on purpose for the check of the titles below: the rows must
    // not simply follow the order in which cells were set.
    FileRecord record = recordWith({
        {ColumnID::name, CellValue::text("photo.jpg")},
        {ColumnID::size, CellValue::integer(10)},
        {ColumnID::kind, CellValue::text("JPEG image")},
        {ColumnID::md5, CellValue::text("abc")},
        {ColumnID::comments, CellValue::text("")},  // empty text: left out
    });
    ColumnLayout layout = ColumnLayout::defaultLayout();
    layout.titles["size"] = "Bytes";
    layout.titles["kind"] = "";  // an empty override counts as none
    const std::vector<InspectorRows> sections = fileSections(record, layout, formatter);
    // Groups left without a row get no section. An ASSERT is needed because the lines below index
    // both sections.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].group, ColumnGroup::general);
    EXPECT_EQ(sections[1].group, ColumnGroup::checksum);
    // The name is set in the record yet must not become a row, and the empty comments must not
    // leave a row with a blank value.
    for (const InspectorRows& section : sections)
        for (const InspectorRow& row : section.rows) {
            EXPECT_NE(row.column, ColumnID::name);
            EXPECT_FALSE(row.value.empty());
        }
    std::vector<std::string> titles;
    for (const InspectorRow& row : sections[0].rows) titles.push_back(row.title);
    // Kind comes before size. It falls back to the registry's title because its override is empty,
    // while size takes the layout's "Bytes".
    EXPECT_EQ(titles, (std::vector<std::string>{
                          std::string(ColumnRegistry::columnTitle(ColumnID::kind)), "Bytes"}));
    EXPECT_EQ(sections[0].rows[1].value, "10 bytes");
    EXPECT_EQ(inspectorSectionTitle(ColumnGroup::exif), "Camera");
    EXPECT_EQ(inspectorSectionTitle(ColumnGroup::checksum), "Checksums");
    EXPECT_EQ(inspectorSectionTitle(ColumnGroup::general), "General");
}

TEST(InspectorTexts, FolderPlaceAndKindBar) {
    // The root node has no relative path set, so its full path is the text; the inner node has
    // both, and the relative one wins.
    FolderNode root;
    root.path = FilePath("/data/root");
    EXPECT_EQ(folderPlaceText(root), "/data/root");
    FolderNode inner = root;
    inner.path = FilePath("/data/root/a/b");
    inner.relativePath = FilePath("a/b");
    EXPECT_EQ(folderPlaceText(inner), "a/b");

    using Kinds = std::vector<std::pair<FileKind, int64_t>>;
    // Each width is the kind's share of the total: 3 of 4 files over 100 gives 75, and 1 of 4
    // gives 25.
    EXPECT_EQ(kindBarWidths(Kinds{{FileKind::image, 3}, {FileKind::text, 1}}, 100),
              (std::vector<double>{75, 25}));
    EXPECT_EQ(kindBarWidths(Kinds{{FileKind::pdf, 9}}, 80), (std::vector<double>{80}));
    // A total of zero must give a width of 0, not the result of dividing zero by zero, and the
    // kind keeps its entry.
    EXPECT_EQ(kindBarWidths(Kinds{{FileKind::pdf, 0}}, 80), (std::vector<double>{0}));
    EXPECT_TRUE(kindBarWidths({}, 80).empty());
}

}  // namespace
}  // namespace kel
