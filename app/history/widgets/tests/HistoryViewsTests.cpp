// The history views in the main window as a user meets them: a folder
// scanned three times (a file added and one removed before the third), its
// snapshot title and menu, the older-scan bar and Show Latest, the
// change-notice bar with View Changes and its dismiss button, and the scan
// coverage popover with and without lines and its Scan Settings…; grabbed
// at the first and the minimum window size, light and dark, into the build
// folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <unicode/locid.h>

#include <filesystem>
#include <fstream>

#include "app/export/ExportController.h"
#include "app/history/CoverageTexts.h"
#include "app/history/widgets/HistoryBar.h"
#include "app/history/widgets/HistoryViews.h"
#include "app/history/widgets/ScanCoverageButton.h"
#include "app/history/widgets/SnapshotTitle.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/ListScreen.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/TempTree.h"
#include "usecases/ScanCoverage.h"

namespace kel {
namespace {

using namespace kel::testing;

// The stream is a temporary, so the file is flushed and closed by the end of the statement and a
// scan started next reads the full content. An ofstream creates files but no folders, so the
// parent folder has to exist first; an existing file is overwritten.
void writeFile(const FilePath& path, const std::string& text) {
    std::ofstream(path.bytes()) << text;
}

// The main window's content with the history views and a table stand-in,
// over a model whose scans read the disk: "Photos" scanned three times.
struct HistoryWindow {
    // Declared before the fixture, so it is destroyed after it: members go in reverse order, and
    // the folder tree outlives the model that scans it.
    TempTree tree;
    WindowFixture fixture;
    FakePrompts prompts;
    FakeDesktop desktop;
    // Owns the whole widget tree. Null until show() is called.
    std::unique_ptr<QWidget> main;
    // Not owned here: its parent is `main`, which deletes it. select() reads it, so show() has to
    // come before any select().
    ContentView* content = nullptr;
    int settingsOpened = 0;
    // After the constructor, index 0 and 1 hold the same two files and index 2 is the scan after
    // the change. A test that calls scan() again appends here, so back() may then belong to
    // another folder.
    std::vector<ListID> scans;  // oldest first
    // Read by the member initialiser, which runs before the constructor body replaces the default.
    icu::Locale savedLocale = icu::Locale::getDefault();

    HistoryWindow() {
        // ICU functions return without doing anything when handed a failure code, so the status
        // has to start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        // The tests compare English texts and dates such as "Today at", which must not depend on
        // the machine's locale.
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        // The changes screen's export menu acts on the export controller.
        fixture.fakes.makeExports = &ExportController::forModel;
        fixture.makeWithScanner();
        tree.dir("Photos");
        writeFile(tree.path("Photos/a.jpg"), "a");
        writeFile(tree.path("Photos/gone.jpg"), "g");
        // The first two scans see the same files, a.jpg and gone.jpg, so the middle scan lists 2
        // items and differs from the oldest only in when it ran.
        scan(tree.path("Photos"));
        scan(tree.path("Photos"));
        // One file comes and one goes before the last scan: it still lists 2 items (a.jpg,
        // new.jpg), yet differs from the middle one by 2 changes.
        writeFile(tree.path("Photos/new.jpg"), "n");
        std::filesystem::remove(tree.path("Photos/gone.jpg").bytes());
        scan(tree.path("Photos"));
        // The notice is waited for separately because the end of a scan does not by itself mean
        // that its notice is there. It is keyed by the newer list of the pair.
        EXPECT_TRUE(pumpUntil([&] { return app().changeNotices().count(scans.back()); }));
    }
    ~HistoryWindow() {
        // The widgets go first, while the model, the prompts and the desktop they were given still
        // exist and before the locale changes back.
        main.reset();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale, status);
    }
    AppModel& app() { return *fixture.model; }
    void scan(const FilePath& folder, std::optional<ScanProfile> profile = std::nullopt) {
        app().startScan({folder}, profile);
        // The ID is taken right after the start, while the scan is the active one; once the wait
        // below ends there is no active scan to ask.
        const ListID list = scanningList(app());
        EXPECT_TRUE(pumpUntil([&] { return !app().activeScan(); }));
        scans.push_back(list);
    }
    // Follows the most recent scan, so it names "Photos" only until a test scans something else.
    // Needs at least one scan.
    TrackedFolderID folder() { return *app().listInfo(scans.back())->trackedFolderID; }

    void show() {
        WindowViews views;
        views.table = [](const LayoutInputs&, QWidget* parent) -> QWidget* {
            auto* label = new QLabel("table", parent);
            label->setAutoFillBackground(true);
            label->setBackgroundRole(QPalette::Base);
            label->setAlignment(Qt::AlignCenter);
            return label;
        };
        // Captures `this`, so the window object has to stay where it was built for as long as the
        // content lives.
        views.openSettings = [this] { ++settingsOpened; };
        installHistoryViews(views, app());
        main = std::make_unique<QWidget>();
        auto* fill = new QVBoxLayout(main.get());
        fill->setContentsMargins(0, 0, 0, 0);
        content = new ContentView(app(), prompts, desktop, std::move(views), main.get());
        fill->addWidget(content);
        main->resize(1240, 780);
        main->move(0, 0);
        main->show();
        pumpFor(std::chrono::milliseconds(20));
    }
    // Selects the item and waits for its list's totals.
    void select(SidebarItem item) {
        app().setSidebarSelection(item);
        // Opening a list takes several turns of the event loop. The list, its totals, the end of
        // its refresh and the list screen are each waited for, since the tests look for widgets
        // straight afterwards.
        EXPECT_TRUE(pumpUntil([&] {
            ListViewModel* list = app().openList();
            return list && list->totals() && !list->isRefreshing() && content->listScreen();
        }));
        pumpFor(std::chrono::milliseconds(20));
    }
    template <typename W>
    W* find() {
        // Gives the first descendant of the type, or null, so the tests use it to prove absence as
        // well as presence. Selections and resizes may rebuild widgets, so look them up again
        // afterwards instead of keeping a pointer.
        return main->findChild<W*>();
    }
    // The window at both sizes, with `popup` (a menu or popover) drawn where
    // it shows, placed again by `place` after each resize.
    void grab(const std::string& name, const std::function<QWidget*()>& place = {}) {
        QDir().mkpath(KEL_GRAB_DIR);
        for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            main->resize(size);
            pumpFor(std::chrono::milliseconds(30));
            QPixmap picture = main->grab();
            // `place` runs after the resize, so the popup is positioned for the new size. Without
            // a `place`, or when it returns null, the plain window picture is saved.
            if (QWidget* popup = place ? place() : nullptr) {
                pumpFor(std::chrono::milliseconds(30));
                QPainter painter(&picture);
                // A popup is a window of its own and is missing from main->grab(), so it is
                // painted on top. Its pos() is in screen coordinates: with the content's corner at
                // (100, 50) and the popup at (340, 90), it is drawn at (240, 40). The painter ends
                // with this block, before the picture is saved.
                painter.drawPixmap(main->mapFromGlobal(popup->pos()), popup->grab());
            }
            // For "older-scan-bar" this gives history-older-scan-bar-1240x780.png and
            // history-older-scan-bar-900x560.png.
            const QString file = QString("%1/history-%2-%3x%4.png")
                                     .arg(KEL_GRAB_DIR)
                                     .arg(QString::fromStdString(name))
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(picture.save(file)) << file.toStdString();
        }
        // Back to the size show() set, so later steps do not depend on whether a grab came before
        // them.
        main->resize(1240, 780);
        pumpFor(std::chrono::milliseconds(10));
    }
};

// Opens the title's menu as a click does, without the nested loop of exec().
QMenu* openSnapshotMenu(SnapshotTitle* title) {
    // Refilled before it is shown, so the entries match the current lists. Take actions from the
    // returned menu after each call, not from an earlier one.
    title->refillMenu();
    // The point (0, height) is the button's bottom left corner, so the menu drops down from it.
    title->menu()->popup(
        title->menuButton()->mapToGlobal(QPoint(0, title->menuButton()->height())));
    return title->menu();
}

// Separators become "-", so that one list of strings shows both the order and the grouping.
std::vector<std::string> actionTitles(QMenu* menu) {
    std::vector<std::string> titles;
    for (QAction* action : menu->actions())
        titles.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return titles;
}

TEST(SnapshotTitle, NamesTheScanAndStepsToAnother) {
    HistoryWindow w;
    w.show();
    w.select(SidebarItem::folder(w.folder()));
    SnapshotTitle* title = w.find<SnapshotTitle>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->titleLabel()->text(), "Photos");
    const QString subtitle = title->menuButton()->text();
    EXPECT_TRUE(subtitle.startsWith("Scanned ")) << subtitle.toStdString();
    EXPECT_EQ(title->menuButton()->accessibleName(), subtitle + ", 3 scans");
    EXPECT_EQ(title->menuButton()->toolTip(), "Show another scan of this folder");

    QMenu* menu = openSnapshotMenu(title);
    const std::vector<std::string> titles = actionTitles(menu);
    // The scans come first, newest at index 0, then a separator at 3 and the commands from 4 on.
    // This is an ASSERT because the checks below index into the list.
    ASSERT_EQ(titles.size(), 8u);
    EXPECT_TRUE(QString::fromStdString(titles[0]).endsWith(", 2 items (latest)")) << titles[0];
    EXPECT_EQ(titles[3], "-");
    EXPECT_EQ(titles[4], "Scan Again With");
    EXPECT_EQ(titles[6], "Compare With Previous Scan");
    EXPECT_EQ(titles[7], "Compare Two Scans\u2026");
    // The check mark follows the list on screen, which is the newest one when the folder itself is
    // selected.
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    EXPECT_TRUE(menu->actions()[6]->isEnabled());
    w.grab("snapshot-menu", [&] { return openSnapshotMenu(w.find<SnapshotTitle>()); });
    // The grab resized the window and refilled the menu, so both are fetched anew before an action
    // is triggered.
    menu = openSnapshotMenu(w.find<SnapshotTitle>());

    // The middle scan opens read-only, its folder expanded.
    menu->actions()[1]->trigger();
    // trigger() runs the action without a click on the menu, so the popup has to be closed by
    // hand.
    menu->close();
    ASSERT_TRUE(pumpUntil([&] { return w.find<OlderScanBar>() != nullptr; }));
    EXPECT_EQ(w.app().sidebarSelection(), SidebarItem::list(w.scans[1]));
    EXPECT_TRUE(w.app().expandedFolders().count(w.folder()));
    EXPECT_TRUE(w.app().openList()->isReadOnly());
}

TEST(OlderScanBar, SaysWhenAndShowsTheLatest) {
    HistoryWindow w;
    w.show();
    // Selected as a list, not as the folder: the folder item would open the newest scan, which has
    // no such bar.
    w.select(SidebarItem::list(w.scans[1]));
    OlderScanBar* bar = w.find<OlderScanBar>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(w.find<ChangeNoticeBar>(), nullptr);
    const QString subtitle = bar->subtitle()->fullText();
    EXPECT_TRUE(subtitle.startsWith("From Today at ")) << subtitle.toStdString();
    EXPECT_TRUE(subtitle.endsWith(", shown as it was.")) << subtitle.toStdString();
    EXPECT_FALSE(bar->subtitle()->toolTip().isEmpty());
    w.grab("older-scan-bar");

    QTest::mouseClick(bar->showLatestButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return w.find<OlderScanBar>() == nullptr; }));
    EXPECT_EQ(w.app().sidebarSelection(), SidebarItem::folder(w.folder()));
    // Selecting the folder has led back to its newest list.
    EXPECT_EQ(w.app().openList()->listID(), w.scans[2]);
}

TEST(ChangeNoticeBar, ViewChangesThenDismiss) {
    HistoryWindow w;
    w.show();
    w.select(SidebarItem::folder(w.folder()));
    ChangeNoticeBar* bar = w.find<ChangeNoticeBar>();
    ASSERT_NE(bar, nullptr);
    const QString text = bar->text()->fullText();
    // The two changes are new.jpg added and gone.jpg removed, counted from the middle scan, not
    // from the oldest.
    EXPECT_TRUE(text.startsWith("2 changes since Today at ")) << text.toStdString();
    EXPECT_EQ(bar->dismissButton()->toolTip(), "Dismiss");
    EXPECT_EQ(bar->dismissButton()->accessibleName(), "Dismiss");
    w.grab("change-notice-bar");

    QTest::mouseClick(bar->viewChangesButton(), Qt::LeftButton);
    // Checked without pumping events: the click sets the comparison directly. Its base is the
    // older scan and its target the newer.
    ASSERT_NE(w.app().comparison(), nullptr);
    EXPECT_EQ(w.app().comparison()->base().id, w.scans[1]);
    EXPECT_EQ(w.app().comparison()->target().id, w.scans[2]);
    EXPECT_TRUE(w.app().changeNotices().count(w.scans[2])) << "the notice stays";
    w.app().setComparison(nullptr);
    pumpFor(std::chrono::milliseconds(20));

    // Looked up again, since the comparison took the list's place in between and the earlier
    // pointer may no longer be valid.
    bar = w.find<ChangeNoticeBar>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar->dismissButton(), Qt::LeftButton);
    // The model drops the notice during the click, while the bar leaves the window only after
    // further events, hence the wait that follows.
    EXPECT_TRUE(w.app().changeNotices().empty());
    ASSERT_TRUE(pumpUntil([&] { return w.find<ChangeNoticeBar>() == nullptr; }));
}

std::vector<std::string> labelTexts(QWidget* popover) {
    std::vector<std::string> texts;
    // Searches nested children too, and skips labels without text.
    for (QLabel* label : popover->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
    return texts;
}

// Matches a whole label, not a part of one.
bool holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(ScanCoverageButton, PopoverLinesAndScanSettings) {
    HistoryWindow w;
    w.show();
    w.select(SidebarItem::list(w.scans[1]));
    auto* button = w.find<ScanCoverageButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "What this scan includes");
    EXPECT_FALSE(button->inputs().folder) << "an older scan";
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->isShown());
    // The status bar's refreshes keep the button, and so the popover.
    emit w.app().listsChanged();
    pumpFor(std::chrono::milliseconds(20));
    // Compares the pointers, because a replaced button would take its open popover with it even if
    // it looked the same.
    ASSERT_EQ(w.find<ScanCoverageButton>(), button);
    ASSERT_TRUE(button->isShown());
    ScanCoveragePopover* popover = button->popover();
    EXPECT_EQ(popover->width(), 360);
    std::vector<std::string> texts = labelTexts(popover);
    EXPECT_TRUE(holds(texts, "What this scan includes"));
    // The middle scan's a.jpg and gone.jpg.
    EXPECT_TRUE(holds(texts, "It listed 2 items."));
    EXPECT_TRUE(
        holds(texts, "Hidden files (names starting with a dot, system files) are left out."));
    EXPECT_TRUE(holds(texts, CoverageTexts::note(false)));
    EXPECT_EQ(popover->scanAgainWithButton(), nullptr);
    w.grab("coverage-older", [&]() -> QWidget* {
        auto* b = w.find<ScanCoverageButton>();
        b->setShown(false);  // placed again for this size
        b->setShown(true);
        return b->popover();
    });
    // The grab hid and showed the popover for each size, so the pointer from before it is not
    // reused.
    popover = w.find<ScanCoverageButton>()->popover();
    ASSERT_NE(popover, nullptr);

    // "Scan Settings…" closes the popover, then opens the profiles.
    w.app().preferences().set("SettingsTab", PreferenceValue("general"));
    QTest::mouseClick(popover->scanSettingsButton(), Qt::LeftButton);
    EXPECT_FALSE(w.find<ScanCoverageButton>()->isShown());
    EXPECT_EQ(w.settingsOpened, 1);
    // The tab was set to "general" before the click, so this value can only have come from the
    // button.
    EXPECT_EQ(w.app().preferences().string("SettingsTab"), "profiles");

    // The newest scan offers Scan Again With, and the note says "again".
    w.select(SidebarItem::folder(w.folder()));
    button = w.find<ScanCoverageButton>();
    ASSERT_TRUE(button && button->inputs().folder);
    button->setShown(true);
    ASSERT_NE(button->popover()->scanAgainWithButton(), nullptr);
    EXPECT_EQ(button->popover()->scanAgainWithButton()->text(), "Scan Again With");
    EXPECT_TRUE(holds(labelTexts(button->popover()), CoverageTexts::note(true)));
    button->setShown(false);
}

TEST(ScanCoverageButton, AProfileThatLeavesNothingOut) {
    HistoryWindow w;
    w.tree.dir("Everything");
    // The folder's one file is hidden, so it counts only under a profile that includes hidden
    // files.
    writeFile(w.tree.path("Everything/.hidden"), "h");
    ScanProfile everything;
    everything.name = "Full audit";
    // With all three switched on, the popover replaces its lines about what is left out with a
    // single sentence.
    everything.includeFolders = everything.includeHidden = everything.scanPackages = true;
    // Adds a fourth list after the three of "Photos", so scans.back() is now this one.
    w.scan(w.tree.path("Everything"), everything);
    w.show();
    w.select(SidebarItem::list(w.scans.back()));
    auto* button = w.find<ScanCoverageButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Scanned with Full audit");
    EXPECT_EQ(button->accessibleName(), "Scanned with Full audit. What this scan includes");
    button->setShown(true);
    const std::vector<std::string> texts = labelTexts(button->popover());
    EXPECT_TRUE(holds(texts, "It used the Full audit profile."));
    EXPECT_TRUE(holds(texts, "Every file and folder, with nothing left out."));
    // This is the note the newest scan showed in the test above; here there is nothing left out
    // for it to speak of.
    EXPECT_FALSE(holds(texts, CoverageTexts::note(true)));
    button->setShown(false);
    w.grab("coverage-everything", [&]() -> QWidget* {
        auto* b = w.find<ScanCoverageButton>();
        b->setShown(false);  // placed again for this size
        b->setShown(true);
        return b->popover();
    });
}

TEST(HistoryViews, DarkPalette) {
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(darkTestPalette());
    {
        // Lives in its own block, so the widgets are gone before the palette is put back.
        HistoryWindow w;
        w.show();
        w.select(SidebarItem::folder(w.folder()));
        w.grab("dark-snapshot-menu", [&] { return openSnapshotMenu(w.find<SnapshotTitle>()); });
        // Closed before the next grabs, which are meant to show the window without it.
        w.find<SnapshotTitle>()->menu()->close();
        w.grab("dark-change-notice-bar");
        w.select(SidebarItem::list(w.scans[1]));
        // One picture covers both the older-scan bar and the open coverage popover.
        w.grab("dark-older-scan-bar", [&]() -> QWidget* {
            auto* b = w.find<ScanCoverageButton>();
            b->setShown(true);
            return b->popover();
        });
    }
    // The palette belongs to the application, so it would otherwise carry over into later tests of
    // the same process.
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace kel
