// The main window's content as a user sees it: what shows with nothing
// open, a list, a scan, the updating capsule, an empty result, the
// inspector, a dark palette; grabbed at the first and the minimum window
// size into the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/values/SmartFilter.h"
#include "app/window/RowDrag.h"
#include "app/window/SidebarController.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/ListScreen.h"
#include "app/window/widgets/SidebarDelegate.h"
#include "app/window/widgets/SidebarView.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/TempTree.h"
#include "testing/qt/ColorContrast.h"
#include "testing/qt/FontSizes.h"
#include "testing/qt/WindowGrabs.h"

namespace kel {
namespace {

using namespace kel::testing;

// The window the program would make, reduced to what the content needs.
struct Window {
    // Members are destroyed in reverse order, so main and the content inside it go before the
    // desktop, the prompts and the fixture's model, all of which the content was given. Moving
    // main above them would break that.
    WindowFixture fixture;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::unique_ptr<QWidget> main;
    // Owned by main through the Qt parent link, so it is not deleted here. It stays null until
    // make() has run, which therefore comes first in each test that uses this struct.
    ContentView* content = nullptr;

    // Hands the scripted scan to the fixture, which makes the model, then builds the content on
    // that model inside a bare top-level widget. The content is built before the window is shown,
    // so the first layout already has it.
    void make(ScriptedScan scan = {}, WindowViews views = {}) {
        fixture.make(scan);
        main = std::make_unique<QWidget>();
        main->setObjectName("main");
        main->setWindowTitle("Kelvane");
        auto* fill = new QVBoxLayout(main.get());
        // Without margins the content gets the window's whole area, so the sizes passed to
        // resize() are the content's sizes too.
        fill->setContentsMargins(0, 0, 0, 0);
        content = new ContentView(*fixture.model, prompts, desktop, std::move(views), main.get());
        fill->addWidget(content);
        main->resize(1240, 780);
        main->show();
        // Showing and laying out a window finish through the event loop; this lets those events
        // run before a test reads widths or visibility.
        pumpFor(std::chrono::milliseconds(20));
    }
    AppModel& app() { return *fixture.model; }

    // Both sizes, as NAME-1240x780.png and NAME-900x560.png.
    void grab(const std::string& name) { grabAtBothSizes(*main, name); }
};

// A stand-in for the table the file table subsystem will supply: the
// list's row count, so the grabs show the layout's place.
WindowViews viewsWithStandIns() {
    WindowViews views;
    // The label is created with the given parent, which owns it from then on. The returned pointer
    // is for placing the widget, not for deleting it.
    views.table = [](const LayoutInputs& in, QWidget* parent) -> QWidget* {
        auto* label = new QLabel(parent);
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Base);
        label->setAlignment(Qt::AlignCenter);
        ListViewModel* list = in.list;
        auto show = [label, list] {
            label->setText(QString("table of %1 rows").arg(list->orderedIDs().size()));
        };
        // The label is the connection's context object, so Qt drops the connection when the label
        // is destroyed and the lambda never runs with a dangling label pointer, even if the list
        // lives longer.
        QObject::connect(list, &ListViewModel::versionChanged, label, show);
        // The signal reports later changes, so the first text has to be set by hand or the label
        // would start out blank.
        show();
        return label;
    };
    return views;
}

TEST(ContentView, NothingOpen) {
    Window w;
    w.make();
    EXPECT_EQ(w.main->windowTitle(), "Kelvane");
    WindowToolbar* bar = w.content->toolbar();
    EXPECT_TRUE(bar->scanButton()->isEnabled());
    EXPECT_EQ(bar->scanButton()->toolTip().toStdString(), ScanButton::kHelp);
    EXPECT_EQ(bar->searchField()->placeholderText(), "Search names");
    EXPECT_FALSE(bar->layoutPicker()->isVisible());
    EXPECT_FALSE(bar->titleLabel()->isVisible());
    EXPECT_EQ(w.content->listScreen(), nullptr);
    // Typing with nothing open goes nowhere.
    QTest::keyClicks(bar->searchField(), "abc");
    // The keystrokes neither open a list nor stay in the field, so no search text is left waiting
    // for the next list to pick up.
    EXPECT_FALSE(w.app().openList());
    EXPECT_EQ(bar->searchField()->text(), "");
    // The sidebar keeps its width range.
    EXPECT_EQ(w.content->sidebar()->minimumWidth(), ContentView::kSidebarMin);
    EXPECT_EQ(w.content->sidebar()->maximumWidth(), ContentView::kSidebarMax);
    EXPECT_GE(w.content->sidebar()->width(), ContentView::kSidebarMin);
    w.grab("nothing-open");
}

// The sidebar's first width shows the names of the smart filters a new
// library starts with whole: 220 px with the desktop's font, wider with a
// 12-point one (they were cut, "Not opened in 2 ye…").
TEST(ContentView, TheSidebarsFirstWidthFollowsTheFont) {
    // The application font is shared by the whole process. It is kept here and put back at the
    // end, so that later tests measure with the desktop's font.
    const QFont desktopFont = QApplication::font();
    QFont larger = desktopFont;
    larger.setPointSize(12);
    for (const QFont& font : {desktopFont, larger}) {
        SCOPED_TRACE(font.pointSizeF());
        // Set before the window is made, because the test is about the first width, which is
        // chosen while the sidebar is being built and shown.
        QApplication::setFont(font);
        Window w;
        w.make();
        auto* sidebar = qobject_cast<SidebarView*>(w.content->sidebar());
        ASSERT_NE(sidebar, nullptr);
        // The exact ideal width is expected with the desktop's font alone. The larger font may
        // widen the sidebar, but not past the maximum checked next.
        if (font == desktopFont) EXPECT_EQ(sidebar->width(), ContentView::kSidebarIdeal);
        EXPECT_LE(sidebar->width(), ContentView::kSidebarMax);
        for (SmartFilter::BuiltIn builtIn : SmartFilter::allBuiltIns) {
            const QString name = QString::fromUtf8(SmartFilter::builtInName(builtIn).data());
            SCOPED_TRACE(name.toStdString());
            const QModelIndex row =
                sidebar->sidebarModel().smartFilterIndex(SmartFilter::builtInID(builtIn));
            ASSERT_TRUE(row.isValid());
            // QRect::right() is left + width - 1, so the true edge needs the + 1: a row at x = 20
            // that is 200 wide has right() 219 and ends at 220. That edge must leave room for the
            // indentation and the whole name.
            EXPECT_GE(sidebar->visualRect(row).right() + 1,
                      SidebarView::kIndentation + SidebarDelegate::rowWidth(name, sidebar->font()));
            // The other side of the check: a row wide enough for its name but reaching past the
            // viewport would still be cut on screen.
            EXPECT_LE(sidebar->visualRect(row).right() + 1, sidebar->viewport()->width());
        }
        w.grab(font == desktopFont ? "sidebar-first-width" : "sidebar-first-width-12pt");
    }
    QApplication::setFont(desktopFont);
}

TEST(ContentView, IntroRequestOpensThePanelOnALaterTurn) {
    Window w;
    w.make();
    w.content->requestChooseFolder();
    // Nothing may have been asked yet when requestChooseFolder() returns. The panel comes from a
    // later turn of the event loop, so a caller can finish its own work, such as closing, first.
    EXPECT_TRUE(w.prompts.panels.empty());
    ASSERT_TRUE(pumpUntil([&] { return !w.prompts.panels.empty(); }));
    EXPECT_EQ(w.prompts.panels[0].message, "Choose folders or files to list.");
}

TEST(ContentView, DropsOfLocalItemsScanAndOwnRowsAreRefused) {
    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    Window w;
    w.make();
    // Plays a drag the way Qt delivers one: the enter event first, and the drop just when the
    // enter was accepted. The result is true when both were accepted, so a refusal at either step
    // reads as false.
    auto drop = [&](const QByteArray& uriList) {
        QMimeData data;
        data.setData("text/uri-list", uriList);
        QDragEnterEvent enter(QPoint(600, 300), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(w.content, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent event(QPointF(600, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.content, &event);
        return event.isAccepted();
    };
    // A web address is well-formed URI list data but names no local item, so it must be refused.
    EXPECT_FALSE(drop("https://example.com/a.png\r\n"));
    // While a row drag is marked as running, the same folder that is accepted further down is
    // refused. The mark makes the difference, not the dropped data, so endRowDrag() has to come
    // before the last drop.
    beginRowDrag({ListID(1), {RowID(1)}});
    EXPECT_FALSE(drop(QByteArray::fromStdString("file://" + tree.path("a").bytes())));
    endRowDrag();
    // Checked after both refusals and before the accepted drop, since a scan started by a refused
    // drop would otherwise be hidden by the real one.
    EXPECT_EQ(w.app().activeScan(), nullptr);
    EXPECT_TRUE(drop(QByteArray::fromStdString("file://" + tree.path("a").bytes() + "\r\n")));
    // An open list is not enough, as it can be there while its scan is still running; the roots
    // are read once the scan is over as well.
    ASSERT_TRUE(pumpUntil([&] { return w.app().openList() && !w.app().activeScan(); }));
    const std::vector<FilePath> roots = w.app().openList()->info()->roots;
    ASSERT_EQ(roots.size(), 1u);
    // A tracked folder's root is kept with its trailing slash.
    std::string root = roots[0].bytes();
    // Turns "/tmp/x/a/" into "/tmp/x/a" to match the tree's path. The size test keeps a root of
    // "/" from becoming an empty string.
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    EXPECT_EQ(root, tree.path("a").bytes());
}

TEST(ContentView, ListOpenTitleStatusPickerAndInspector) {
    Window w;
    w.make({}, viewsWithStandIns());
    ListViewModel& list = w.fixture.openList("Holiday", 3);
    pumpFor(std::chrono::milliseconds(20));
    WindowToolbar* bar = w.content->toolbar();
    EXPECT_EQ(w.main->windowTitle(), "Holiday");
    EXPECT_EQ(bar->titleLabel()->text(), "Holiday");
    EXPECT_TRUE(bar->subtitleLabel()->text().startsWith("Scanned "));
    ListScreen* screen = w.content->listScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->statusBar()->totalsLabel()->text(), "3 items, 30 bytes");
    // isVisibleTo() asks whether the label would show if the screen did, so the answer depends on
    // the status bar's own choice and not on the state of the window around it.
    EXPECT_FALSE(screen->statusBar()->progressLabel()->isVisibleTo(screen));

    // Typing goes to the list at once.
    QTest::keyClicks(bar->searchField(), "f1");
    // Read without pumping events in between, so this holds the field to passing its text on
    // directly, with no typing delay.
    EXPECT_EQ(list.searchText(), "f1");
    // Escape in the field clears the search; the screen stays.
    QTest::keyClick(bar->searchField(), Qt::Key_Escape);
    EXPECT_EQ(bar->searchField()->text(), "");
    EXPECT_EQ(list.searchText(), "");
    // The same pointer as before shows that Escape was used up by the search field and did not
    // close or rebuild the list screen.
    EXPECT_EQ(w.content->listScreen(), screen);

    // A layout click sets the layout, which the model remembers.
    IconSegmentedPicker* picker = bar->layoutPicker();
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->selectedIndex(), 0);
    EXPECT_EQ(picker->button(1)->toolTip(), "Tree: files inside their folders, with folder totals");
    QTest::mouseClick(picker->button(1), Qt::LeftButton);
    // The click has to reach two places: the open list, and the preference under LastLayout.
    EXPECT_EQ(list.layout(), ListViewModel::Layout::tree);
    EXPECT_EQ(w.app().preferences().string("LastLayout"), "tree");
    // Now the other direction: a change made on the list has to move the picker's check back
    // without a click.
    list.setLayout(ListViewModel::Layout::list);
    EXPECT_EQ(picker->selectedIndex(), 0);
    list.setSearchText("");
    // Both flags are needed: a refresh can be waiting to start while none is running. The list is
    // settled here so the grabs below don't catch it halfway.
    pumpUntil([&] { return !list.isRefreshing() && !list.refreshPending(); });

    // The inspector toggle writes the preference and shows the column.
    EXPECT_FALSE(w.content->isInspectorShown());
    // The tool tip names what the next click will do, so it changes together with the state.
    EXPECT_EQ(bar->inspectorToggle()->toolTip(), "Show the inspector");
    QTest::mouseClick(bar->inspectorToggle(), Qt::LeftButton);
    EXPECT_TRUE(w.content->isInspectorShown());
    EXPECT_TRUE(w.app().preferences().boolean("ShowInspector"));
    EXPECT_EQ(bar->inspectorToggle()->toolTip(), "Hide the inspector");
    pumpFor(std::chrono::milliseconds(20));
    // The column gets its width when the layout runs, which is why events are pumped after the
    // toggle and before this is read.
    EXPECT_GE(w.content->inspector()->width(), ContentView::kInspectorMin);
    w.grab("inspector");
    QTest::mouseClick(bar->inspectorToggle(), Qt::LeftButton);
    EXPECT_FALSE(w.content->isInspectorShown());
    EXPECT_FALSE(w.app().preferences().boolean("ShowInspector"));
    w.grab("list-open");

    // Find Duplicates selects the list's duplicates entry.
    QTest::mouseClick(bar->findDuplicatesButton(), Qt::LeftButton);
    EXPECT_EQ(w.app().sidebarSelection(), SidebarItem::duplicates(list.listID()));
    // The duplicates entry replaces the list screen, so the pointer taken earlier is not used
    // again past this point.
    EXPECT_EQ(w.content->listScreen(), nullptr);
}

TEST(ContentView, ScanningShowsProgressAndStopEndsIt) {
    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    Window w;
    // Shared between the test and the scripted scan. Nothing below touches the gate after it is
    // handed over; the scan is ended through the Stop button.
    auto gate = std::make_shared<Gate>();
    ScriptedScan scan;
    scan.gate = gate;
    scan.progress.examined = 12345;
    w.make(scan, viewsWithStandIns());
    // The answer has to be queued before the click, because the scan button asks for its panel
    // within the click itself, as the count right after it shows.
    w.prompts.panelAnswers.push_back(std::vector<FilePath>{tree.path("a")});
    QTest::mouseClick(w.content->toolbar()->scanButton(), Qt::LeftButton);
    ASSERT_EQ(w.prompts.panels.size(), 1u);
    // Waits for both, since the checks below need a running scan and a screen whose status bar can
    // be read.
    ASSERT_TRUE(pumpUntil([&] { return w.app().activeScan() && w.content->listScreen(); }));
    EXPECT_FALSE(w.content->toolbar()->scanButton()->isEnabled());
    EXPECT_EQ(w.content->toolbar()->subtitleLabel()->text(), "Scanning\u2026");
    StatusBarView* status = w.content->listScreen()->statusBar();
    // The full text is compared because the label may show a shortened one when space is tight.
    ASSERT_TRUE(pumpUntil([&] { return status->progressLabel()->fullText().contains("checked"); }));
    // The ".?" allows for the locale's grouping mark, so 12,345, 12.345 and 12345 all match the
    // scripted count of 12345. The number listed is left open, as it depends on how far the scan
    // got.
    EXPECT_TRUE(status->progressLabel()->fullText().contains(
        QRegularExpression(QString::fromUtf8("^Scanning\u2026 12.?345 checked, \\d+ listed$"))))
        << status->progressLabel()->fullText().toStdString();
    EXPECT_TRUE(status->stopButton()->isVisibleTo(status));
    w.grab("scanning");

    QTest::mouseClick(status->stopButton(), Qt::LeftButton);
    // Stopping finishes through the event loop, so the test waits for the model to drop the scan
    // before it looks at the store.
    ASSERT_TRUE(pumpUntil([&] { return w.app().activeScan() == nullptr; }));
    // No stored record may keep the scanning state, or a list would go on looking busy with no
    // scan behind it.
    for (const KelvaneInfo& info : w.app().store()->lists().all())
        EXPECT_NE(info.state, KelvaneInfo::State::scanning);
    EXPECT_TRUE(w.content->toolbar()->scanButton()->isEnabled());
}

TEST(ContentView, UnreadableFoldersButtonOpensTheSheet) {
    Window w;
    w.make({}, viewsWithStandIns());
    ListViewModel& list = w.fixture.openList("Holiday", 3);
    // One folder, so that the singular wording of the button is what gets checked.
    list.setUnreadableFolders({"/data/Holiday/locked"});
    StatusBarView* status = w.content->listScreen()->statusBar();
    ASSERT_TRUE(status->unreadableButton()->isVisibleTo(status));
    EXPECT_EQ(status->unreadableButton()->text(), "1 folder couldn't be read");
    QTest::mouseClick(status->unreadableButton(), Qt::LeftButton);
    // The model keeps the ID of the list whose sheet is open, which ties the sheet to that list
    // and not just to the window.
    EXPECT_EQ(w.app().unreadableSheet(), list.listID());
    w.grab("unreadable");
}

TEST(ContentView, CapsuleWhileARefreshTakesLong) {
    Window w;
    w.make({}, viewsWithStandIns());
    ListViewModel& list = w.fixture.openList("Holiday", 3);
    ListLayoutView* layout = w.content->listScreen()->layoutView();
    list.setLayoutIsLoading(true);
    pumpFor(std::chrono::milliseconds(100));
    // The capsule is held back at first, so that a short refresh does not make it flash. After 100
    // ms of loading it must still be hidden.
    EXPECT_FALSE(layout->indicatorView()->capsule()->isVisible());
    // No further call is made: time passing while the list is still loading is what brings the
    // capsule up.
    ASSERT_TRUE(pumpUntil([&] { return layout->indicatorView()->capsule()->isVisible(); }));
    EXPECT_DOUBLE_EQ(layout->indicatorView()->contentOpacity(), 0.55);
    EXPECT_EQ(layout->indicatorView()->capsule()->text(), "Finding folders with matches\u2026");
    w.grab("capsule");
    list.setLayoutIsLoading(false);
    // Hiding has no such delay. It is read right after the call, with no events pumped.
    EXPECT_FALSE(layout->indicatorView()->capsule()->isVisible());
    EXPECT_DOUBLE_EQ(layout->indicatorView()->contentOpacity(), 1.0);
}

TEST(ContentView, NoMatchesAndItsActions) {
    Window w;
    w.make({}, viewsWithStandIns());
    ListViewModel& list = w.fixture.openList("Holiday", 3);
    QTest::keyClicks(w.content->toolbar()->searchField(), "zzz");
    // The totals can be absent while they are being worked out, so their presence is tested before
    // the count is read.
    ASSERT_TRUE(pumpUntil([&] { return list.totals() && list.totals()->count == 0; }));
    NoMatchesView* overlay = w.content->listScreen()->layoutView()->noMatches();
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->searchInsideNamesButton()->isVisible());
    // The rows are hidden by the search text alone at this point. With no filter set there is
    // nothing to clear, so that button stays away.
    EXPECT_FALSE(overlay->clearFiltersButton()->isVisible());
    w.grab("no-matches");
    QTest::mouseClick(overlay->searchInsideNamesButton(), Qt::LeftButton);
    EXPECT_EQ(list.searchText(), "");
    // The click moves the search out of the field and into a filter, which is why the text is
    // empty while the list still has something that excludes rows.
    EXPECT_TRUE(list.extraFilter());
    EXPECT_EQ(w.content->toolbar()->searchField()->text(), "");
    ASSERT_TRUE(pumpUntil([&] { return !list.isRefreshing() && !list.refreshPending(); }));
    // The new filter matches nothing either, so the overlay stays up, now with the wording and the
    // button for filters.
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->descriptionLabel()->text(), "No files match the filters.");
    QTest::mouseClick(overlay->clearFiltersButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !list.isRefreshing() && !list.refreshPending(); }));
    EXPECT_FALSE(overlay->isVisible());
}

TEST(ContentView, DarkPalette) {
    // The palette belongs to the application, not to one window, so the old one is kept and put
    // back for the tests that follow.
    const QPalette saved = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    QApplication::setPalette(dark);
    {
        // The inner scope destroys the window while the dark palette is still set, so restoring
        // the palette does not repaint it.
        Window w;
        w.make({}, viewsWithStandIns());
        w.fixture.openList("Holiday", 3);
        w.content->setInspectorShown(true);
        w.grab("dark");
    }
    QApplication::setPalette(saved);
}

// The toolbar's "Scanned …" subtitle and the status bar's totals, in the
// desktop's and a 12-pt font, light and then dark while the window is open:
// both keep a readable contrast on the window, and the subtitle has its
// whole line inside the toolbar.
TEST(ContentView, TheSubtitleAndTheStatusTextFollowThePalette) {
    const QPalette light = QApplication::palette();
    const QFont desktopFont = QApplication::font();
    QFont larger = desktopFont;
    larger.setPointSize(12);
    // The first of each pair ends the grab's name, which gives bars-light for the desktop's font
    // and bars-light-12pt for the larger one.
    for (const auto& [fontName, font] : {std::pair{"", desktopFont}, std::pair{"-12pt", larger}}) {
        QApplication::setFont(font);
        Window w;
        w.make({}, viewsWithStandIns());
        w.fixture.openList("Holiday", 3);
        pumpFor(std::chrono::milliseconds(20));
        WindowToolbar* bar = w.content->toolbar();
        QLabel* subtitle = bar->subtitleLabel();
        QLabel* totals = w.content->listScreen()->statusBar()->totalsLabel();
        ASSERT_TRUE(subtitle->text().startsWith("Scanned "));
        ASSERT_EQ(totals->text(), "3 items, 30 bytes");
        // Both palettes are applied to the same open window, light first, so a color worked out
        // once at construction and never updated would fail in the dark round.
        for (const auto& [tone, palette] :
             {std::pair{"light", light}, std::pair{"dark", darkTestPalette()}}) {
            QApplication::setPalette(palette);
            pumpFor(std::chrono::milliseconds(20));
            const std::string where = std::string(tone) + fontName;
            const QColor window = palette.color(QPalette::Window);
            // Asks the label for the role it paints its text with, so the check follows the color
            // in use whichever role that is.
            const QColor subtitleText = subtitle->palette().color(subtitle->foregroundRole());
            const QColor totalsText = totals->palette().color(totals->foregroundRole());
            // 4.5 to 1 is the WCAG AA minimum for text of normal size.
            EXPECT_GE(testing::contrastRatio(subtitleText, window), 4.5) << where;
            EXPECT_GE(testing::contrastRatio(totalsText, window), 4.5) << where;
            // Secondary still: fainter than the title.
            EXPECT_LT(testing::contrastRatio(subtitleText, window),
                      testing::contrastRatio(palette.color(QPalette::WindowText), window))
                << where;
            for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
                w.main->resize(size);
                pumpFor(std::chrono::milliseconds(30));
                const std::string at = where + " at " + std::to_string(size.width());
                EXPECT_GE(subtitle->height(), subtitle->fontMetrics().height()) << at;
                // The label's geometry is relative to its own parent; mapTo() moves it into the
                // toolbar's coordinates so the two rectangles can be compared.
                const QRect line(subtitle->mapTo(bar, QPoint(0, 0)), subtitle->size());
                EXPECT_TRUE(bar->rect().contains(line)) << at;
                EXPECT_LE(line.bottom(), bar->contentsRect().bottom() + 1) << at;
            }
            w.grab(std::string("bars-") + tone + fontName);
        }
        // Back to light before the next font's round, whose window is to be built under the light
        // palette as this one was.
        QApplication::setPalette(light);
    }
    QApplication::setFont(desktopFont);
}

TEST(DialogPrompts, ErrorAlertIsWindowModalAndDismissClearsIt) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    QWidget main;
    main.resize(600, 400);
    main.show();
    DialogPrompts prompts(&main);
    FakeDesktop desktop;
    // The content lives on the stack and also has main as its parent. Being declared later it is
    // destroyed first and leaves main's children, so main does not delete it a second time.
    ContentView content(app, prompts, desktop, {}, &main);
    content.show();
    pumpFor(std::chrono::milliseconds(10));
    app.presentError("The scan couldn't start.", "No such file or directory");
    // The dialog is already there when presentError() returns, so no events are pumped before
    // asking for it.
    QDialog* dialog = prompts.openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->findChild<QLabel*>("message")->text(), "The scan couldn't start.");
    EXPECT_EQ(dialog->findChild<QLabel*>("informativeText")->text(), "No such file or directory");
    QTest::mouseClick(dialog->findChild<QPushButton*>("button1"), Qt::LeftButton);
    pumpFor(std::chrono::milliseconds(10));
    // Closing the alert must also clear the error in the model, not just take the dialog away.
    EXPECT_FALSE(app.presentedError());
}

// Return on a destructive question answers Cancel, wherever the focus
// starts; Space on the destructive button still confirms.
TEST(DialogPrompts, ReturnNeverConfirmsADestructiveQuestion) {
    QWidget main;
    main.resize(600, 400);
    main.show();
    // Focus and key handling depend on an active window, which showing main does not guarantee in
    // a test run.
    QApplication::setActiveWindow(&main);
    DialogPrompts prompts(&main);
    Confirmation question;
    question.message = "Delete 1 older scan of \u201CPhotos\u201D?";
    question.confirmButton = "Delete Older Scans";
    question.destructive = true;
    for (QString key : {QString("return"), QString("space")}) {
        // Left empty until the callback runs, so that no answer at all can be told from an answer
        // of false.
        std::optional<bool> answer;
        prompts.confirm(question, [&](bool confirmed) { answer = confirmed; });
        QDialog* dialog = prompts.openDialog();
        ASSERT_NE(dialog, nullptr);
        pumpFor(std::chrono::milliseconds(10));
        auto* destructive = dialog->findChild<QPushButton*>("button1");
        if (key == "return") {
            // The hardest case for the rule: Return is pressed with the focus on the very button
            // that would delete.
            destructive->setFocus();
            QTest::keyClick(destructive, Qt::Key_Return);
        } else {
            QTest::keyClick(destructive, Qt::Key_Space);
        }
        pumpFor(std::chrono::milliseconds(10));
        ASSERT_TRUE(answer.has_value()) << key.toStdString();
        // Expected to be false for Return and true for Space, though both keys go to the same
        // button.
        EXPECT_EQ(*answer, key == "space") << key.toStdString();
    }
}

// The delete question's title bar names the action, which fits where the
// question itself, with the list's name in it, was cut ("Delete “To… —
// Kelvane"); the question stays whole in the dialog, with the standard and a
// 12-point font.
TEST(DialogPrompts, TheDeleteQuestionsTitleFitsItsTitleBar) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    fixture.openList("Tour Photos and the Summer Trip");
    for (double points : testing::fontSizesToCheck()) {
        // Declared before the widgets of this round, so they are made and laid out with the size
        // being checked.
        testing::ApplicationFontSize fontSize(points);
        QWidget main;
        main.resize(900, 560);
        main.show();
        DialogPrompts prompts(&main);
        SidebarController sidebar(app, prompts, {});
        sidebar.askToDelete(*app.listInfo(app.openList()->listID()));
        QDialog* dialog = prompts.openDialog();
        ASSERT_NE(dialog, nullptr);
        pumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(dialog->windowTitle(), "Delete List");
        auto* message = dialog->findChild<QLabel*>("message");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), "Delete \u201CTour Photos and the Summer Trip\u201D?");
        // The message may wrap. heightForWidth() gives the height its lines need at the width it
        // got, so a smaller height would mean a line is cut off.
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        // A title bar's buttons take about three of its heights; the title
        // and the program's name take the rest.
        const QFontMetrics metrics(QApplication::font());
        // Takes a title bar as two text lines high and its buttons as three such heights: with a
        // 17 px line that is 3 * 2 * 17 = 102 px.
        const int buttons = 3 * 2 * metrics.height();
        EXPECT_LE(metrics.horizontalAdvance(dialog->windowTitle() + " \u2014 Kelvane") + buttons,
                  dialog->width())
            << points;
        // Saving an image does not create its folder. mkpath() makes it with its parents and also
        // succeeds when it exists.
        QDir().mkpath(KEL_GRAB_DIR);
        EXPECT_TRUE(dialog->grab().save(
            QString("%1/delete-question-%2pt.png").arg(KEL_GRAB_DIR).arg(points)));
        // The dialog is closed and its events are run before main and the prompts of this round go
        // out of scope.
        dialog->close();
        pumpFor(std::chrono::milliseconds(20));
    }
}

TEST(DialogPrompts, OpenPanelTakesATypedPathAsItsBytes) {
    TempTree tree;
    // A name with the single byte 0xE9, which is not valid UTF-8, so it cannot be turned into text
    // and back without loss.
    tree.dir("caf\xe9");
    tree.file("caf\xe9/one.txt", "1");
    QWidget main;
    main.show();
    DialogPrompts prompts(&main);
    OpenPanel panel;
    panel.prompt = "Scan";
    panel.message = "Choose folders or files to list.";
    // OpenPanelAnswer is itself optional, so there are two levels: the outer one says that the
    // callback ran, the inner one that items were chosen and not cancelled.
    std::optional<OpenPanelAnswer> answer;
    prompts.chooseItems(panel, [&](OpenPanelAnswer a) { answer = std::move(a); });
    auto* dialog = qobject_cast<ScanFileDialog*>(prompts.openDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The checks below look up the line edit and the button box inside the dialog, which exist in
    // Qt's own file dialog but not in a platform's native one.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Scan");
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // The bytes EF BF BD are U+FFFD, the replacement character that stands where 0xE9 could not be
    // decoded. The typed text is thus the folder's name as it would be displayed, not its real
    // bytes.
    name->setText(QString::fromStdString(tree.root().bytes()) +
                  QString::fromUtf8("/caf\xef\xbf\xbd"));
    // QFileDialog finds no such text name and keeps Scan off; Return answers.
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    EXPECT_FALSE(buttons->button(QDialogButtonBox::Open)->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    pumpFor(std::chrono::milliseconds(10));
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    ASSERT_EQ((*answer)->size(), 1u);
    // The answer carries the real byte 0xE9, so the displayed name was matched back to the item on
    // disk.
    EXPECT_EQ((*answer)->front(), tree.path("caf\xe9"));
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

using namespace kel::testing;

TEST(DialogPrompts, APanelOverAnOpenSheetIsApplicationModal) {
    QWidget main;
    main.show();
    DialogPrompts prompts(&main);
    Alert alert;
    alert.message = "Export";
    alert.buttons = {"OK"};
    prompts.ask(alert, [](AlertAnswer) {});
    QDialog* sheet = prompts.openDialog();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    pumpFor(std::chrono::milliseconds(10));
    std::optional<OpenPanelAnswer> answer;
    prompts.chooseItems(OpenPanel{}, [&](OpenPanelAnswer a) { answer = std::move(a); });
    QDialog* panel = prompts.openDialog();
    // openDialog() now gives the newer dialog, so the sheet has to be reached through the pointer
    // taken earlier.
    ASSERT_NE(panel, sheet);
    // With a window-modal sheet already up, the panel blocks the whole application and has no
    // parent, in contrast to the panel that opens over a plain window.
    EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(panel->parentWidget(), nullptr);
    panel->reject();
    pumpFor(std::chrono::milliseconds(10));
    ASSERT_TRUE(answer.has_value());
    // Rejecting the panel still calls back, with an empty answer: the outer optional is set and
    // the inner one is not.
    EXPECT_FALSE(answer->has_value());
    sheet->close();
}

TEST(ScanButton, ProfileMenuScansWithThePresetAndEditsProfiles) {
    WindowFixture fixture;
    AppModel& app = fixture.make();
    FakePrompts prompts;
    int settingsOpened = 0;
    ScanButton button(app, prompts, [&] { ++settingsOpened; });
    QList<QAction*> actions = button.profileMenu()->actions();
    ASSERT_GE(actions.size(), 4);
    // The first entry cannot be chosen, so the profiles have to be looked for further down.
    EXPECT_FALSE(actions[0]->isEnabled());
    QAction* photos = nullptr;
    // Matched by the start of the text, so anything that follows the profile's name in the menu
    // does not matter.
    for (QAction* action : actions)
        if (action->text().startsWith("Photos")) photos = action;
    ASSERT_NE(photos, nullptr);
    photos->trigger();
    ASSERT_EQ(prompts.panels.size(), 1u);
    // The panel's message names the profile, which shows that the chosen preset went along with
    // the request.
    EXPECT_NE(prompts.panels[0].message.find("\u201cPhotos\u201d profile"), std::string::npos);
    actions.last()->trigger();
    EXPECT_EQ(actions.last()->text(), "Edit Profiles\u2026");
    EXPECT_EQ(settingsOpened, 1);
    // The callback takes no argument, so the tab to show is passed through this preference.
    EXPECT_EQ(app.preferences().string("SettingsTab"), "profiles");
}

}  // namespace
}  // namespace kel
