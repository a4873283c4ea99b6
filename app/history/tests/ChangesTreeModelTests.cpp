// The changes tree's model: rows wait for the tree and reset with each
// filtering, automatic expansion within its budget, folder rows' badges,
// tool tips and size changes, change rows drawn like the table's, and the
// entry indexes of a selection.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <map>

#include <unicode/locid.h>

#include "app/history/ChangeCellRoles.h"
#include "app/history/ChangesTreeModel.h"
#include "app/layouts/TreeModel.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/table/FileTableRoles.h"
#include "app/values/ValueFormatter.h"

namespace kel {
namespace {

using testing::pumpUntil;

ChangeEntry treeEntry(ChangeType type, std::string path, int64_t baseSize = 10,
                      int64_t targetSize = 10) {
    ChangeEntry e;
    e.change = type;
    e.setPath(std::move(path));
    if (type != ChangeType::added) {
        e.setBase(RowID(1));
        e.setBaseSize(baseSize);
    }
    if (type != ChangeType::removed) {
        e.setTarget(RowID(2));
        e.setTargetSize(targetSize);
    }
    return e;
}

class ChangesTreeModelTest : public ::testing::Test {
  protected:
    void TearDown() override {
        model.reset();
        comparison.reset();
        pool.waitForDone();
        ValueFormatter::shared().setSizeUnit(SizeUnit::automatic);
    }
    // A tree model over `entries` (sorted by path, as a comparison gives
    // them), with its first rows in.
    ChangesTreeModel& show(std::vector<ChangeEntry> entries,
                           std::map<std::string, FolderChanges> folders = {}) {
        auto result = std::make_shared<DiffResult>();
        std::sort(entries.begin(), entries.end(),
                  [](const ChangeEntry& a, const ChangeEntry& b) { return a.path() < b.path(); });
        result->entries = std::move(entries);
        result->folders = std::move(folders);
        KelvaneInfo base, target;
        base.id = ListID(1);
        target.id = ListID(2);
        target.name = "Photos";
        comparison = std::make_unique<ComparisonModel>(nullptr, nullptr, base, target, result,
                                                       nullptr, &pool);
        model = std::make_unique<ChangesTreeModel>(*comparison);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        model->scheduleUpdate(SizeUnit::bytes);
        EXPECT_TRUE(pumpUntil([&] {
            return comparison->version() == 1 && !model->isWaiting() && model->rowCount() > 0;
        }));
        return *model;
    }
    // The names along the expansion, as "parent/child" paths.
    std::vector<std::string> expandedPaths() const {
        std::vector<std::string> paths;
        for (const QModelIndex& index : model->autoExpansion())
            paths.push_back(model->node(index)->path);
        return paths;
    }
    QModelIndex child(const QModelIndex& parent, const std::string& name) const {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (model->name(index) == name) return index;
        }
        return {};
    }

    QThreadPool pool;
    std::unique_ptr<ComparisonModel> comparison;
    std::unique_ptr<ChangesTreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ChangesTreeModelTest, EntriesInTheRootExpandNothing) {
    show({treeEntry(ChangeType::added, "a.txt"), treeEntry(ChangeType::removed, "b.txt")});
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_FALSE(model->isFolder(model->index(0, 0)));
    EXPECT_TRUE(expandedPaths().empty());
}

TEST_F(ChangesTreeModelTest, ExpansionSpendsItsBudget) {
    // "big" holds 500 changes: it opens and spends the budget, so "later"
    // stays closed.
    std::vector<ChangeEntry> entries;
    for (int i = 0; i < 500; ++i)
        entries.push_back(treeEntry(ChangeType::added, "big/f" + std::to_string(1000 + i)));
    entries.push_back(treeEntry(ChangeType::added, "later/x"));
    show(entries);
    EXPECT_EQ(expandedPaths(), (std::vector<std::string>{"big"}));
}

TEST_F(ChangesTreeModelTest, SmallFoldersOpenDownToTheirFiles) {
    // "a" has 2 children (one the folder "a/b"): both open. "c" has 4: it
    // opens but its folder "c/d" does not.
    show({treeEntry(ChangeType::added, "a/b/f1"), treeEntry(ChangeType::added, "a/f2"),
          treeEntry(ChangeType::added, "c/d/f3"), treeEntry(ChangeType::added, "c/f4"),
          treeEntry(ChangeType::added, "c/f5"), treeEntry(ChangeType::added, "c/f6")});
    EXPECT_EQ(expandedPaths(), (std::vector<std::string>{"a", "a/b", "c"}));
}

TEST_F(ChangesTreeModelTest, FolderAndChangeRows) {
    icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    FolderChanges gained;
    gained.total.added = 2;
    gained.total.bytesDelta = 1500;
    FolderChanges lost;
    lost.total.removed = 1;
    lost.total.bytesDelta = -10;
    FolderChanges even;
    even.total.modified = 1;
    ChangeEntry moved = treeEntry(ChangeType::moved, "new/m.txt");
    moved.setPreviousPath("old/m.txt");
    show({treeEntry(ChangeType::added, "gain/a", 0, 700),
          treeEntry(ChangeType::added, "gain/b", 0, 800), treeEntry(ChangeType::removed, "loss/r"),
          treeEntry(ChangeType::modified, "even/m", 5, 5), moved},
         {{"gain", gained}, {"loss", lost}, {"even", even}, {"old", lost}});
    const QModelIndex gain = child({}, "gain"), loss = child({}, "loss"),
                      evenRow = child({}, "even");
    const QModelIndex old = child({}, "old");
    ASSERT_TRUE(gain.isValid() && loss.isValid() && evenRow.isValid() && old.isValid());
    auto cell = [&](const QModelIndex& row, int column, int role = Qt::DisplayRole) {
        return model->data(row.siblingAtColumn(column), role);
    };
    EXPECT_EQ(cell(gain, ChangesTreeModel::nameColumn, BadgeRole).toString(), "+2, +1,500 bytes");
    EXPECT_EQ(cell(gain, ChangesTreeModel::nameColumn, Qt::ToolTipRole).toString(),
              "2 added, size +1,500 bytes");
    EXPECT_EQ(cell(gain, ChangesTreeModel::sizeChangeColumn).toString(), "+1,500 bytes");
    EXPECT_EQ(cell(loss, ChangesTreeModel::sizeChangeColumn).toString(),
              QString::fromUtf8("\u221210 bytes"));
    EXPECT_TRUE(cell(loss, ChangesTreeModel::sizeChangeColumn, ChangeSecondaryRole).toBool());
    EXPECT_TRUE(cell(evenRow, ChangesTreeModel::sizeChangeColumn).toString().isEmpty());
    EXPECT_TRUE(cell(gain, ChangesTreeModel::changeColumn).toString().isEmpty());
    // The old folder of a moved file has no rows of its own, but its counts.
    EXPECT_FALSE(model->hasChildren(old));
    EXPECT_EQ(cell(old, ChangesTreeModel::nameColumn, BadgeRole).toString().left(2),
              QString::fromUtf8("\u22121"));

    // A removed file: faded name and icon, struck cells, the table's texts.
    const QModelIndex removed = child(loss, "r");
    ASSERT_TRUE(removed.isValid());
    EXPECT_EQ(cell(removed, ChangesTreeModel::nameColumn, NameOpacityRole).toDouble(), 0.55);
    EXPECT_EQ(cell(removed, ChangesTreeModel::nameColumn, Qt::ToolTipRole).toString(), "loss/r");
    EXPECT_EQ(cell(removed, ChangesTreeModel::changeColumn).toString(), "Removed");
    EXPECT_EQ(cell(removed, ChangesTreeModel::changeColumn, ChangeHueRole).toInt(),
              int(ChangeHue::red));
    EXPECT_TRUE(cell(removed, ChangesTreeModel::sizeChangeColumn, ChangeStruckRole).toBool());
    EXPECT_EQ(cell(removed, ChangesTreeModel::sizeChangeColumn).toString(),
              QString::fromUtf8("\u221210 bytes"));
    const QModelIndex movedRow = child(child({}, "new"), "m.txt");
    EXPECT_EQ(cell(movedRow, ChangesTreeModel::previousPathColumn).toString(), "old/m.txt");
    EXPECT_EQ(cell(movedRow, ChangesTreeModel::nameColumn, NameOpacityRole).toDouble(), 1.0);
    EXPECT_FALSE(
        cell(movedRow, ChangesTreeModel::nameColumn, ArtworkRole).value<RowArtwork>().isDirectory);
    EXPECT_TRUE(
        cell(gain, ChangesTreeModel::nameColumn, ArtworkRole).value<RowArtwork>().isDirectory);

    // A selection of folders and files gives the files' entries.
    EXPECT_EQ(model->entryIndexes({gain, removed, removed.siblingAtColumn(3), movedRow}),
              (std::vector<int64_t>{*model->entryIndex(removed), *model->entryIndex(movedRow)}));
    EXPECT_TRUE(model->entryIndexes({gain, loss}).empty());
    icu::Locale::setDefault(saved, status);
}

// A name's bidirectional override shows written out, as in the file table.
TEST_F(ChangesTreeModelTest, NamesShowTheirFormattingCharacters) {
    show({treeEntry(ChangeType::added, "bidi\u202Egpj.exe", 0, 5)});
    const QModelIndex row = model->index(0, ChangesTreeModel::nameColumn);
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(model->data(row, Qt::DisplayRole).toString(),
              QString::fromUtf8("bidi\\u202Egpj.exe"));
    EXPECT_EQ(model->data(row, Qt::ToolTipRole).toString(),
              QString::fromUtf8("bidi\\u202Egpj.exe"));
}

TEST_F(ChangesTreeModelTest, ANewFilteringWaitsForItsTree) {
    show({treeEntry(ChangeType::added, "a/x"), treeEntry(ChangeType::removed, "b/y")});
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy reloads(model.get(), &ChangesTreeModel::reloaded);
    comparison->setSearch("y");
    ASSERT_TRUE(pumpUntil([&] {
        return comparison->version() == 2 && !model->isWaiting() && model->rowCount() == 1;
    }));
    EXPECT_EQ(model->node(model->index(0, 0))->name, "b");
    EXPECT_GE(resets.size(), 1);
    EXPECT_EQ(reloads.size(), 1);

    // Inactive, a new filtering drops the rows and builds no tree; active
    // again, it catches up.
    model->setActive(false);
    comparison->setSearch("");
    ASSERT_TRUE(
        pumpUntil([&] { return comparison->version() == 3 && !comparison->isFiltering(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model->rowCount(), 0);  // the old rows went, no new tree came
    model->setActive(true);
    ASSERT_TRUE(pumpUntil([&] { return model->rowCount() == 2; }));
    EXPECT_EQ(reloads.size(), 2);

    // A new size unit repaints and opens the folders again, keeping the tree.
    model->scheduleUpdate(SizeUnit::kb);
    model->scheduleUpdate(SizeUnit::mb);
    ASSERT_TRUE(pumpUntil([&] { return reloads.size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads.size(), 3);
}

}  // namespace
}  // namespace kel
