// The menu bar as the user meets it: every menu's items and keys, titles
// that follow the open list while the same actions stay, the About window,
// and pictures of each menu open over the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <unicode/locid.h>

#include "app/export/ExportController.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/shell/widgets/AboutWindow.h"
#include "app/shell/widgets/AppShell.h"
#include "app/shell/widgets/MainContent.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/ListLayoutView.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

// The members are built in the order written and destroyed in reverse, so the model goes before
// the services it was made from, and the temporary folder with the library file goes last. Keep
// that order when adding members.
struct MenuFixture {
    MenuFixture() {
        // The member initializers have run by now, so the model already exists when the locale
        // changes; what ICU formats later by its default locale comes out in US English. The
        // default belongs to the whole process and stays set after the fixture is gone.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    testing::TemporaryFolder temp{"kel-menus"};
    testing::FakeServices services{.makeExports = &ExportController::forModel};
    std::unique_ptr<AppModel> model =
        testing::readyModel(services.make(temp.file("Library.sqlite")));

    // Opens a list of `files` rows and waits until it shows them.
    ListViewModel& openList(int64_t files) {
        testing::ListSpec spec;
        spec.files = files;
        const ListID id = testing::writeList(model->store(), spec);
        model->reloadLists();
        model->selectList(id);
        // Selecting the list may already have opened it; only when it has not is it opened by
        // hand.
        if (!model->openList()) model->openSelectedList(true);
        ListViewModel* list = model->openList();
        // Both conditions are needed: a list that has not begun to load may not be refreshing
        // either, but its order is still empty. With 12 files the wait ends once 12 IDs are in
        // order and no refresh is running.
        testing::pumpUntil([list, files] {
            return !list->isRefreshing() && list->orderedIDs().size() == size_t(files);
        });
        return *list;
    }
};

// Titles are compared with their mnemonic marker, so the Help menu is found as "&Help" and not as
// "Help". The result is null when no title matches.
QMenu* menuTitled(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

// Looks one level below the bar and returns the first exact match in menu order, or null; items
// inside a submenu are not reached. Each entry of the bar must have a menu, because it is used
// unchecked. An action is found by its present title only, so one that was retitled has to be
// looked up under the new one.
QAction* actionTitled(QMenuBar* bar, const QString& title) {
    for (QAction* top : bar->actions())
        for (QAction* action : top->menu()->actions())
            if (action->text() == title) return action;
    return nullptr;
}

TEST(MenuBar, ItemsShortcutsAndKeyboardReach) {
    MenuFixture f;
    AppShell shell(*f.model, {});
    QMenuBar* bar = shell.mainWindow().menuBar();
    const std::pair<const char*, const char*> keys[] = {
        {"Kelvane", "Ctrl+0"},
        {"Choose Folder\u2026", "Ctrl+O"},
        {"Scan Again", "Ctrl+R"},
        {"Verify Files\u2026", "Ctrl+Alt+V"},
        {"Show Inspector", "Ctrl+Alt+I"},
        {"as Table", "Ctrl+1"},
        {"as Tree", "Ctrl+2"},
        {"as Grouped", "Ctrl+3"},
        {"as Gallery", "Ctrl+4"},
        {"as Insights", "Ctrl+5"},
        {"Filter Rules\u2026", "Ctrl+Shift+F"},
        {"Enclosing Folder", "Ctrl+Up"},
        {"Close Window", "Ctrl+W"},
        {"Minimize", "Ctrl+M"},
    };
    for (const auto& [title, key] : keys) {
        QAction* action = actionTitled(bar, title);
        // Stops the test at a missing title, since the next line would go through a null pointer.
        ASSERT_TRUE(action) << title;
        // Portable text reads "Ctrl" and "Alt" the same in every language. Only the first key of
        // an action is compared here; further ones are in shortcuts(), as with Alt+Up below.
        EXPECT_EQ(action->shortcut(), QKeySequence(key, QKeySequence::PortableText)) << title;
    }
    // This desktop's file managers go up with Alt+Up; F11 is full screen.
    EXPECT_TRUE(
        actionTitled(bar, "Enclosing Folder")->shortcuts().contains(QKeySequence("Alt+Up")));
    EXPECT_EQ(actionTitled(bar, "Full Screen")->shortcut(), QKeySequence(Qt::Key_F11));
    QStringList help;
    for (QAction* action : menuTitled(bar, "&Help")->actions()) {
        // Hidden actions may stay in the menu, so they are skipped to compare just what the user
        // sees.
        if (action->isSeparator() || !action->isVisible()) continue;
        help << action->text();
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
    // No other apps ship with this build, so "More Apps…" is absent.
    EXPECT_EQ(help, QStringList({"Welcome Tour", "What's New", "Send Feedback\u2026",
                                 "Kelvane Website", "About Kelvane", "Check for Updates\u2026"}));
    EXPECT_FALSE(actionTitled(bar, "Check for Updates\u2026")->isEnabled());
    // Every menu opens from the keyboard by its mnemonic (Alt+letter), and
    // no two share a letter.
    QSet<QChar> letters;
    for (QAction* top : bar->actions()) {
        const qsizetype amp = top->text().indexOf('&');
        // Without this stop, a title with no marker would give -1, and the lookup at -1 + 1 = 0
        // would take its first letter for a mnemonic. For "&Help" the marker is at 0 and the
        // letter at 1; lower case makes "F" and "f" count as the same key.
        ASSERT_GE(amp, 0) << top->text().toStdString();
        EXPECT_FALSE(letters.contains(top->text().at(amp + 1).toLower()));
        letters.insert(top->text().at(amp + 1).toLower());
    }
    // No list has been opened in this test, so there is nothing for these items to act on.
    const QStringList go = {"Enclosing Folder", "Top of List"};
    for (const QString& title : go) EXPECT_FALSE(actionTitled(bar, title)->isEnabled());
}

TEST(MenuBar, TitlesFollowTheListWhileTheActionsStay) {
    MenuFixture f;
    AppShell shell(*f.model, {});
    QMenuBar* bar = shell.mainWindow().menuBar();
    // The pointer is kept from before the list opens. Finding the same pointer later under another
    // title shows that the action was renamed and not replaced.
    QAction* remove = actionTitled(bar, "Remove Checked from List");
    ASSERT_TRUE(remove);
    EXPECT_FALSE(remove->isEnabled());
    ListViewModel& list = f.openList(12);
    EXPECT_TRUE(actionTitled(bar, "Check All")->isEnabled());
    actionTitled(bar, "Check All")->trigger();
    // The checks may arrive after the trigger returns, so the event loop runs until all 12 rows
    // are checked; the title below is built from that count.
    ASSERT_TRUE(testing::pumpUntil([&] { return list.checked().size() == 12; }));
    EXPECT_EQ(actionTitled(bar, "Remove 12 Checked from List"), remove);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(actionTitled(bar, "New List from Current View\u2026")->statusTip(),
              AppCommands::kCurrentViewHelp);

    actionTitled(bar, "Uncheck All")->trigger();
    // No pumping here: unchecking has to be complete when the trigger returns, and the title and
    // enabled state must have followed.
    EXPECT_TRUE(list.checked().empty());
    EXPECT_EQ(remove->text(), "Remove Checked from List");
    EXPECT_FALSE(remove->isEnabled());
}

TEST(MenuBar, TheViewSwitchesReachTheWindow) {
    MenuFixture f;
    AppShell shell(*f.model, {});
    QMenuBar* bar = shell.mainWindow().menuBar();
    ContentView* content = contentViewOf(shell.mainWindow().centralWidget());
    QAction* inspector = actionTitled(bar, "Show Inspector");
    EXPECT_FALSE(inspector->isChecked());
    inspector->trigger();
    EXPECT_TRUE(f.model->preferences().boolean("ShowInspector"));
    EXPECT_TRUE(inspector->isChecked());
    EXPECT_TRUE(content->isInspectorShown());

    // Thumbnails are read when a layout's view is made: switching them
    // makes the table anew.
    f.openList(3);
    auto* layout = shell.mainWindow().findChild<ListLayoutView*>();
    ASSERT_TRUE(layout);
    // A QPointer turns null if the old table is deleted. A plain pointer could by chance equal the
    // address of the new table and make the last comparison fail.
    QPointer<QWidget> table = layout->layoutWidget();
    actionTitled(bar, "Show Thumbnails")->trigger();
    EXPECT_TRUE(f.model->preferences().boolean("ShowThumbnails"));
    EXPECT_TRUE(layout->inputs().thumbnails);
    // Gives the window a turn of the event loop to put the new table in place before it is
    // compared with the old one.
    QApplication::processEvents();
    EXPECT_NE(layout->layoutWidget(), table.data());
}

TEST(MenuBar, KelvaneInTheWindowMenuShowsTheHiddenWindow) {
    MenuFixture f;
    AppShell shell(*f.model, {});
    shell.reopenMainWindow();
    shell.mainWindow().close();
    ASSERT_FALSE(shell.mainWindow().isVisible());
    // Closing only hides the window, so its menu bar and actions are still there to be triggered.
    actionTitled(shell.mainWindow().menuBar(), "Kelvane")->trigger();
    EXPECT_TRUE(shell.mainWindow().isVisible());
}

TEST(AboutWindow, OneWindowItsTextsAndTheLinkThroughTheDesktop) {
    MenuFixture f;
    AppShell shell(*f.model, {});
    shell.showAbout();
    QPointer<AboutWindow> about = shell.aboutWindow();
    ASSERT_TRUE(about);
    shell.showAbout();
    // Asking for the About window a second time must bring back the first one.
    EXPECT_EQ(shell.aboutWindow(), about.data());
    EXPECT_EQ(about->windowTitle(), "About Kelvane");
    EXPECT_EQ(about->findChild<QLabel*>("aboutName")->text(), "Kelvane");
    EXPECT_EQ(AboutWindow::versionLine({"4.0.2", "312"}), "Version 4.0.2 (312)");
    // A missing build number drops the brackets as well, and with no version at all the line is
    // empty.
    EXPECT_EQ(AboutWindow::versionLine({"4.0.2", std::nullopt}), "Version 4.0.2");
    EXPECT_EQ(AboutWindow::versionLine({std::nullopt, std::nullopt}), "");

    // The fake records what it is asked to open, so no browser starts. It is declared before the
    // window that uses it and so outlives it.
    testing::FakeDesktop desktop;
    AboutWindow own({"1.0", std::nullopt}, desktop);
    QLabel* credits = own.findChild<QLabel*>("aboutCredits");
    ASSERT_TRUE(credits);
    // The alignment is a set of flags; the mask leaves the vertical ones out of the comparison.
    EXPECT_EQ(credits->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(credits->text().contains(">Website<"));
    // Emitting the signal stands for a click on the link, without having to find where the link
    // lies in the label.
    emit credits->linkActivated(QString(kProductWebPage));
    ASSERT_EQ(desktop.calls.size(), 1u);
    EXPECT_NE(desktop.calls.front().find(kProductWebPage), std::string::npos);
}

// The main window with `menu` open over it, in one picture.
QPixmap grabWithMenu(QMainWindow& window, QMenu* menu) {
    QMenuBar* bar = window.menuBar();
    // Making the action active opens its menu as a window of its own, which a grab of the main
    // window does not contain. That is why the menu is painted in afterwards.
    bar->setActiveAction(menu->menuAction());
    QApplication::processEvents();
    QPixmap picture = window.grab();
    if (menu->isVisible()) {
        QPainter painter(&picture);
        // The menu's position is in screen coordinates and has to be turned into the window's:
        // with the window at (100, 50) and the menu at (140, 90), it is drawn at (40, 40).
        painter.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    }
    // Closes the menu and clears the bar's active entry, so that the next picture starts with no
    // menu open.
    menu->hide();
    bar->setActiveAction(nullptr);
    QApplication::processEvents();
    return picture;
}

TEST(MenuBarGrabs, EachMenuOpenAndAbout) {
    MenuFixture f;
    AppShell shell(*f.model, {});
    ListViewModel& list = f.openList(12);
    // Two of the twelve rows are checked so that the pictures show the items for checked rows in
    // use.
    list.setChecked({list.orderedIDs()[0], list.orderedIDs()[1]});
    MainWindow& window = shell.mainWindow();
    shell.reopenMainWindow();
    for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
        window.resize(size);
        QApplication::processEvents();
        const QString suffix = QString("-%1x%2.png").arg(size.width()).arg(size.height());
        for (QAction* top : window.menuBar()->actions()) {
            // "&File" becomes "file", which gives "menu-file-1240x780.png" at the first size.
            QString name = top->text().remove('&').toLower();
            const QPixmap picture = grabWithMenu(window, top->menu());
            // A pixmap counts device pixels, so this equality holds at a device pixel ratio of 1.
            EXPECT_EQ(picture.size(), size);
            EXPECT_TRUE(picture.save("menu-" + name + suffix));
        }
        shell.showAbout();
        QApplication::processEvents();
        QPixmap about = shell.aboutWindow()->grab();
        EXPECT_TRUE(about.save("about" + suffix));
        QPixmap over = window.grab();
        {
            // The block ends the painter before the picture it paints on is saved.
            QPainter painter(&over);
            painter.drawPixmap(window.mapFromGlobal(shell.aboutWindow()->pos()), about);
        }
        EXPECT_TRUE(over.save("about-over-main" + suffix));
    }
}

}  // namespace
}  // namespace kel
