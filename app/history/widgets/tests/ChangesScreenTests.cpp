// The changes screen in its states, grabbed light and dark at two sizes:
// computing, failed, no changes, a table with a selected row, no results;
// and the cards' enablement, highlight and toggling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/history/ChangesTableModel.h"
#include "app/history/widgets/ChangesScreen.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/tests/support/DarkPalette.h"

namespace kel {
namespace {

using namespace kel::testing;

ChangeEntry screenEntry(ChangeType type, std::string path, ChangeDetail detail = {}) {
    ChangeEntry e;
    e.change = type;
    e.detail = detail;
    e.path = FilePath(std::move(path));
    if (type != ChangeType::added) {
        e.base = RowID(1);
        e.baseSize = 100;
    }
    if (type != ChangeType::removed) {
        e.target = RowID(2);
        e.targetSize = 180;
    }
    if (type == ChangeType::moved)
        e.previousPath = FilePath("old/" + std::string(nameOfPath(e.path.bytes())));
    return e;
}

DiffResultPtr sampleResult(bool empty) {
    auto result = std::make_shared<DiffResult>();
    result->summary.baseBytes = 4000;
    result->summary.targetBytes = 5200;
    if (empty) return result;
    const ChangeType types[] = {ChangeType::added, ChangeType::removed, ChangeType::modified,
                                ChangeType::moved};
    for (int i = 0; i < 40; ++i) {
        const ChangeType type = types[i % 4];
        result->entries.push_back(screenEntry(type, "Photos/img" + std::to_string(100 + i) + ".jpg",
                                              type == ChangeType::moved
                                                  ? ChangeDetail(ChangeDetail::folderChanged)
                                                  : ChangeDetail()));
        ChangeTotals& totals = result->summary.totals[type];
        totals.count += 1;
        totals.delta += type == ChangeType::added ? 180 : type == ChangeType::removed ? -100 : 80;
    }
    result->summary.warnings = {DiffWarning::unreadableFolders(1, 0)};
    return result;
}

class ChangesScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { fixture.make(); }

    ChangesScreen& show(DiffResultPtr result, bool withStore = false) {
        KelvaneInfo base, target;
        base.id = ListID(901);
        base.name = "Photos 1";
        target.id = ListID(902);
        target.name = "Photos 2";
        AppModel& app = *fixture.model;
        comparison =
            std::make_unique<ComparisonModel>(&app, withStore ? app.store() : nullptr, base, target,
                                              std::move(result), nullptr, &pool);
        screen = std::make_unique<ChangesScreen>(app, *comparison, SizeUnit::automatic);
        screen->resize(900, 560);
        screen->show();
        return *screen;
    }
    void grab(const QString& name, bool bothSizes = false) {
        QDir().mkpath(KEL_GRAB_DIR);
        for (bool dark : {false, true}) {
            screen->setPalette(dark ? darkTestPalette() : QApplication::style()->standardPalette());
            for (QSize size : {QSize(900, 560), QSize(1240, 780)}) {
                if (!bothSizes && size.width() == 1240) continue;
                screen->resize(size);
                QApplication::processEvents();
                EXPECT_TRUE(
                    screen->grab().save(QString("%1/changes-%2-%3-%4.png")
                                            .arg(KEL_GRAB_DIR, name, dark ? "dark" : "light")
                                            .arg(size.width())));
            }
        }
    }
    void TearDown() override {
        screen.reset();
        comparison.reset();
        pool.waitForDone();
    }

    WindowFixture fixture;
    QThreadPool pool;
    std::unique_ptr<ComparisonModel> comparison;
    std::unique_ptr<ChangesScreen> screen;
};

TEST_F(ChangesScreenTest, ComputingAndFailed) {
    show(nullptr);
    grab("computing");
    show(nullptr, true);  // lists that don't exist: the store refuses
    ASSERT_TRUE(pumpUntil([&] { return !comparison->errorText().empty(); }));
    grab("error");
}

TEST_F(ChangesScreenTest, NoChangesDisablesTheCards) {
    show(sampleResult(true));
    ASSERT_TRUE(pumpUntil([&] { return comparison->version() == 1; }));
    const auto cards = screen->findChildren<QPushButton*>();
    int disabled = 0;
    for (QPushButton* card : cards)
        if (card->property("changeType").isValid() && !card->isEnabled()) ++disabled;
    EXPECT_EQ(disabled, 4);
    grab("no-changes");
}

TEST_F(ChangesScreenTest, TableCardsAndNoResults) {
    show(sampleResult(false), true);
    ASSERT_TRUE(pumpUntil([&] { return screen->table()->model()->rowCount() == 40; }));
    screen->table()->selectRow(1);
    ASSERT_TRUE(pumpUntil([&] { return comparison->row(39) != nullptr; }));
    QApplication::processEvents();
    EXPECT_EQ(comparison->selection(), (std::vector<int64_t>{1}));
    grab("table", true);

    QPushButton* added = nullptr;
    for (QPushButton* card : screen->findChildren<QPushButton*>())
        if (card->property("changeType").toInt() == int(ChangeType::added)) added = card;
    ASSERT_NE(added, nullptr);
    added->click();
    ASSERT_TRUE(pumpUntil([&] { return screen->table()->model()->rowCount() == 10; }));
    EXPECT_TRUE(added->isChecked());
    EXPECT_TRUE(added->accessibleName().endsWith("Shown alone"));
    grab("added-shown");

    comparison->setSearch("zzz");
    ASSERT_TRUE(pumpUntil([&] { return comparison->version() == 3; }));
    grab("no-results");
}

TEST_F(ChangesScreenTest, EscapeClosesTheComparison) {
    AppModel& app = *fixture.model;
    KelvaneInfo base, target;
    base.id = ListID(901);
    target.id = ListID(902);
    app.setComparison(std::make_unique<ComparisonModel>(&app, nullptr, base, target,
                                                        sampleResult(false), nullptr, &pool));
    ChangesScreen shown(app, *app.comparison(), SizeUnit::automatic);
    shown.show();
    ASSERT_TRUE(pumpUntil([&] { return shown.table()->model()->rowCount() == 40; }));
    shown.table()->setFocus();
    QTest::keyClick(shown.table(), Qt::Key_Escape);
    EXPECT_EQ(app.comparison(), nullptr);
    QApplication::processEvents();  // the screen outlives its model safely
}

}  // namespace
}  // namespace kel
