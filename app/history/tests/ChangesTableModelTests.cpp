// The changes table's model and the change texts: badges' hues, signed
// size changes, folder change lines in two locales, the table's columns,
// cells before and after their page arrives, coalesced inputs, and columns
// moved rather than made again.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <unicode/locid.h>

#include "app/history/ChangeTexts.h"
#include "app/history/ChangesTableModel.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/table/FileTableRoles.h"
#include "app/values/ValueFormatter.h"
#include "store/diff/ChangeWording.h"

namespace kel {
namespace {

using testing::pumpUntil;

// ICU's default locale for one test.
struct LocaleForTest {
    icu::Locale saved = icu::Locale::getDefault();
    explicit LocaleForTest(const char* name) { set(icu::Locale(name)); }
    ~LocaleForTest() { set(saved); }
    static void set(const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
};

ChangeEntry changeOf(ChangeType type, std::string path, std::optional<int64_t> baseSize = {},
                     std::optional<int64_t> targetSize = {}, ChangeDetail detail = {}) {
    ChangeEntry e;
    e.change = type;
    e.detail = detail;
    e.setPath(std::move(path));
    e.setBaseSize(baseSize);
    e.setTargetSize(targetSize);
    if (type != ChangeType::added) e.setBase(RowID(1));
    if (type != ChangeType::removed) e.setTarget(RowID(2));
    return e;
}

TEST(ChangeTexts, HuesAndSizeChanges) {
    LocaleForTest locale("en_US");
    ValueFormatter::shared().setSizeUnit(SizeUnit::bytes);
    struct Case {
        ChangeEntry entry;
        ChangeHue hue;
        std::string size;
    };
    const std::string minus = "\u2212";
    const Case cases[] = {
        {changeOf(ChangeType::added, "a", {}, 0), ChangeHue::green, ""},
        {changeOf(ChangeType::added, "a", {}, 10), ChangeHue::green, "+10 bytes"},
        {changeOf(ChangeType::removed, "a", 2048, {}), ChangeHue::red, minus + "2,048 bytes"},
        {changeOf(ChangeType::modified, "a", 5, 5, ChangeDetail::touchedOnly), ChangeHue::gray, ""},
        {changeOf(ChangeType::modified, "a", 5, 7), ChangeHue::orange, "+2 bytes"},
        {changeOf(ChangeType::moved, "a", 5, 5, ChangeDetail::folderChanged), ChangeHue::blue, ""},
        {changeOf(ChangeType::moved, "a", 5, 5, ChangeDetail::renamed), ChangeHue::purple, ""},
        {changeOf(ChangeType::unknown, "a", 5, 9), ChangeHue::gray, ""},
        {changeOf(ChangeType::added, "d", {}, 90, ChangeDetail::folder), ChangeHue::green, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(changeHue(c.entry), c.hue) << changeBadge(c.entry);
        EXPECT_EQ(entrySizeChangeText(c.entry), c.size) << changeBadge(c.entry);
    }
    ValueFormatter::shared().setSizeUnit(SizeUnit::automatic);
}

TEST(ChangeTexts, FolderLinesInTwoLocales) {
    ValueFormatter::shared().setSizeUnit(SizeUnit::bytes);
    FolderChange change;
    change.added = 1200;
    change.movedIn = 1;
    change.removed = 2;
    change.modified = 3;
    change.unknown = 1;
    change.bytesDelta = -5;
    {
        LocaleForTest locale("en_US");
        EXPECT_EQ(folderChangeSummary(change), "+1,201 \u22122 ~3 ?1, \u22125 bytes");
        EXPECT_EQ(folderChangeDescription(change),
                  "1,200 added, 2 removed, 3 modified, 1 moved in, 1 unknown, size \u22125 bytes");
    }
    {
        LocaleForTest locale("de_DE");
        EXPECT_EQ(folderChangeSummary(change).substr(0, 6), "+1.201");
    }
    FolderChange onlyBytes;
    onlyBytes.bytesDelta = 3;
    EXPECT_EQ(folderChangeSummary(onlyBytes), "+3 bytes");
    EXPECT_EQ(folderChangeSummary(FolderChange{}), "");
    EXPECT_EQ(folderChangeDescription(FolderChange{}), "");
    ValueFormatter::shared().setSizeUnit(SizeUnit::automatic);
}

class ChangesTableModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto result = std::make_shared<DiffResult>();
        for (int i = 0; i < 120; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "dir/f%03d.txt", i);
            result->entries.push_back(changeOf(i % 2 ? ChangeType::added : ChangeType::removed,
                                               name, i % 2 ? std::nullopt : std::optional(4),
                                               i % 2 ? std::optional(8) : std::nullopt));
        }
        store = FileStore::open(folder.file("Library.sqlite"), testing::testOptions());
        KelvaneInfo base, target;
        base.id = ListID(1);
        target.id = ListID(2);
        comparison =
            std::make_unique<ComparisonModel>(nullptr, store, base, target, result, nullptr, &pool);
        ASSERT_TRUE(pumpUntil([&] { return comparison->version() == 1; }));
    }
    void TearDown() override {
        comparison.reset();
        pool.waitForDone();
    }
    static ColumnLayout layoutOf(std::vector<ColumnID> ids) {
        return ColumnLayout::presetColumns(ids);
    }

    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
    QThreadPool pool;
    std::unique_ptr<ComparisonModel> comparison;
};

TEST_F(ChangesTableModelTest, ColumnsAndCells) {
    ChangesTableModel table(*comparison);
    QAbstractItemModelTester tester(&table,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(table.rowCount(), 0);
    table.scheduleUpdate(layoutOf({ColumnID::name, ColumnID::size, ColumnID::path}),
                         SizeUnit::bytes);
    ASSERT_TRUE(pumpUntil([&] { return table.rowCount() == 120; }));
    EXPECT_EQ(table.identifiers(),
              (std::vector<std::string>{"artwork", "name", "changes.change", "size", "path",
                                        "changes.sizeChange", "changes.previousPath"}));
    EXPECT_EQ(table.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Change");
    EXPECT_EQ(table.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), "Icon");

    auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return table.data(table.index(row, column), role);
    };
    EXPECT_EQ(cell(0, 1).toString(), "f000.txt");
    EXPECT_EQ(cell(0, 4).toString(), "dir/f000.txt");
    EXPECT_EQ(cell(0, 2).toString(), "Removed");
    EXPECT_EQ(cell(0, 2, ChangeHueRole).toInt(), int(ChangeHue::red));
    EXPECT_TRUE(cell(0, 1, ChangeStruckRole).toBool());
    EXPECT_EQ(cell(0, 1, Qt::AccessibleTextRole).toString(), "f000.txt, removed");
    EXPECT_EQ(cell(0, 0, ChangeOpacityRole).toDouble(), 0.5);
    EXPECT_EQ(cell(0, 0, ArtworkRole).value<RowArtwork>().extension, "txt");
    EXPECT_FALSE(cell(0, 0, ArtworkRole).value<RowArtwork>().isDirectory);
    EXPECT_EQ(cell(1, 5).toString(), "+8 bytes");
    EXPECT_EQ(cell(0, 5).toString(), QString::fromUtf8("\u22124 bytes"));
    EXPECT_EQ(cell(0, 4, ChangeElideRole).toInt(), int(Qt::ElideLeft));
    EXPECT_EQ(cell(0, 6, ChangeSecondaryRole).toBool(), true);
    EXPECT_EQ(
        Qt::Alignment(cell(0, 3, Qt::TextAlignmentRole).value<Qt::Alignment>()) & Qt::AlignRight,
        Qt::AlignRight);

    // Row 100's page arrives later and repaints its rows.
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    cell(100, 3);
    auto repainted = [&](int first, int last) {
        for (const QList<QVariant>& args : changed)
            if (args.at(0).toModelIndex().row() == first && args.at(1).toModelIndex().row() == last)
                return true;
        return false;
    };
    ASSERT_TRUE(pumpUntil([&] { return repainted(100, 119); }));
}

TEST_F(ChangesTableModelTest, InputsCoalesceAndColumnsMove) {
    ChangesTableModel table(*comparison);
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    QSignalSpy applied(&table, &ChangesTableModel::versionApplied);
    table.scheduleUpdate(layoutOf({ColumnID::size}), SizeUnit::kb);
    table.scheduleUpdate(layoutOf({ColumnID::path, ColumnID::size}), SizeUnit::bytes);
    ASSERT_TRUE(pumpUntil([&] { return table.rowCount() == 120; }));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(table.identifiers()[3], "path");

    // Columns swap places by moves; no reset, no insertion.
    QSignalSpy moves(&table, &QAbstractItemModel::columnsMoved);
    QSignalSpy inserts(&table, &QAbstractItemModel::columnsInserted);
    table.scheduleUpdate(layoutOf({ColumnID::size, ColumnID::path}), SizeUnit::bytes);
    ASSERT_TRUE(pumpUntil([&] { return table.identifiers()[3] == "size"; }));
    EXPECT_EQ(moves.size(), 1);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_EQ(resets.size(), 1);

    // A new filtering resets and asks for the top.
    comparison->setSearch("f01");
    ASSERT_TRUE(pumpUntil([&] { return table.rowCount() == 10; }));
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(applied.size(), 2);
}

}  // namespace
}  // namespace kel
