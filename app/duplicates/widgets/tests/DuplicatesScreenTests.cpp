// The duplicates screen in the main window's content, as a user meets it:
// the start state, reading the stored sets back, a search with its
// progress and its Cancel, the sets with their thumbnails and focus, "No
// Duplicates", the way back (Done, Esc, Show in List), the Find buttons
// while the list scans; grabbed at the first and the minimum window size
// (also dark, and at pixel ratio 2) into the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "app/duplicates/tests/support/DuplicatesFixture.h"
#include "app/duplicates/widgets/BinConfirmSheet.h"
#include "app/duplicates/widgets/DuplicatesScreen.h"
#include "app/duplicates/widgets/KeepBinToggle.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/ElidedLabel.h"
#include "testing/qt/FontSizes.h"

namespace kel {
namespace {

using namespace kel::testing;

// The main window's content with the duplicates screen and stand-ins for
// the list's layouts.
struct Window {
    // The order of the members matters: they are destroyed from the last to the first, so `main`
    // and its widgets go before the desktop, the prompts and the models they refer to.
    DuplicatesFixture duplicates;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::unique_ptr<QWidget> main;
    // Owned by `main` through its parent, and null until `open` has run.
    ContentView* content = nullptr;

    AppModel& app() { return duplicates.app(); }

    // The folder scanned into a shown window (the work replaced when given).
    ListViewModel& show(std::optional<DuplicatesWork> work = std::nullopt) {
        // The app must be made before `open`, which hands it to the content view. The scan comes
        // last, so the window is already showing when the list arrives.
        duplicates.fixture.makeWithScanner();
        open();
        return duplicates.scan(std::move(work));
    }
    // Shows a window around the app the fixture has already made. `show` calls it for a scanned
    // folder; a test that needs another kind of list makes the app itself and then calls this
    // directly.
    void open() {
        WindowViews views;
        views.duplicates = &DuplicatesScreen::make;
        views.table = [](const LayoutInputs&, QWidget* parent) -> QWidget* {
            return new QLabel("table", parent);
        };
        views.grouped = [](const LayoutInputs&, QWidget* parent) -> QWidget* {
            return new QLabel("grouped", parent);
        };
        main = std::make_unique<QWidget>();
        main->setWindowTitle("Kelvane");
        auto* fill = new QVBoxLayout(main.get());
        fill->setContentsMargins(0, 0, 0, 0);
        content = new ContentView(app(), prompts, desktop, std::move(views), main.get());
        fill->addWidget(content);
        main->resize(1240, 780);
        main->show();
        // Shortcuts and focus work only in the active window, and the tests send Ctrl+Shift+R and
        // Esc to this one.
        QApplication::setActiveWindow(main.get());
        pumpFor(std::chrono::milliseconds(20));
    }

    DuplicatesScreen* screen() const {
        // Looked up afresh on each call, because the content makes the screen when it is entered
        // and drops it when it is left. Null therefore means that the duplicates screen isn't
        // showing, and the tests wait for that.
        return content ? content->findChild<DuplicatesScreen*>() : nullptr;
    }
    DuplicatesContent* body() const { return screen() ? screen()->content() : nullptr; }
    // Needs a shown screen, as there is no check for null. Tests assert on `screen()` or go
    // through `showSets` first.
    DuplicatesModel& model() const { return *screen()->model(); }
    void showDuplicates() {
        // Needs an open list, whose ID the sidebar item carries.
        app().setSidebarSelection(SidebarItem::duplicates(app().openList()->listID()));
        pumpFor(std::chrono::milliseconds(20));
    }

    // NAME-1240x780.png and NAME-900x560.png, or NAME-1240x780@2x.png at
    // pixel ratio 2.
    void grab(const std::string& name, bool ratio2 = false) {
        QDir().mkpath(KEL_GRAB_DIR);
        // The wide size comes first, so the second pass has to shrink the window. A widget with
        // too large a minimum width would stop it above 900 and fail the size check below.
        for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            main->resize(size);
            pumpFor(std::chrono::milliseconds(40));
            // Nothing on the screen holds the window wider than asked,
            // whichever size came before.
            EXPECT_EQ(main->size(), size) << name;
            QString file = QString("%1/%2-%3x%4")
                               .arg(KEL_GRAB_DIR)
                               .arg(QString::fromStdString(name))
                               .arg(size.width())
                               .arg(size.height());
            if (ratio2) {
                // At 1240x780 the pixmap has 2480x1560 pixels, and with a ratio of 2 it still
                // measures 1240x780 for the painter. The layout is therefore the same, drawn with
                // twice the detail.
                QPixmap picture(size * 2);
                picture.setDevicePixelRatio(2);
                // A new pixmap's pixels are undefined until it is filled.
                picture.fill(Qt::transparent);
                main->render(&picture);
                EXPECT_TRUE(picture.save(file + "@2x.png")) << file.toStdString();
            } else {
                EXPECT_TRUE(main->grab().save(file + ".png")) << file.toStdString();
            }
        }
        // Back to the size `open` gave, so a grab doesn't change the geometry for the checks after
        // it.
        main->resize(1240, 780);
        pumpFor(std::chrono::milliseconds(20));
    }
};

// A PNG of one colour, as a thumbnail provider would make it.
std::string pngBytes(QColor color, int side = 64) {
    // The same colour and side give the same bytes. That makes two files written from equal
    // arguments duplicates of each other, and it also lets the thumbnail test use the result as a
    // rendered picture.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// One window goes through the whole visit, and the later steps rely on the state the earlier ones
// left: the search's report, then the focus, then the results kept while the screen is away.
TEST(DuplicatesScreen, FromTheStartToTheSetsAndBack) {
    Window w;
    // Two copies of a picture, whose thumbnails the rows show.
    w.duplicates.tree.file("a/sky.png", pngBytes(QColor(0x35, 0x84, 0xe4), 96));
    // Both files must exist before `show`, which scans the folder. The pair adds a third set to
    // the two that the fixture's own files make, hence the three sets expected below.
    w.duplicates.tree.file("b/sky.png", pngBytes(QColor(0x35, 0x84, 0xe4), 96));
    ListViewModel& list = w.show();
    EXPECT_EQ(w.screen(), nullptr);
    // The toolbar's "Find Duplicates" leads here.
    QTest::mouseClick(w.content->toolbar()->findDuplicatesButton(), Qt::LeftButton);
    pumpFor(std::chrono::milliseconds(20));
    ASSERT_NE(w.screen(), nullptr);
    ASSERT_TRUE(settled(w.model()));
    // This pointer and the toolbar row taken from it are good only until the screen is left with
    // Esc. After coming back the test asks `w.body()` again.
    DuplicatesContent* body = w.body();
    WindowToolbar* toolbar = w.content->toolbar();
    EXPECT_EQ(toolbar->titleLabel()->text(), "Duplicates");
    EXPECT_EQ(toolbar->subtitleLabel()->text(), QString::fromStdString(list.info()->name));
    EXPECT_EQ(w.main->windowTitle(), "Duplicates");
    EXPECT_TRUE(toolbar->duplicatesDoneButton()->isVisible());
    EXPECT_EQ(toolbar->duplicatesDoneButton()->toolTip(),
              "Back to the list (Esc). Clicking a row in the sidebar also goes back.");
    EXPECT_FALSE(toolbar->findDuplicatesButton()->isVisible());

    EXPECT_EQ(body->body(), DuplicatesContent::Body::start);
    EXPECT_FALSE(body->resultsHeader()->isVisible());
    EXPECT_FALSE(body->noticeLabel()->isVisible());
    EXPECT_TRUE(body->startState()->findButton()->isVisible());
    EXPECT_FALSE(body->startState()->spinner()->isVisible());
    DuplicatesToolbarRow* row = body->toolbarRow();
    EXPECT_EQ(row->findButton()->text(), "Find Duplicates");
    EXPECT_EQ(row->findButton()->toolTip(), "Find files with the same contents (Ctrl+Shift+R)");
    EXPECT_TRUE(row->scopeButton(DuplicatesModel::Scope::wholeList)->isChecked());
    EXPECT_FALSE(row->showInListButton()->isVisible());
    EXPECT_FALSE(row->progressBar()->isVisible());
    w.grab("duplicates-start");

    // Ctrl+Shift+R searches, wherever the focus is.
    w.content->sidebar()->setFocus();
    QTest::keyClick(w.main.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    // Waiting for the report shows that the shortcut did start a search. `settled` alone isn't
    // enough, since it also holds for a screen that stayed idle.
    ASSERT_TRUE(pumpUntil([&] { return w.model().report() != nullptr; }));
    ASSERT_TRUE(settled(w.model()));
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(body->body(), DuplicatesContent::Body::sets);
    EXPECT_TRUE(body->resultsHeader()->isVisible());
    // Refers to the model's own report. It can be used to the end of the test because no other
    // search is started.
    const DuplicateReport& report = *w.model().report();
    EXPECT_EQ(body->resultsHeader()->wastedLabel()->text(),
              QString::fromStdString(ValueFormatter::shared().byteCountText(report.wastedBytes())));
    EXPECT_EQ(body->resultsHeader()->summaryLabel()->text(),
              "wasted by 7 duplicate files in 3 sets");
    EXPECT_FALSE(body->resultsHeader()->savedLabel()->isVisible());
    EXPECT_EQ(row->findButton()->text(), "Find Again");
    EXPECT_EQ(row->findButton()->toolTip(), "Search for duplicates again (Ctrl+Shift+R)");
    EXPECT_TRUE(row->showInListButton()->isVisible());

    // The set list: the big set first and focused; its width a third.
    DuplicateSetList* sets = body->setList();
    ASSERT_EQ(sets->model()->rowCount(), 3);
    EXPECT_EQ(sets->accessibleName(), "Duplicate sets");
    EXPECT_EQ(sets->currentIndex().row(), 0);
    EXPECT_EQ(w.model().focusedGroup(), report.groups[0].number);
    // Four pixels of play are allowed around the third. In an area 900 wide the list may measure
    // from 296 to 304.
    EXPECT_NEAR(sets->width(), body->setsArea()->width() / 3, 4);
    EXPECT_EQ(sets->model()->index(0, 0).data(DuplicateSetListModel::DetailsRole).toString(),
              "3 copies, 70 KB each, 1 hard link");
    // The picture's thumbnail, where the media module can make one.
    CopyThumbnailImages& thumbnails = w.body()->thumbnails();
    const std::string sky = w.duplicates.tree.path("a/sky.png").bytes();
    // The result is left unchecked on purpose of the wait: after ten seconds without a thumbnail
    // the test goes on, and only the grabbed pictures differ.
    pumpUntil([&] { return !thumbnails.isPending(sky, 32); }, std::chrono::seconds(10));
    w.grab("duplicates-sets");
    w.grab("duplicates-sets", true);

    // Choosing the other row focuses its set; the detail's place follows.
    const QRect second = sets->visualRect(sets->model()->index(1, 0));
    // An item view takes its mouse events on the viewport, and `visualRect` gives viewport
    // coordinates, so the row's centre can be used as it is.
    QTest::mouseClick(sets->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(w.model().focusedGroup(), report.groups[1].number);
    auto* name = body->detailPlace()->findChild<ElidedLabel*>("focusedName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->fullText(), QString::fromStdString(report.groups[1].members[0].path.name()));
    // A focus set by the model selects its row.
    w.model().setFocusedGroup(report.groups[0].number);
    EXPECT_EQ(sets->currentIndex().row(), 0);

    // Esc: the newest scan of a tracked folder goes back to the folder.
    QTest::keyClick(w.main.get(), Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return w.screen() == nullptr; }));
    ASSERT_TRUE(w.app().sidebarSelection());
    EXPECT_EQ(w.app().sidebarSelection()->kind, SidebarItem::Kind::folder);
    EXPECT_EQ(w.app().sidebarSelection()->id, list.info()->trackedFolderID->rawValue);
    EXPECT_FALSE(toolbar->duplicatesDoneButton()->isVisible());
    // Leaving the screen changes the sidebar's selection but not the open list: it is still the
    // same object, not one opened again.
    EXPECT_EQ(w.app().openList(), &list);

    // Coming back keeps the results, marks and focus.
    w.showDuplicates();
    ASSERT_NE(w.screen(), nullptr);
    EXPECT_EQ(w.body()->body(), DuplicatesContent::Body::sets);
    // The screen was gone in between, so the results can't have been kept in its widgets. They
    // live in the model, which outlasts the screen.
    EXPECT_EQ(w.model().report()->groups.size(), 3u);

    // Show in List: the list, grouped by set.
    QTest::mouseClick(w.body()->toolbarRow()->showInListButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return w.screen() == nullptr; }));
    EXPECT_EQ(list.layout(), ListViewModel::Layout::grouped);
    EXPECT_EQ(list.groupBy(), GroupBy::duplicateSet);
    EXPECT_TRUE(list.quickFilter().duplicatesOnly);
    // The layout's view may be replaced some turns of the event loop later, so the lookup is
    // repeated and has to cope with finding no label yet.
    EXPECT_TRUE(pumpUntil([&] {
        auto* shown = w.content->findChild<QLabel*>("layoutView");
        return shown && shown->text() == "grouped";
    }));
}

// A first search leaves its sets in the store. The list is then opened again with a read that
// stops at a gate, which holds the loading state still for as long as the checks need it.
TEST(DuplicatesScreen, StoredSetsAreReadBackBehindASpinner) {
    Window w;
    auto gate = std::make_shared<Gate>();
    ListViewModel& list = w.show();
    {
        // The model is taken from the cache, without a screen, just to run the first search. The
        // block keeps `first` from being used once the list has been opened again.
        DuplicatesModel& first = DuplicatesModel::cached(w.app(), list);
        ASSERT_TRUE(settled(first));
        first.find();
        ASSERT_TRUE(settled(first));
    }
    DuplicatesWork work = DuplicatesWork::standard();
    // The standard read is kept and called after the gate, so the sets shown in the end are really
    // those from the store. The lambda shares ownership of the gate, which therefore lives as long
    // as the work does.
    auto read = work.readSaved;
    work.readSaved = [gate, read](FileStore& store, ListID id) {
        waitAtGate(*gate, {});
        return read(store, id);
    };
    // Must come before the list is opened again, so that the stored sets are read through the
    // gated function.
    DuplicatesCache::of(w.app()).setWork(work);
    w.app().openSelectedList(true);
    w.showDuplicates();
    ASSERT_NE(w.screen(), nullptr);
    // Once the gate is reached, the read has begun and can't finish. The checks up to the release
    // then see the loading state without racing against it.
    ASSERT_TRUE(pumpUntil([&] { return gate->reached.load(); }));
    EXPECT_EQ(w.body()->body(), DuplicatesContent::Body::start);
    EXPECT_TRUE(w.body()->startState()->spinner()->isVisible());
    EXPECT_FALSE(w.body()->startState()->findButton()->isVisible());
    w.grab("duplicates-loading");
    // Must come before `settled`, which would otherwise wait for a read that is still held at the
    // gate.
    gate->release();
    ASSERT_TRUE(settled(w.model()));
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(w.body()->body(), DuplicatesContent::Body::sets);
    // The label sets stored results apart from fresh ones. After the search in the first test it
    // stays hidden.
    EXPECT_TRUE(w.body()->resultsHeader()->savedLabel()->isVisible());
    EXPECT_EQ(w.body()->resultsHeader()->savedLabel()->text(),
              "From the last search. Find again to re-check.");
}

TEST(DuplicatesScreen, ASearchShowsItsProgressAndCancelEndsIt) {
    Window w;
    auto gate = std::make_shared<Gate>();
    DuplicatesWork work = DuplicatesWork::standard();
    // This search reports its progress once and then waits. The gate is never released in this
    // test, so the wait can end only through the token, that is, through Cancel.
    work.find = [gate](FileStore&, const ViewSpec&,
                       const DuplicateFinder::ProgressCallback& progress,
                       const CancellationToken& token) -> DuplicateReport {
        // 3 of 8 files and 5,200,000 bytes read. The label below shows the bytes as "5.2 MB", in
        // decimal units.
        progress({DuplicateProgress::Phase::fullHash, 3, 8, 5200000});
        waitAtGate(*gate, token);
        return DuplicateReport();
    };
    w.show(work);
    w.showDuplicates();
    ASSERT_TRUE(settled(w.model()));
    DuplicatesToolbarRow* row = w.body()->toolbarRow();
    QTest::mouseClick(w.body()->startState()->findButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return w.model().phase().progress.has_value(); }));
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(row->progressBar()->isVisible());
    EXPECT_EQ(row->progressBar()->maximum(), DuplicatesToolbarRow::kBarSteps);
    // Full hashing fills the second half of the bar: 3/8 of 0.5 is 0.1875, which makes 0.6875 in
    // all. On a scale of 1000 that is 687.5, rounded to 688.
    EXPECT_EQ(row->progressBar()->value(), 688);  // 0.5 + 3/8 × 0.5
    EXPECT_EQ(row->progressLabel()->text(), "Checking 3 of 8 files, 5.2 MB read");
    EXPECT_FALSE(row->findButton()->isEnabled());
    EXPECT_FALSE(row->scopePicker()->isEnabled());
    EXPECT_TRUE(w.body()->startState()->spinner()->isVisible());
    w.grab("duplicates-progress");

    QTest::mouseClick(row->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(w.model()));
    pumpFor(std::chrono::milliseconds(20));
    // There was no earlier result, so cancelling leads back to idle and not to ready. It doesn't
    // count as an error either, so no alert is shown.
    EXPECT_EQ(w.model().phase(), DuplicatesPhase::idle());
    EXPECT_FALSE(row->progressBar()->isVisible());
    EXPECT_TRUE(row->findButton()->isEnabled());
    EXPECT_TRUE(w.body()->startState()->findButton()->isVisible());
    EXPECT_TRUE(w.prompts.alerts.empty());
}

TEST(DuplicatesScreen, AReportWithoutSetsSaysNoDuplicates) {
    Window w;
    DuplicatesWork work = DuplicatesWork::standard();
    // Returns at once with a report that has no groups, whatever files the fixture holds. A report
    // without groups is not the same as no report: the first gives the "No Duplicates" panel, the
    // second the start state.
    work.find = [](FileStore&, const ViewSpec&, const DuplicateFinder::ProgressCallback&,
                   const CancellationToken&) { return DuplicateReport(); };
    w.show(work);
    w.showDuplicates();
    // Waits for the look at the stored sets to end before the search starts.
    ASSERT_TRUE(settled(w.model()));
    w.model().find();
    ASSERT_TRUE(settled(w.model()));
    pumpFor(std::chrono::milliseconds(20));
    DuplicatesContent* body = w.body();
    EXPECT_EQ(body->body(), DuplicatesContent::Body::noDuplicates);
    EXPECT_EQ(body->noDuplicatesPanel()->titleLabel()->text(), "No Duplicates");
    EXPECT_EQ(body->noDuplicatesPanel()->descriptionLabel()->text(),
              "Every file in this search has different contents.");
    EXPECT_FALSE(body->resultsHeader()->isVisible());
    // Without sets there is nothing to show in the list and nothing to mark, so this button and
    // the mark bar are both hidden.
    EXPECT_FALSE(body->toolbarRow()->showInListButton()->isVisible());
    EXPECT_FALSE(body->markBarPlace()->isVisible());
    w.grab("duplicates-none");
}

// Whether two widgets somewhere in `top` overlap on the screen.
bool duplicatesRowOverlap(const QWidget* a, const QWidget* b, const QWidget* top) {
    // Both rectangles are brought into the coordinates of `top`, which must be an ancestor of both
    // widgets. Neighbours that only touch don't count: one covering x 0 to 99 and one starting at
    // x 100 don't intersect.
    return QRect(a->mapTo(top, QPoint(0, 0)), a->size())
        .intersects(QRect(b->mapTo(top, QPoint(0, 0)), b->size()));
}

// With a 12-point font the header's buttons and its sentence no longer fit
// on one line in what a 900-wide window leaves the screen beside the
// sidebar and the inspector (about 380 px): "Show in List" goes to a line
// of its own, the sentence wraps, and every button keeps its whole label
// inside the screen, from the screen's narrowest to a width with room.
TEST(DuplicatesScreen, TheHeaderFitsANarrowScreenWithALargerFont) {
    for (double points : testing::fontSizesToCheck()) {
        SCOPED_TRACE(points);
        // Made before the window, so that all widgets are created with this font, and destroyed
        // after it at the end of each round.
        testing::ApplicationFontSize fontSize(points);
        Window w;
        w.show();
        w.showDuplicates();
        ASSERT_TRUE(settled(w.model()));
        w.model().find();
        ASSERT_TRUE(settled(w.model()));
        ASSERT_TRUE(w.model().report() && !w.model().report()->groups.empty());

        // A second content over the same model, outside the window, so that its width can be set
        // freely without the sidebar and the inspector taking their share.
        DuplicatesContent content(w.app(), w.model());
        content.show();
        pumpFor(std::chrono::milliseconds(20));
        ASSERT_EQ(content.body(), DuplicatesContent::Body::sets);
        EXPECT_LE(content.minimumSizeHint().width(), 380);
        DuplicatesToolbarRow& row = *content.toolbarRow();
        const std::vector<QWidget*> buttons{row.scopeButton(DuplicatesModel::Scope::wholeList),
                                            row.scopeButton(DuplicatesModel::Scope::currentView),
                                            row.findButton(), row.showInListButton()};
        // The header's margins, the picker, the buttons and the spaces.
        const int oneLine = 28 + row.scopePicker()->sizeHint().width() +
                            row.findButton()->sizeHint().width() +
                            row.showInListButton()->sizeHint().width() + 2 * 10;
        // One width with room to spare, the 380 pixels of a narrow window, and the least the
        // content allows. If `oneLine` came to 420, the row would stay on one line at 520 and wrap
        // at 380.
        for (int width : {oneLine + 100, 380, content.minimumSizeHint().width()}) {
            SCOPED_TRACE(width);
            content.resize(width, 560);
            pumpFor(std::chrono::milliseconds(30));
            // The wrapping summary takes its height over a few more turns
            // of the event loop on a loaded machine.
            QLabel* summary = content.resultsHeader()->summaryLabel();
            // Only a wait of at most two seconds; the height itself is checked further down, where
            // a sentence that is cut off fails the test.
            pumpUntil(
                [&] { return summary->height() >= summary->heightForWidth(summary->width()); },
                std::chrono::seconds(2));
            // A minimum width above the one asked for would have widened the content here.
            EXPECT_EQ(content.width(), width);
            EXPECT_EQ(row.isWrapped(), width < oneLine);
            for (size_t i = 0; i < buttons.size(); ++i) {
                QWidget* button = buttons[i];
                SCOPED_TRACE(qobject_cast<QAbstractButton*>(button)->text().toStdString());
                EXPECT_TRUE(button->isVisible());
                EXPECT_GE(button->width(), button->sizeHint().width());
                EXPECT_TRUE(content.rect().contains(
                    QRect(button->mapTo(&content, QPoint(0, 0)), button->size())));
                // Starting at `i + 1` compares each pair once, which makes six pairs for the four
                // buttons.
                for (size_t j = i + 1; j < buttons.size(); ++j)
                    EXPECT_FALSE(duplicatesRowOverlap(button, buttons[j], &content));
            }
            EXPECT_GE(summary->height(), summary->heightForWidth(summary->width()));
            EXPECT_TRUE(content.rect().contains(
                QRect(summary->mapTo(&content, QPoint(0, 0)), summary->size())));
        }
        QDir().mkpath(KEL_GRAB_DIR);
        content.grab().save(
            QString("%1/duplicates-narrow-header-%2pt.png").arg(KEL_GRAB_DIR).arg(points));
    }
}

TEST(DuplicatesScreen, WhileTheListScansBothFindButtonsAreDisabled) {
    Window w;
    ListViewModel& list = w.show();
    w.showDuplicates();
    ASSERT_TRUE(settled(w.model()));
    // Only the flag is set; no scan runs. The buttons are checked straight away, without turning
    // the event loop, so they must follow the signal directly.
    list.setIsScanning(true);
    EXPECT_FALSE(w.body()->toolbarRow()->findButton()->isEnabled());
    EXPECT_FALSE(w.body()->startState()->findButton()->isEnabled());
    // The shortcut has to obey the same condition as the buttons. The phase staying idle shows
    // that it started nothing.
    QTest::keyClick(w.main.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.model().phase(), DuplicatesPhase::idle());
    list.setIsScanning(false);
    EXPECT_TRUE(w.body()->toolbarRow()->findButton()->isEnabled());
    EXPECT_TRUE(w.body()->startState()->findButton()->isEnabled());

    // Written by the command-line tool: its record says so.
    const KelvaneInfo finished = *list.info();
    // The second way a list can count as being scanned: its record says so while the flag is
    // false. The finished record is kept in a copy of its own, to be put back at the end.
    KelvaneInfo written = finished;
    written.state = KelvaneInfo::State::scanning;
    list.setInfo(written);
    EXPECT_FALSE(w.body()->toolbarRow()->findButton()->isEnabled());
    EXPECT_FALSE(w.body()->startState()->findButton()->isEnabled());
    w.grab("duplicates-scanning");
    list.setInfo(finished);
    EXPECT_TRUE(w.body()->startState()->findButton()->isEnabled());
}

// The counterpart of Esc in the first test. That list was the newest scan of a tracked folder and
// led back to the folder; this one is opened without a scan, so Done selects the list itself.
TEST(DuplicatesScreen, DoneOnAPlainListSelectsTheList) {
    Window w;
    w.duplicates.fixture.make();
    w.open();
    ListViewModel& list = w.duplicates.fixture.openList("Plain");
    w.showDuplicates();
    ASSERT_NE(w.screen(), nullptr);
    QTest::mouseClick(w.content->toolbar()->duplicatesDoneButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return w.screen() == nullptr; }));
    EXPECT_EQ(w.app().sidebarSelection(), SidebarItem::list(list.listID()));
}

// A window showing the searched sets.
void showSets(Window& w) {
    // The first wait lets the look at the stored sets finish, the second the search. Only the
    // fixture's own files are there, so the tests built on this see two sets of three copies each.
    w.show();
    w.showDuplicates();
    ASSERT_TRUE(settled(w.model()));
    w.model().find();
    ASSERT_TRUE(settled(w.model()));
    pumpFor(std::chrono::milliseconds(20));
}

TEST(MarkBar, FollowsTheMarksThePhaseAndTheList) {
    Window w;
    showSets(w);
    MarkBar* bar = w.body()->markBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->autoSelectButton()->text(), "Auto Select");
    EXPECT_EQ(bar->autoSelectButton()->toolTip(),
              "Mark copies to move to the Trash. One copy of every set is always kept.");
    EXPECT_FALSE(bar->summaryLabel()->isVisible());
    // The phase is ready and the list is idle, so the missing marks alone keep the button
    // disabled.
    EXPECT_FALSE(bar->moveButton()->isEnabled());
    EXPECT_FALSE(bar->clearSelectionAction()->isEnabled());
    QStringList titles;
    for (QAction* a : bar->autoSelectMenu()->actions()) titles << a->text();
    // The empty text is the separator. "Keep Copies In" is a submenu and appears here as the
    // action that opens it.
    EXPECT_EQ(titles, (QStringList{"Keep the Newest Copy", "Keep the Oldest Copy",
                                   "Keep the Copy Nearest the Top Folder", "Keep Copies In", "",
                                   "Clear Selection"}));

    // Keeping the copies in b/ marks the others of both sets.
    QMenu* keepIn = bar->keepCopiesInMenu();
    // Emitted by hand to have the folders listed without opening a popup. The actions must be read
    // after this, because the rebuild deletes the earlier ones.
    emit keepIn->aboutToShow();
    QStringList folders;
    for (QAction* a : keepIn->actions()) folders << a->text();
    const QString root =
        QString::fromStdString(std::string(w.duplicates.tree.root().lastComponent()));
    EXPECT_EQ(folders, (QStringList{root + "/a (2)", root + "/b (2)", root + "/c (2)", "",
                                    "Choose Folder\u2026"}));
    keepIn->actions()[1]->trigger();
    // Each of the two sets has three copies, one of them in b/. Keeping that one marks two per
    // set, four in all.
    EXPECT_EQ(w.model().marked().size(), 4u);
    EXPECT_TRUE(bar->summaryLabel()->isVisible());
    // The two marked paths of the big set are one file and count 70000 bytes once. The two marked
    // copies of the other set add 28 bytes together.
    EXPECT_EQ(bar->summaryLabel()->text().toStdString(),
              "4 copies marked, " + ValueFormatter::shared().byteCountText(70000 + 28));
    EXPECT_TRUE(bar->moveButton()->isEnabled());
    EXPECT_TRUE(bar->moveButton()->toolTip().isEmpty());
    // The big set's a/big.bin and its hard link c/big link.bin are one
    // file: the header counts it once.
    ASSERT_TRUE(w.body()->detail());
    // The detail speaks of the focused set alone, so the 28 bytes of the other set are missing
    // here.
    EXPECT_EQ(w.body()->detail()->freesLabel()->text().toStdString(),
              "2 marked for the Trash, " + ValueFormatter::shared().byteCountText(70000) + ".");
    w.grab("duplicates-marked");

    // An older scan can't move; a scanning list neither, Auto Select can.
    w.app().openList()->setIsReadOnly(true);
    EXPECT_FALSE(bar->moveButton()->isEnabled());
    EXPECT_EQ(bar->moveButton()->toolTip(),
              "This is an older scan. Show the latest scan to move files to the Trash.");
    // Put back before the scanning flag is set, so that each of the two reasons is tested alone.
    w.app().openList()->setIsReadOnly(false);
    w.app().openList()->setIsScanning(true);
    EXPECT_FALSE(bar->moveButton()->isEnabled());
    EXPECT_TRUE(bar->autoSelectButton()->isEnabled());
    w.app().openList()->setIsScanning(false);

    // A folder chosen in the panel, with a trailing slash.
    bar->keepChosenFolder(
        std::vector<FilePath>{FilePath(w.duplicates.tree.path("a").bytes() + "/")});
    // The new rule replaces the earlier marks. Had it added to them, the copies in a/, marked
    // before, would still be marked and the count would be six.
    EXPECT_EQ(w.model().marked().size(), 4u);
    EXPECT_FALSE(w.model().marked().count(w.model().report()->groups[0].members[0].recordID))
        << "a/big.bin stays";
    // No answer from the panel changes nothing, so the count stays at four.
    bar->keepChosenFolder(std::nullopt);
    EXPECT_EQ(w.model().marked().size(), 4u);

    // The notice is set by hand, to show that "Clear Selection" takes it away together with the
    // marks.
    w.model().setNotice("a notice");
    bar->clearSelectionAction()->trigger();
    EXPECT_TRUE(w.model().marked().empty());
    EXPECT_FALSE(w.model().notice());
    EXPECT_FALSE(bar->summaryLabel()->isVisible());
}

TEST(BinConfirmSheet, ReturnMovesOnceAndTheSheetClosesWhenTheMoveEnds) {
    Window w;
    showSets(w);
    std::vector<std::string> binned;
    // Stands in for the Trash: it removes the file by its name relative to the open folder and
    // notes the path. It writes to `binned` by reference, so the test must wait for the move to
    // end before it returns.
    w.model().setTrasher([&binned](int folder, const std::string& name,
                                   const FilePath& path) -> std::optional<FilePath> {
        if (::unlinkat(folder, name.c_str(), 0) != 0) throw std::runtime_error("unlink");
        binned.push_back(path.bytes());
        return std::nullopt;
    });
    // Marks the copies in b/ and c/ of both sets, four in all. One of them is the hard link to the
    // kept a/big.bin.
    w.model().autoSelect(AutoSelectRule::keepCopiesIn(w.duplicates.tree.path("a")));
    w.body()->markBar()->moveButton()->click();
    auto* sheet = qobject_cast<BinConfirmSheet*>(w.body()->confirmSheet());
    ASSERT_TRUE(sheet);
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(sheet->size(), QSize(520, 460));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The title counts the marks, so it says four although the hard link isn't moved in the end.
    EXPECT_EQ(sheet->titleLabel()->text(), "Move 4 copies to the Trash?");
    EXPECT_TRUE(sheet->explanationLabel()->wordWrap());
    // The hard link to the kept a/big.bin frees nothing.
    EXPECT_TRUE(sheet->explanationLabel()->text().startsWith(QString::fromStdString(
        "This frees " + ValueFormatter::shared().byteCountText(70000 + 28) + ".")));
    EXPECT_EQ(sheet->setsList()->count(), 2 + 2 + 2 * 2);
    QDir().mkpath(KEL_GRAB_DIR);
    EXPECT_TRUE(sheet->grab().save(QString(KEL_GRAB_DIR) + "/duplicates-bin-sheet.png"));

    QTest::keyClick(sheet, Qt::Key_Return);
    // The first Return has started the move and disabled the button. This is what makes the second
    // Return below do nothing.
    EXPECT_FALSE(sheet->moveButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Return);  // nothing more
    ASSERT_TRUE(pumpUntil([&] { return w.body()->confirmSheet() == nullptr; }));
    EXPECT_EQ(w.model().phase(), DuplicatesPhase::ready());
    // Four copies were marked, but the hard link shares its contents with the kept file and would
    // free nothing. Three files reach the trasher, and each one only once in spite of the second
    // Return.
    EXPECT_EQ(binned.size(), 3u) << "the hard link stays";
    // `rfind` with position 0 tests only the beginning of the text, so the byte count that follows
    // is left open.
    EXPECT_EQ(w.model().notice()->rfind("3 copies moved to the Trash, ", 0), 0u);
}

TEST(BinConfirmSheet, EscClosesItWithoutMoving) {
    Window w;
    showSets(w);
    // Any rule that marks something would do: the sheet opens only when the model can make a plan.
    w.model().autoSelect(AutoSelectRule::keep(KeepRule::nearestTopFolder));
    w.body()->markBar()->requestMove();
    auto* sheet = qobject_cast<BinConfirmSheet*>(w.body()->confirmSheet());
    ASSERT_TRUE(sheet);
    pumpFor(std::chrono::milliseconds(20));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return w.body()->confirmSheet() == nullptr; }));
    // The phase is ready again and there is no notice, which a finished move would have left, as
    // the test above shows.
    EXPECT_EQ(w.model().phase(), DuplicatesPhase::ready());
    EXPECT_FALSE(w.model().notice());
}

TEST(DuplicateSetDetail, CopyRowsMarkKeepOneAndPreview) {
    Window w;
    showSets(w);
    DuplicateSetDetail* detail = w.body()->detail();
    ASSERT_TRUE(detail);
    const DuplicateReport& report = *w.model().report();
    w.model().setFocusedGroup(report.groups[0].number);  // the big file, with its hard link
    pumpFor(std::chrono::milliseconds(20));
    // The big set's three paths, in the report's order; the hard link c/big link.bin is the last,
    // at row 2.
    ASSERT_EQ(detail->copiesList()->count(), 3);
    EXPECT_EQ(detail->previewed(), report.groups[0].members[0].recordID);
    // A row of the list is named by the list's ID and the record's ID. The preview sets the list's
    // selection, so the first copy is selected there without a click.
    const RowID first(w.app().openList()->listID(), uint32_t(report.groups[0].members[0].recordID));
    EXPECT_EQ(w.app().openList()->selection(), ListViewModel::RowSet{first});
    CopyRow* link = detail->rowAt(2);
    ASSERT_TRUE(link);
    // Asks whether the label would be visible if the row were. The answer doesn't depend on the
    // row or its parents being shown at that moment.
    EXPECT_TRUE(link->sameFileLabel()->isVisibleTo(link));
    EXPECT_EQ(link->sameFileLabel()->text(), "Same file as big.bin");
    EXPECT_EQ(link->nameLabel()->fullText(), "big link.bin");

    // The switch marks; the last kept copy's is refused.
    detail->rowAt(1)->toggle()->click();
    // With rows 1 and 2 marked, row 0 is the last kept copy of the set, which the refused click
    // below needs.
    detail->rowAt(2)->toggle()->click();
    // The click only asks for a mark. The switch shows it once the row has set it, so this checks
    // the whole way through the model and back.
    EXPECT_TRUE(detail->rowAt(1)->toggle()->isMarked());
    EXPECT_TRUE(detail->rowAt(1)->nameLabel()->font().strikeOut());
    detail->rowAt(0)->toggle()->click();
    EXPECT_FALSE(detail->rowAt(0)->toggle()->isMarked());
    EXPECT_EQ(w.model().notice(), "Each set keeps at least one copy.");
    // The first menu entry offers the opposite of the copy's present mark, just as the switch
    // does.
    EXPECT_EQ(detail->rowAt(1)->menuActions(detail)[0]->text(), "Keep This Copy");
    EXPECT_EQ(detail->rowAt(0)->menuActions(detail)[0]->text(), "Move This Copy to the Trash");
    EXPECT_EQ(detail->rowAt(0)->revealButton()->toolTip(), "Show in File Manager");
    // Waits for the details to load, so that the grabbed picture shows them and not the loading
    // state.
    ASSERT_TRUE(pumpUntil([&] { return !detail->details().isLoading(); }));
    pumpFor(std::chrono::milliseconds(20));
    w.grab("duplicates-detail");

    // No mark is left anywhere, because only the focused set had any.
    detail->keepAll();
    EXPECT_TRUE(w.model().marked().empty());
    detail->keepOne(KeepRule::nearestTopFolder);
    // One of the three copies is kept, so two are marked. The other set isn't touched.
    EXPECT_EQ(w.model().marked().size(), 2u);
    // Previewing another copy selects its row in the list.
    detail->copiesList()->setCurrentRow(1);
    const RowID second(w.app().openList()->listID(),
                       uint32_t(report.groups[0].members[1].recordID));
    EXPECT_EQ(w.app().openList()->selection(), ListViewModel::RowSet{second});

    // Leaving the screen leaves the list with nothing selected, so the
    // inspector no longer shows the copy previewed here.
    QTest::mouseClick(w.content->toolbar()->duplicatesDoneButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return w.screen() == nullptr; }));
    // The list had the second copy selected until now, so an empty selection shows that leaving
    // the screen cleared it.
    EXPECT_TRUE(w.app().openList()->selection().empty());
}

TEST(KeepBinToggle, BothStatesAskForTheOppositeMark) {
    KeepBinToggle toggle;
    // No layout gives the switch a size here, so it takes its own hint before it is grabbed.
    toggle.resize(toggle.sizeHint());
    EXPECT_EQ(toggle.sizeHint().width(), 58);
    std::vector<bool> asked;
    QObject::connect(&toggle, &KeepBinToggle::changeRequested,
                     [&](bool marked) { asked.push_back(marked); });
    EXPECT_EQ(toggle.text(), "Keep");
    EXPECT_EQ(toggle.toolTip(), "Kept. Click to mark it for the Trash.");
    EXPECT_EQ(toggle.accessibleName(), "Kept");
    QDir().mkpath(KEL_GRAB_DIR);
    EXPECT_TRUE(toggle.grab().save(QString(KEL_GRAB_DIR) + "/duplicates-toggle-keep.png"));
    // There is no row to answer the request, so the switch must stay unmarked after the click.
    toggle.click();
    EXPECT_FALSE(toggle.isMarked()) << "the row decides";
    toggle.setMarked(true);
    EXPECT_EQ(toggle.text(), "Trash");
    EXPECT_EQ(toggle.toolTip(), "Marked for the Trash. Click to keep this copy.");
    EXPECT_EQ(toggle.accessibleName(), "Marked for the Trash");
    EXPECT_TRUE(toggle.grab().save(QString(KEL_GRAB_DIR) + "/duplicates-toggle-bin.png"));
    toggle.click();
    // The two entries come from the two clicks. `setMarked` in between must not emit the signal,
    // or there would be a third.
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

TEST(DuplicatesScreen, DarkPalette) {
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette saved = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Mid, QColor(0x44, 0x44, 0x44));
    QApplication::setPalette(dark);
    {
        // The window lives in a block of its own, so it is destroyed before the earlier palette
        // returns.
        Window w;
        w.show();
        w.showDuplicates();
        ASSERT_TRUE(settled(w.model()));
        w.model().find();
        ASSERT_TRUE(settled(w.model()));
        // One mark in the second set is enough to bring up the marked summary in the picture,
        // while the set stays partly kept.
        w.model().setMarked({w.model().report()->groups[1].members[0].recordID});
        w.grab("duplicates-dark");
        w.model().autoSelect(AutoSelectRule::keep(KeepRule::nearestTopFolder));
        w.body()->markBar()->requestMove();
        ASSERT_TRUE(w.body()->confirmSheet());
        pumpFor(std::chrono::milliseconds(20));
        EXPECT_TRUE(w.body()->confirmSheet()->grab().save(QString(KEL_GRAB_DIR) +
                                                          "/duplicates-bin-sheet-dark.png"));
        // Closes the sheet before the window under it is destroyed.
        w.body()->confirmSheet()->reject();
    }
    QApplication::setPalette(saved);
}

TEST(CopyThumbnail, FramesAndALatePictureForAnEarlierPath) {
    WindowFixture fixture;
    fixture.make();
    QThreadPool pool;
    // One gate for each path, so the test decides which picture is finished first. The map is
    // filled before any render starts and only read afterwards.
    auto gates = std::make_shared<std::map<std::string, std::shared_ptr<Gate>>>();
    (*gates)["/p/a.jpg"] = std::make_shared<Gate>();
    (*gates)["/p/b.jpg"] = std::make_shared<Gate>();
    // Atomic because the renders run on the pool's threads while the test reads the count.
    auto renders = std::make_shared<std::atomic<int>>(0);
    CopyThumbnailLoads loads(pool, [gates, renders](const FilePath& file, double, double) {
        ++*renders;
        waitAtGate(*gates->at(file.bytes()), {});
        // The two paths give different colours.
        return ThumbnailBytes(pngBytes(file.bytes() == "/p/a.jpg" ? Qt::red : Qt::blue));
    });
    CopyThumbnailImages images(*fixture.model, loads);

    CopyThumbnail small(images, 32, {});
    CopyThumbnail large(images, 88, {});
    EXPECT_EQ(small.size(), QSize(32, 32));
    // The large size is four to three: 88 wide gives 66 high. The small one is a square.
    EXPECT_EQ(large.size(), QSize(88, 66));

    // An empty path asks for nothing.
    large.setPath("");
    // Gives a wrongly started render the time to show up in the count.
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(renders->load(), 0);

    large.setPath("/p/a.jpg");
    large.setPath("/p/b.jpg");
    // Both renders are running now and each is held at its own gate, although the thumbnail has
    // already moved on to the second path.
    ASSERT_TRUE(pumpUntil([&] { return renders->load() == 2; }));
    gates->at("/p/a.jpg")->release();
    // The first picture does arrive in the shared images. The thumbnail must still ignore it,
    // because its path is now the second one.
    ASSERT_TRUE(pumpUntil([&] { return images.image("/p/a.jpg", 88) != nullptr; }));
    EXPECT_FALSE(large.hasPicture());  // a's picture came too late
    gates->at("/p/b.jpg")->release();
    ASSERT_TRUE(pumpUntil([&] { return large.hasPicture(); }));
    // The same path again keeps its picture and asks nothing more.
    large.setPath("/p/b.jpg");
    EXPECT_TRUE(large.hasPicture());
    // Lets every render end before the last count, so one started by the repeated path would be
    // seen as a third.
    pool.waitForDone();
    EXPECT_EQ(renders->load(), 2);
}

}  // namespace
}  // namespace kel
