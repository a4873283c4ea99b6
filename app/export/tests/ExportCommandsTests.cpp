/*
 * Tests when the commands for exporting, copying files, page setup and printing are enabled, and
 * what triggering them does. The rule is checked first as a plain function of a State value, then
 * through an ExportCommands object that follows the controller and the open list by their signals.
 * Triggering a command either opens a sheet on the controller or emits a request signal. The steps
 * of the second test share one list and controller and build on each other, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "app/export/ExportCommands.h"
#include "app/list/ListViewModel.h"
#include "platform/Preferences.h"
#include "testing/StoreTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;
using Command = ExportCommands::Command;
using State = ExportCommands::State;

// Exporting the list and printing need the same things: loaded totals with at least one row, no
// job and no sheet. Exporting files also needs a checked or a selected row. Page setup is enabled
// in every case.
TEST(ExportCommandsRule, EnabledStates) {
    ViewTotals rows;
    rows.count = 12;
    ViewTotals empty;
    // The state in which nothing stands in the way, with twelve rows and neither checks nor a
    // selection. Apart from the empty State, the other rows are changed copies of it.
    State ready{true, false, false, rows, 0, 0};
    struct Case {
        const char* name;
        State state;
        bool exportList, exportFiles, pageSetup, print;
    };
    auto with = [&](auto change) {
        State s = ready;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"no list", State{}, false, false, true, false},
        {"empty view", with([&](State& s) { s.totals = empty; }), false, false, true, false},
        {"totals not loaded", with([](State& s) { s.totals.reset(); }), false, false, true, false},
        {"a job", with([](State& s) {
             // The rows with a job and with a sheet also have files to copy, so exportFiles is off
             // because of the job or the sheet and not for want of files.
             s.jobRuns = true;
             s.checked = 2;
         }),
         false, false, true, false},
        {"a sheet", with([](State& s) {
             s.sheetShown = true;
             s.selected = 1;
         }),
         false, false, true, false},
        {"neither checks nor selection", ready, true, false, true, true},
        {"selection alone", with([](State& s) { s.selected = 1; }), true, true, true, true},
        {"checks alone", with([](State& s) { s.checked = 3; }), true, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportCommands::isEnabled(Command::exportList, c.state), c.exportList) << c.name;
        EXPECT_EQ(ExportCommands::isEnabled(Command::exportFiles, c.state), c.exportFiles)
            << c.name;
        EXPECT_EQ(ExportCommands::isEnabled(Command::pageSetup, c.state), c.pageSetup) << c.name;
        EXPECT_EQ(ExportCommands::isEnabled(Command::print, c.state), c.print) << c.name;
    }
    EXPECT_STREQ(ExportCommands::title(Command::exportList), "Export…");
    EXPECT_STREQ(ExportCommands::title(Command::exportFiles), "Export Files to Folder…");
    EXPECT_STREQ(ExportCommands::title(Command::pageSetup), "Page Setup…");
    EXPECT_STREQ(ExportCommands::title(Command::print), "Print…");
}

class ExportCommandsTest : public ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        listID = writeList(store, {fileRecord(1, "/r/a.txt", "/r", 1, FileKind::text),
                                   fileRecord(2, "/r/b.txt", "/r", 2, FileKind::text)});
        list = std::make_unique<ListViewModel>(store, listID, store->lists().info(listID),
                                               preferences);
        // Without totals the commands stay disabled, so the test must not start before they are
        // loaded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->totals().has_value(); }, 20000));
    }
    // Lets the list's background work end, and the events it posted run, before the list is
    // destroyed.
    void TearDown() override {
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }

    ListID listID{0};
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    std::unique_ptr<ListViewModel> list;
    ExportController exports{nullptr};
};

TEST_F(ExportCommandsTest, TheStatesFollowTheModelsSignals) {
    ExportCommands commands(exports);
    QSignalSpy changed(&commands, &ExportCommands::enabledChanged);
    EXPECT_FALSE(commands.isEnabled(Command::exportList));
    EXPECT_TRUE(commands.isEnabled(Command::pageSetup));

    commands.setOpenList(list.get());
    // Two commands became enabled, the export and the print, but the change is announced once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(commands.isEnabled(Command::exportList));
    EXPECT_TRUE(commands.isEnabled(Command::print));
    EXPECT_FALSE(commands.isEnabled(Command::exportFiles));

    list->setChecked({RowID(listID, 1)});
    // The first check enables exportFiles, which is a change of state. Checking another row
    // instead, below, leaves each command as it was.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(commands.isEnabled(Command::exportFiles));
    // A change that changes no state says nothing.
    list->setChecked({RowID(listID, 2)});
    EXPECT_EQ(changed.count(), 2);

    exports.setJob(ExportController::Job{"Copying files…"});
    EXPECT_FALSE(commands.isEnabled(Command::exportList));
    EXPECT_FALSE(commands.isEnabled(Command::exportFiles));
    EXPECT_FALSE(commands.isEnabled(Command::print));
    exports.setJob(std::nullopt);
    EXPECT_TRUE(commands.isEnabled(Command::print));

    // Export… opens the export sheet, which then disables the three.
    commands.trigger(Command::exportList);
    EXPECT_EQ(exports.sheet(), ExportController::Sheet::exportList);
    EXPECT_EQ(exports.sheetList(), list.get());
    EXPECT_FALSE(commands.isEnabled(Command::exportFiles));
    // The sheet has to go first, since exportFiles is disabled while it is shown.
    exports.dismissSheet();
    commands.trigger(Command::exportFiles);
    EXPECT_EQ(exports.sheet(), ExportController::Sheet::copyFiles);
    exports.dismissSheet();

    QSignalSpy printed(&commands, &ExportCommands::printRequested);
    QSignalSpy pageSetup(&commands, &ExportCommands::pageSetupRequested);
    commands.trigger(Command::print);
    commands.trigger(Command::pageSetup);
    ASSERT_EQ(printed.count(), 1);
    // The request carries the open list, so the receiver need not look it up.
    EXPECT_EQ(printed[0][0].value<ListViewModel*>(), list.get());
    EXPECT_EQ(pageSetup.count(), 1);

    // A filter that matches nothing leaves no rows to export.
    list->setSearchText("nothing-is-called-this");
    // The totals follow the search with a delay, so the test waits for a count of 0 and not just
    // for any totals.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->totals() && list->totals()->count == 0; }, 20000));
    EXPECT_FALSE(commands.isEnabled(Command::exportList));
    // Triggering checks the state itself: a disabled command opens no sheet, whoever calls it.
    commands.trigger(Command::exportList);
    EXPECT_FALSE(exports.sheet());

    // Without a list only the page setup is left.
    commands.setOpenList(nullptr);
    EXPECT_FALSE(commands.isEnabled(Command::print));
    EXPECT_TRUE(commands.isEnabled(Command::pageSetup));
}

}  // namespace
}  // namespace kel
