/*
 * Drives the main window, the settings window and the main content as a user would, and checks
 * what is shown, hidden, kept and stored. Shell tests build a model over a temporary library and
 * hand it to an AppShell, whose windows are meant to live on when closed; settings tests share one
 * set of in-memory preferences between windows to see what is remembered. The content tests
 * prepare a damaged or locked library file first, because the model decides how to present it when
 * it is created. Several tests also save pictures, which check the size of the window on the way.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUndoCommand>

#include "app/export/ExportController.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/shell/widgets/AppShell.h"
#include "app/shell/widgets/MainContent.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/LibraryHoldBanner.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace std::chrono_literals;

// A model over a library in a temporary folder, with in-memory preferences.
struct ShellFixture {
    // Declared first and so destroyed last: the model lets go of the library before its folder is
    // removed.
    testing::TemporaryFolder temp{"kel-shell"};
    // Kept as a member because tests read the preferences back through it, to see that the shell
    // and the model share them.
    testing::FakeServices services{.makeExports = &ExportController::forModel};
    std::unique_ptr<AppModel> model =
        testing::readyModel(services.make(temp.file("Library.sqlite")));
};

// Each tab has an ID, a title and a function that makes its page. The ID is what the "SettingsTab"
// preference stores, so the tests compare "profiles" and not "Profiles".
std::vector<SettingsTab> threeTabs() {
    return {{"general", "General", [] { return new QLabel("general page"); }},
            {"profiles", "Profiles", [] { return new QLabel("profiles page"); }},
            {"storage", "Storage", [] { return new QLabel("storage page"); }}};
}

// Separators and hidden actions are left out, so an expected list holds just the titles a user can
// see, in menu order.
QStringList titlesOf(const QList<QAction*>& actions) {
    QStringList titles;
    for (QAction* action : actions) {
        if (!action->isSeparator() && action->isVisible()) titles << action->text();
    }
    return titles;
}

// The title must include its "&"; the result is null when the bar has no such menu.
QMenu* barMenu(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions()) {
        if (action->text() == title) return action->menu();
    }
    return nullptr;
}

// Saves a grab of `widget` at `size` into the test's working folder (the
// build folder) for people to look at.
void saveGrab(QWidget& widget, QSize size, const QString& name) {
    // A widget with a minimum size does not shrink below it, so asking for less makes the size
    // check fail: the main window at 600x300 would give a picture of 900x560. The widget is left
    // shown afterwards.
    widget.resize(size);
    widget.show();
    // Lets the layout settle at the new size before the picture is taken.
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    EXPECT_EQ(picture.size(), size) << name.toStdString();
    QDir().mkpath(KEL_GRAB_DIR);
    EXPECT_TRUE(picture.save(QStringLiteral(KEL_GRAB_DIR "/") + name + ".png"))
        << name.toStdString();
}

TEST(MainWindow, IsNamedMainTitledKelvaneAndNeverSmallerThanItsMinimum) {
    MainWindow window;
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.windowTitle(), "Kelvane");
    EXPECT_EQ(window.size(), QSize(1240, 780));
    EXPECT_EQ(window.minimumSize(), QSize(900, 560));
    window.show();
    window.resize(600, 300);
    QApplication::processEvents();
    // The request for 600x300 is below the minimum in both directions. At least is enough here, as
    // a window system may give a window more room than it asked for.
    EXPECT_GE(window.width(), 900);
    EXPECT_GE(window.height(), 560);
}

TEST(AppShell, TheMenuBarHoldsTheStandardItems) {
    ShellFixture f;
    AppShell shell(*f.model, {});
    QMenuBar* bar = shell.mainWindow().menuBar();
    EXPECT_EQ(titlesOf(bar->actions()),
              QStringList({"&File", "&Edit", "&View", "&Go", "&Window", "&Help"}));
    EXPECT_EQ(titlesOf(barMenu(bar, "&File")->actions()),
              QStringList({"Choose Folder\u2026", "Scan Again", "Verify Files\u2026", "Compare",
                           "New List from Current View\u2026", "Export\u2026",
                           "Export Files to Folder\u2026", "Page Setup\u2026", "Print\u2026",
                           "Close Window", "Quit"}));
    EXPECT_EQ(titlesOf(barMenu(bar, "&Edit")->actions()),
              QStringList({"Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Check All",
                           "Uncheck All", "New List from Checked\u2026", "Remove Checked from List",
                           "Move Checked to Trash\u2026", "Settings\u2026"}));
    EXPECT_EQ(shell.closeWindowAction().shortcut(), QKeySequence("Ctrl+W"));
    // Quit and Settings may have several keys, so it is enough that the usual one is among them;
    // Close Window is compared by its first key.
    EXPECT_TRUE(shell.quitAction().shortcuts().contains(QKeySequence("Ctrl+Q")));
    EXPECT_TRUE(shell.settingsAction().shortcuts().contains(QKeySequence("Ctrl+,")));
}

TEST(AppShell, UndoAndRedoActOnTheMainWindowsStack) {
    ShellFixture f;
    AppShell shell(*f.model, {});
    int value = 0;
    // Counts up on redo and down on undo, so the value tells how many times the command is in
    // effect.
    struct Add : QUndoCommand {
        int& value;
        explicit Add(int& v) : QUndoCommand("Add"), value(v) {}
        void redo() override { ++value; }
        void undo() override { --value; }
    };
    // Pushing a command runs its redo at once, which is why the value is 1 straight after. The
    // stack takes ownership of the command.
    shell.mainWindow().undoStack().push(new Add(value));
    ASSERT_EQ(value, 1);
    QMenu* edit = barMenu(shell.mainWindow().menuBar(), "&Edit");
    // Taken by position, because the title changes with the command on top of the stack: "Undo"
    // becomes "Undo Add".
    QAction* undo = edit->actions().at(0);
    EXPECT_EQ(undo->text(), "Undo Add");
    undo->trigger();
    EXPECT_EQ(value, 0);
    edit->actions().at(1)->trigger();
    EXPECT_EQ(value, 1);
}

TEST(AppShell, ClosingTheMainWindowHidesEveryWindowAndReopeningShowsTheSameOne) {
    ShellFixture f;
    AppShell shell(*f.model, threeTabs());
    shell.reopenMainWindow();
    shell.showSettings();
    // QPointers turn null when their object is deleted, so the checks after reopening can tell a
    // window that was kept from one that was made again.
    QPointer<MainWindow> main = &shell.mainWindow();
    QPointer<QWidget> content = main->centralWidget();
    ASSERT_TRUE(main->isVisible());
    ASSERT_TRUE(shell.settingsWindow()->isVisible());

    QSignalSpy hid(main.data(), &MainWindow::hidRequested);
    // The window refuses the close and hides instead, so close() returns false; the signal is sent
    // once, and the settings window goes out of sight with it.
    EXPECT_FALSE(main->close());
    EXPECT_EQ(hid.count(), 1);
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(shell.settingsWindow()->isVisible());

    shell.reopenMainWindow();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    // The same central widget means that the content was kept through hiding and not rebuilt.
    EXPECT_EQ(main->centralWidget(), content.data());

    // Quitting closes for real.
    main->allowClose();
    // After allowClose() the close is accepted and returns true, unlike the one above.
    EXPECT_TRUE(main->close());
}

TEST(AppShell, CtrlWHidesTheActiveWindow) {
    ShellFixture f;
    AppShell shell(*f.model, {});
    shell.reopenMainWindow();
    MainWindow& main = shell.mainWindow();
    QApplication::setActiveWindow(&main);
    // A window shortcut fires only in the active window, and activation can take a few turns of
    // the event loop, so the key has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(main.isVisible());
}

// The tour opens over the main window by itself on a first start; Ctrl+W
// closes it and leaves the main window shown.
TEST(AppShell, CtrlWClosesTheTourAndLeavesTheMainWindow) {
    ShellFixture f;
    AppShell shell(*f.model, {});
    shell.reopenMainWindow();
    shell.auxiliaryWindows().openIntroWindow();
    QPointer<QWidget> tour = shell.auxiliaryWindows().window("intro");
    ASSERT_TRUE(tour);
    QApplication::setActiveWindow(tour);
    ASSERT_TRUE(QTest::qWaitForWindowActive(tour));
    QTest::keyClick(tour, Qt::Key_W, Qt::ControlModifier);
    // A window released with deleteLater() dies only when its deferred delete event is delivered.
    // processEvents() called from a test does not deliver it, so it is sent explicitly; otherwise
    // the pointer below could still be set.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(tour);
    EXPECT_TRUE(shell.mainWindow().isVisible());
}

TEST(SettingsWindow, OpensOnGeneralThenOnTheTabLastChosenOrAsked) {
    // Outlives both windows below. The inner block destroys the first one, so the second can know
    // the chosen tab only from here.
    auto preferences = Preferences::inMemory();
    {
        SettingsWindow window(*preferences, threeTabs());
        window.show();
        EXPECT_EQ(window.currentTab(), "general");
        // Opening on the default tab must not store it; only a choice does.
        EXPECT_FALSE(preferences->contains("SettingsTab"));
        window.tabs().setCurrentIndex(1);
        EXPECT_EQ(preferences->string("SettingsTab"), "profiles");
    }
    SettingsWindow window(*preferences, threeTabs());
    window.show();
    EXPECT_EQ(window.currentTab(), "profiles");

    // Shown again after someone asked for a tab.
    window.hide();
    // The preference is written while the window is hidden, and showing it reads the tab again:
    // "profiles" gives way to "storage".
    preferences->set("SettingsTab", PreferenceValue("storage"));
    window.show();
    EXPECT_EQ(window.currentTab(), "storage");

    // An unknown tab leaves the current one.
    window.hide();
    preferences->set("SettingsTab", PreferenceValue("nonsense"));
    window.show();
    EXPECT_EQ(window.currentTab(), "storage");
    // The unknown ID is ignored but not overwritten.
    EXPECT_EQ(preferences->string("SettingsTab"), "nonsense");
}

// One size whatever the tab (the tallest tab's), centred over the main
// window, and inside the screen's free area however the main window lies.
TEST(SettingsWindow, KeepsOneSizeAndOpensCentredOverTheMainWindowOnScreen) {
    auto preferences = Preferences::inMemory();
    std::vector<SettingsTab> tabs = threeTabs();
    tabs[0].height = 200;
    tabs[1].height = 260;
    tabs[2].height = 300;
    SettingsWindow window(*preferences, tabs);
    const QSize size = window.size();
    // The tallest page asks for 300, and the tab bar and margins come on top of that.
    EXPECT_GT(size.height(), 300);
    // Tab 0 is current at the start, so this order makes every step a real change.
    for (int i : {1, 2, 0}) {
        window.tabs().setCurrentIndex(i);
        EXPECT_EQ(window.size(), size) << i;
    }
    QWidget main;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves 20 pixels free at the left and top but 40 at the right and bottom, which puts the
    // centre about 10 pixels off the screen's. Centring on the screen by mistake would thus miss
    // the tolerance of 2, which allows for rounding.
    main.setGeometry(screen.x() + 20, screen.y() + 20, screen.width() - 60, screen.height() - 60);
    main.show();
    window.placeOver(&main);
    window.show();
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - main.frameGeometry().center().x()), 2);
    EXPECT_LE(std::abs(window.frameGeometry().center().y() - main.frameGeometry().center().y()), 2);
    // The main window near the bottom right corner: the settings stay on
    // the screen.
    window.hide();
    // Only about 300 by 200 pixels of the main window remain on the screen, so its centre lies far
    // outside and plain centring would take the settings along.
    main.move(screen.right() - 300, screen.bottom() - 200);
    window.placeOver(&main);
    window.show();
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y();
    // Without a main window shown: centred on the screen.
    window.hide();
    main.hide();
    window.placeOver(&main);
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - screen.center().x()), 1);
}

TEST(AppShell, TheSettingsWindowIsMadeOnceAndSharesTheModelsPreferences) {
    ShellFixture f;
    AppShell shell(*f.model, threeTabs());
    // The window does not exist until it is first asked for.
    EXPECT_EQ(shell.settingsWindow(), nullptr);
    shell.settingsAction().trigger();
    QPointer<SettingsWindow> first = shell.settingsWindow();
    ASSERT_TRUE(first);
    first->tabs().setCurrentIndex(2);
    EXPECT_EQ(f.services.preferences->string("SettingsTab"), "storage");
    first->close();
    shell.showSettings();
    // Closing did not delete the window, so the next request shows the same one, still on its tab.
    EXPECT_EQ(shell.settingsWindow(), first.data());
    EXPECT_EQ(first->currentTab(), "storage");
}

TEST(MainContent, StatesTheModelsPresentedErrorForALibraryThatCannotBeOpened) {
    testing::TemporaryFolder temp{"kel-shell"};
    const FilePath library = temp.file("Library.sqlite");
    // Bytes that are no SQLite database, kept to compare with the file at the end.
    const std::string garbage = testing::patternBytes(64 * 1024, 7);
    testing::writeFile(library, garbage);
    {
        testing::FakeServices services{.makeExports = &ExportController::forModel};
        auto model = testing::readyModel(services.make(library));
        // The model falls back to a temporary library when the file cannot be opened.
        ASSERT_TRUE(model->isTemporaryLibrary());
        MainWindow window;
        QWidget* content = makeMainContent(*model);
        window.setContent(content);
        // The error shows as an alert on the window once it is shown, its
        // message verbatim.
        EXPECT_EQ(promptsOf(content)->openDialog(), nullptr);
        window.show();
        QCoreApplication::processEvents();
        QDialog* alert = promptsOf(content)->openDialog();
        ASSERT_NE(alert, nullptr);
        auto* message = alert->findChild<QLabel*>("message");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().startsWith(AppModel::kLibraryUnavailable));
        saveGrab(window, QSize(1240, 780), "shell-main-unavailable-library-1240x780");
    }
    // Read only after the block has destroyed the window and the model, so a write made while
    // closing would show too. The damaged file must keep every byte.
    EXPECT_EQ(testing::readFile(library), garbage);
}

// A library another process is writing: the window shows at once, with the
// strip that says so, and the strip goes once the library is free.
TEST(MainContent, ABusyLibraryShowsTheBusyStripUntilItIsFree) {
    testing::TemporaryFolder temp{"kel-shell"};
    const FilePath library = temp.file("Library.sqlite");
    {
        // The block closes the store again, so that the connection below is free to take the write
        // lock.
        auto store = FileStore::open(library, testing::testOptions());
        testing::writeList(store, testing::ListSpec{});
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(library.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the open transaction holds it until the
    // rollback further down.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE list SET name = name", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    testing::FakeServices services{.makeExports = &ExportController::forModel};
    AppServices made = services.make(library);
    // A short interval lets the model notice the freed library soon after the rollback.
    made.libraryRetryInterval = 50ms;
    auto model = AppModel::create(std::move(made));
    // Looked at before any event loop runs, while the lock is certain to be held.
    ASSERT_EQ(model->libraryHold(), AppModel::LibraryHold::busy);
    MainWindow window;
    QWidget* content = makeMainContent(*model);
    window.setContent(content);
    window.show();
    QCoreApplication::processEvents();
    ContentView* view = contentViewOf(content);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->holdBanner()->isVisible());
    EXPECT_TRUE(view->holdBanner()->text().startsWith(AppModel::kLibraryBusy));
    // A busy library is a passing state: it gets the strip, and no dialog that has to be answered.
    EXPECT_EQ(promptsOf(content)->openDialog(), nullptr);
    for (QSize size : {QSize(1240, 780), QSize(900, 560)})
        saveGrab(window, size,
                 QString("shell-main-busy-library-%1x%2").arg(size.width()).arg(size.height()));

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    // The model tries again by timer, so the event loop must run for it to find the lock gone.
    ASSERT_TRUE(testing::pumpUntil([&] { return model->isLibraryReady(); }));
    EXPECT_FALSE(view->holdBanner()->isVisible());
    // The real library was opened in the end, not a temporary one in its place.
    EXPECT_FALSE(model->isTemporaryLibrary());
}

TEST(ShellGrabs, MainAndSettingsWindowsAtTheFirstAndTheMinimumSize) {
    ShellFixture f;
    AppShell shell(*f.model, threeTabs());
    for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
        const QString suffix = QString("-%1x%2").arg(size.width()).arg(size.height());
        saveGrab(shell.mainWindow(), size, "shell-main" + suffix);
        // Makes the settings window on the first round and brings the same one back on the second,
        // so it must exist before the next line uses it.
        shell.showSettings();
        saveGrab(*shell.settingsWindow(), size, "shell-settings" + suffix);
    }
}

}  // namespace
}  // namespace kel
