// The welcome screen as a user meets it with nothing open: the drop zone
// and what it takes, the template cards, the recent folders, everything
// disabled while a scan runs, a dark palette; grabbed at the first and the
// minimum window size into the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include "app/window/RowDrag.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/WelcomeView.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "app/window/widgets/tests/support/DropEvents.h"
#include "testing/TempTree.h"
#include "testing/qt/FontSizes.h"
#include "testing/qt/WindowGrabs.h"

namespace kel {
namespace {

using namespace kel::testing;

struct WelcomeWindow {
    TempTree tree;
    WindowFixture fixture;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::shared_ptr<Gate> gate;
    std::unique_ptr<QWidget> main;
    ContentView* content = nullptr;

    void make(bool holdScans = false) {
        ScriptedScan scan;
        if (holdScans) {
            gate = std::make_shared<Gate>();
            scan.gate = gate;
        }
        fixture.make(scan);
        main = std::make_unique<QWidget>();
        main->setWindowTitle("Kelvane");
        auto* fill = new QVBoxLayout(main.get());
        fill->setContentsMargins(0, 0, 0, 0);
        content = new ContentView(*fixture.model, prompts, desktop, {}, main.get());
        fill->addWidget(content);
        main->resize(1240, 780);
        main->show();
        pumpFor(std::chrono::milliseconds(20));
    }
    AppModel& app() { return *fixture.model; }
    WelcomeView* welcome() { return qobject_cast<WelcomeView*>(content->detailScreenWidget()); }

    // Shows the recent folders as they are now, once they arrived.
    bool refreshRecent() {
        bool shown = false;
        auto c =
            QObject::connect(welcome(), &WelcomeView::recentFoldersShown, [&] { shown = true; });
        welcome()->refreshRecentFolders();
        const bool ok = pumpUntil([&] { return shown; });
        QObject::disconnect(c);
        return ok;
    }

    void grab(const std::string& name) { grabAtBothSizes(*main, "welcome-" + name); }
};

TEST(WelcomeView, NothingOpenShowsItWithoutRecentFolders) {
    WelcomeWindow w;
    w.make();
    WelcomeView* welcome = w.welcome();
    ASSERT_TRUE(welcome);
    ASSERT_TRUE(w.refreshRecent());
    EXPECT_TRUE(welcome->recentRows().empty());
    EXPECT_TRUE(welcome->recentBlock()->isHidden());
    WelcomeDropZone* zone = welcome->dropZone();
    EXPECT_EQ(zone->accessibleName(), "Drop a folder to scan");
    EXPECT_EQ(zone->chooseButton()->text(), "Choose Folder\u2026");
    EXPECT_EQ(zone->profileButton()->text(), "Scan with a profile");
    EXPECT_EQ(zone->profileButton()->toolTip(),
              "Scan with Photos, Videos, Full audit or your own profile, for this scan only");
    // The profile menu names what a plain click does.
    QMenu* menu = zone->profileButton()->menu();
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_TRUE(menu->actions()[0]->text().startsWith("Scan with (Choose Folder\u2026 uses "));
    ASSERT_EQ(welcome->cards().size(), 4u);
    EXPECT_EQ(welcome->cards()[0]->toolTip(), "Every photo with camera, lens and location");
    EXPECT_GE(welcome->cards()[0]->height(), TemplateCard::kMinHeight);
    w.grab("empty");
    // At the smallest window the column fits the view and the cards wrap
    // into rows that don't overlap.
    w.main->resize(900, 560);
    pumpFor(std::chrono::milliseconds(30));
    EXPECT_GE(w.welcome()->cards()[0]->width(), WelcomeView::kCardMinWidth);
    EXPECT_LE(welcome->widget()->width(), welcome->viewport()->width());
    for (TemplateCard* card : welcome->cards()) {
        EXPECT_LE(card->mapTo(welcome->viewport(), QPoint(card->width(), 0)).x(),
                  welcome->viewport()->width())
            << card->objectName().toStdString();
        EXPECT_GE(card->height(), card->heightForWidth(card->width()))
            << card->objectName().toStdString();
        for (TemplateCard* other : welcome->cards())
            if (other != card) EXPECT_FALSE(card->geometry().intersects(other->geometry()));
    }

    // "Choose Folder…" opens the scan panel; a chosen folder opens its list
    // and the welcome screen goes.
    w.prompts.panelAnswers.push_back(std::vector<FilePath>{w.tree.dir("chosen")});
    zone->chooseButton()->click();
    ASSERT_EQ(w.prompts.panels.size(), 1u);
    EXPECT_EQ(w.prompts.panels[0].message, "Choose folders or files to list.");
    ASSERT_TRUE(pumpUntil([&] { return w.app().openList() && !w.app().activeScan(); }));
    EXPECT_EQ(w.welcome(), nullptr);
}

// The cards' titles stay whole with a 12-point font ("Photo inventor",
// "What's using sp" were cut at the cards' edges): on two lines where a card
// is narrower than its title, at the first and the smallest window size.
TEST(WelcomeView, TheCardsTitlesStayWholeWithALargerFont) {
    for (double points : testing::fontSizesToCheck()) {
        SCOPED_TRACE(points);
        testing::ApplicationFontSize fontSize(points);
        WelcomeWindow w;
        w.make();
        ASSERT_TRUE(w.welcome());
        for (QSize size : kGrabSizes) {
            SCOPED_TRACE(size.width());
            w.main->resize(size);
            pumpFor(std::chrono::milliseconds(30));
            for (TemplateCard* card : w.welcome()->cards()) {
                auto* title = card->findChild<QLabel*>("title");
                ASSERT_NE(title, nullptr);
                SCOPED_TRACE(title->text().toStdString());
                const QRect drawn = title->fontMetrics().boundingRect(
                    QRect(0, 0, title->width(), 10000), Qt::TextWordWrap, title->text());
                EXPECT_LE(drawn.width(), title->width());
                EXPECT_LE(drawn.height(), title->height());
                EXPECT_LE(title->mapTo(card, QPoint(title->width(), 0)).x(), card->width());
            }
        }
        w.grab(points == 12.0 ? "cards-12pt" : "cards");
    }
}

TEST(WelcomeView, TheDropZoneTakesLocalItemsOnly) {
    WelcomeWindow w;
    w.make();
    WelcomeDropZone* zone = w.welcome()->dropZone();
    const FilePath folder = w.tree.dir("dropped");

    // Web links alone: refused, never highlighted.
    EXPECT_EQ(dragAndDrop(zone, uriList({"https://example.com/a.png"})),
              std::make_pair(false, false));
    EXPECT_FALSE(zone->isTargeted());
    // The open list's own rows: neither highlighted nor scanned.
    beginRowDrag({ListID(1), {RowID(1)}});
    EXPECT_FALSE(dragAndDrop(zone, uriList({"file://" + folder.bytes()})).second);
    EXPECT_FALSE(zone->isTargeted());
    endRowDrag();
    EXPECT_EQ(w.app().activeScan(), nullptr);

    // A local folder highlights the zone while over it.
    EXPECT_TRUE(dragAndDrop(zone, uriList({"file://" + folder.bytes()}), false).first);
    EXPECT_TRUE(zone->isTargeted());
    w.grab("targeted");
    QDragLeaveEvent leave;
    QApplication::sendEvent(zone, &leave);
    EXPECT_FALSE(zone->isTargeted());

    // A mix: only the file URLs are scanned (the new list then replaces the
    // welcome screen).
    EXPECT_TRUE(
        dragAndDrop(zone, uriList({"https://example.com/x", "file://" + folder.bytes()})).second);
    ASSERT_TRUE(pumpUntil([&] { return w.app().openList() && !w.app().activeScan(); }));
    EXPECT_EQ(w.welcome(), nullptr);
    const std::vector<FilePath> roots = w.app().openList()->info()->roots;
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(FolderAccess::normalizedPath(roots[0]), FolderAccess::normalizedPath(folder));
}

TEST(WelcomeView, RecentFoldersAndAScanFromOne) {
    WelcomeWindow w;
    w.make();
    std::vector<FilePath> folders;
    for (int i = 0; i < 7; ++i) folders.push_back(w.tree.dir("Folder " + std::to_string(i)));
    w.app().folderAccess().remember(folders);
    ASSERT_TRUE(w.refreshRecent());
    const std::vector<RecentFolderRow*> rows = w.welcome()->recentRows();
    ASSERT_EQ(rows.size(), 6u);  // at most six
    EXPECT_FALSE(w.welcome()->recentBlock()->isHidden());
    const FilePath first = rows[0]->folder();
    EXPECT_EQ(rows[0]->toolTip().toStdString(), "Scan " + first.text());
    EXPECT_EQ(rows[0]->accessibleName().toStdString(), "Scan " + first.name());
    w.grab("recent");

    // A click scans that folder again.
    rows[0]->click();
    ASSERT_TRUE(pumpUntil([&] { return w.app().openList() && !w.app().activeScan(); }));
    EXPECT_EQ(FolderAccess::normalizedPath(w.app().openList()->info()->roots.at(0)), first);
}

TEST(WelcomeView, AScanDisablesTheControlsButTheZoneStillTakesDrops) {
    WelcomeWindow w;
    w.make(true);
    for (int i = 0; i < 3; ++i)
        w.app().folderAccess().remember({w.tree.dir("R" + std::to_string(i))});
    w.app().startScan({w.tree.dir("running")});
    ASSERT_TRUE(w.app().activeScan());
    ASSERT_NE(scanningList(w.app()), ListID(0));
    const size_t lists = w.app().store()->lists().all().size();
    w.app().setSidebarSelection(std::nullopt);
    pumpFor(std::chrono::milliseconds(20));
    ASSERT_TRUE(w.welcome());
    ASSERT_TRUE(w.refreshRecent());
    WelcomeView* welcome = w.welcome();
    EXPECT_FALSE(welcome->dropZone()->chooseButton()->isEnabled());
    EXPECT_FALSE(welcome->dropZone()->profileButton()->isEnabled());
    for (TemplateCard* card : welcome->cards()) EXPECT_FALSE(card->isEnabled());
    ASSERT_FALSE(welcome->recentRows().empty());
    for (RecentFolderRow* row : welcome->recentRows()) EXPECT_FALSE(row->isEnabled());
    w.grab("scanning");
    // Taken, but nothing starts while the scan runs.
    EXPECT_TRUE(
        dragAndDrop(welcome->dropZone(), uriList({"file://" + w.tree.dir("late").bytes()})).second);
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(w.app().store()->lists().all().size(), lists);
    w.gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !w.app().activeScan(); }));
    EXPECT_TRUE(welcome->dropZone()->chooseButton()->isEnabled());
    for (TemplateCard* card : welcome->cards()) EXPECT_TRUE(card->isEnabled());
}

TEST(WelcomeView, CardsAskForAFolderOrScanWhatIsDropped) {
    WelcomeWindow w;
    w.make(true);
    TemplateCard* photos = w.welcome()->cards()[0];
    photos->click();
    ASSERT_EQ(w.prompts.panels.size(), 1u);
    EXPECT_EQ(w.prompts.panels[0].message, "Choose a folder for photo inventory.");
    EXPECT_FALSE(w.prompts.panels[0].chooseFiles);
    // Web links only: refused.
    EXPECT_FALSE(dragAndDrop(photos, uriList({"https://example.com/a.png"})).first);
    EXPECT_EQ(w.app().activeScan(), nullptr);
    // A folder dropped on "What's using space": scanned at once, as a tree
    // by size.
    TemplateCard* space = w.welcome()->cards()[3];
    EXPECT_EQ(dragAndDrop(space, uriList({"file://" + w.tree.dir("big").bytes()})),
              std::make_pair(true, true));
    ASSERT_TRUE(pumpUntil([&] { return w.app().activeScan() != nullptr; }));
    ASSERT_NE(scanningList(w.app()), ListID(0));
    ASSERT_TRUE(w.app().openList());
    EXPECT_EQ(w.app().openList()->layout(), ListViewModel::Layout::tree);
    w.gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !w.app().activeScan(); }));
}

TEST(WelcomeView, DarkPalette) {
    WelcomeWindow w;
    w.make();
    std::vector<FilePath> folders;
    for (int i = 0; i < 3; ++i) folders.push_back(w.tree.dir("Dark " + std::to_string(i)));
    w.app().folderAccess().remember(folders);
    w.main->setPalette(darkTestPalette());
    ASSERT_TRUE(w.refreshRecent());
    w.grab("dark");
}

}  // namespace
}  // namespace kel
