// The auxiliary windows as the user meets them: one window per identifier,
// fresh content after a close, kept frames, Verify's first model, the
// schedules of a folder, What's New and More Apps with their keys, what
// opens after launch; and grabs of What's New over the main window (light
// and dark) and of More Apps, in the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

#include "app/export/ExportController.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/shell/widgets/AppShell.h"
#include "app/shell/widgets/AuxiliaryWindows.h"
#include "app/shell/widgets/CheckForUpdatesCommand.h"
#include "app/shell/widgets/MoreAppsView.h"
#include "app/shell/widgets/WhatsNewView.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace std::chrono_literals;

// What the tests share: a ready model on a temporary library, a fake desktop and a main window
// that stays hidden until a test shows it. The member order matters, since the auxiliary windows
// are built from the model's preferences, the desktop and the main window, and are destroyed
// before them.
struct AuxFixture {
    testing::TemporaryFolder temp{"kel-aux"};
    testing::FakeServices services{.makeExports = &ExportController::forModel};
    std::unique_ptr<AppModel> model =
        testing::readyModel(services.make(temp.file("Library.sqlite")));
    testing::FakeDesktop desktop;
    QWidget main;
    AuxiliaryWindows windows{model->preferences(), desktop, [this] { return &main; }};

    AuxFixture() {
        main.setWindowTitle("Kelvane");
        main.resize(1240, 780);
        main.move(60, 40);
    }
    // The destructor's body runs before the members are destroyed, so events still queued are
    // handled while the model and windows exist.
    ~AuxFixture() { QApplication::processEvents(); }

    // Closes a window as its close button does, and lets it go.
    void closeWindow(const std::string& id) {
        windows.closeAuxiliaryWindow(id);
        // A deletion asked for with deleteLater isn't carried out by processEvents called directly
        // from a test, so its event is sent explicitly. After this the identifier can be checked
        // for having no window.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

// The counter is shared by both builders. The explicit one runs for the first window, the open
// request that follows finds the window there and builds nothing, and after the close the
// registered factory brings the count to 2.
TEST(AuxiliaryWindows, OneWindowPerIdentifierFreshAfterClose) {
    AuxFixture f;
    int built = 0;
    f.windows.setIntroFactory([&](std::function<void()>) {
        ++built;
        return new QLabel(QString("page 1 of build %1").arg(built));
    });
    QWidget* first = f.windows.openAuxiliaryWindow("intro", [&](std::function<void()> close) {
        ++built;
        return new QLabel("intro");
    });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Welcome to Kelvane");
    EXPECT_EQ(first->size(), QSize(920, 600));
    // Only the close button: no minimise, no maximise.
    EXPECT_TRUE(first->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The altered title is a marker: it would be lost if the second request set the window up
    // again.
    first->setWindowTitle("changed");
    f.windows.openIntroWindow();
    EXPECT_EQ(f.windows.window("intro"), first);
    EXPECT_EQ(first->windowTitle(), "changed");  // nothing of the open window changes
    EXPECT_EQ(built, 1);
    EXPECT_EQ(f.windows.buildCount("intro"), 1);

    // The reopened window must show the standard title again, which tells a fresh window from the
    // old one brought back.
    f.closeWindow("intro");
    EXPECT_EQ(f.windows.window("intro"), nullptr);
    f.windows.openIntroWindow();
    ASSERT_TRUE(f.windows.window("intro"));
    EXPECT_EQ(f.windows.window("intro")->windowTitle(), "Welcome to Kelvane");
    EXPECT_EQ(built, 2);
    EXPECT_EQ(f.windows.buildCount("intro"), 2);
    f.closeWindow("intro");
}

// The window-wide keys work in each window built: Ctrl+W closes the tour,
// which has no control of its own to close it.
TEST(AuxiliaryWindows, EachWindowTakesTheWindowWideKeys) {
    AuxFixture f;
    QAction closeWindow("Close Window");
    closeWindow.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // The handler closes whichever window is active, so the test depends on the tour really being
    // active when the key arrives.
    QObject::connect(&closeWindow, &QAction::triggered, [] {
        if (QWidget* window = QApplication::activeWindow()) window->close();
    });
    f.windows.setWindowActions({&closeWindow});
    // An empty builder is enough here, since only the window's actions are tested and not its
    // content.
    QWidget* tour = f.windows.openAuxiliaryWindow("intro", {});
    ASSERT_TRUE(tour);
    EXPECT_TRUE(tour->actions().contains(&closeWindow));
    // A shortcut is matched in the active window, so the key has to wait until activation has
    // happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tour));
    QTest::keyClick(tour, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(f.windows.window("intro"), nullptr);
}

// Covers both ways of placing a window: the intro is computed from the parent's frame, while
// Schedules returns to the geometry it was closed with.
TEST(AuxiliaryWindows, OverTheParentElseCentredAndAKeptFrameIsUsedAsIs) {
    AuxFixture f;
    f.main.show();
    QApplication::processEvents();
    QWidget* intro = f.windows.openAuxiliaryWindow("intro", nullptr);
    ASSERT_TRUE(intro);
    // Centred over the parent, within the screen (offscreen: a small one).
    EXPECT_EQ(intro->pos(), placeOverParent(intro->frameGeometry().size(), f.main.frameGeometry(),
                                            f.main.screen()->availableGeometry()));
    f.closeWindow("intro");

    // Schedules keeps its frame: moved and closed, it comes back there.
    f.windows.openSchedulesWindow(std::nullopt, *f.model);
    QWidget* schedules = f.windows.window("schedules");
    ASSERT_TRUE(schedules);
    EXPECT_EQ(schedules->size(), QSize(900, 600));
    EXPECT_EQ(schedules->minimumSize(), QSize(720, 480));
    // The size differs from the default of 900 × 600 and exceeds the minimum of 720 × 480, so a
    // window that merely opened at its default would fail the comparison below.
    schedules->setGeometry(QRect(20, 30, 950, 640));
    QApplication::processEvents();
    // The geometry is read back instead of reusing the literal, so any adjustment made by the
    // window system is part of what is expected.
    const QRect kept = schedules->geometry();
    f.closeWindow("schedules");
    // Closing the window must leave its frame in the preferences, which is where the next opening
    // finds it.
    ASSERT_TRUE(f.model->preferences().data("SchedulesWindow"));
    f.main.move(300, 200);  // the parent moved: a kept frame doesn't follow
    f.windows.openSchedulesWindow(std::nullopt, *f.model);
    ASSERT_TRUE(f.windows.window("schedules"));
    EXPECT_EQ(f.windows.window("schedules")->geometry(), kept);
    f.closeWindow("schedules");
}

// Counts closes through a pointer to the test's own variable, so the count can still be read once
// the session itself is gone.
struct FakeVerify : VerifySession {
    std::optional<ListID> list;
    int* closes;
    FakeVerify(std::optional<ListID> l, int* c) : list(l), closes(c) {}
    void close() override { ++*closes; }
};

// A second request with another list must not replace a session in progress: list 4 stays although
// 9 was asked for. After a close, the same request starts a second session with list 9.
TEST(AuxiliaryWindows, VerifyKeepsItsFirstModelAndClosingClosesIt) {
    AuxFixture f;
    int sessions = 0, closes = 0;
    f.windows.setVerifyFactories(
        [&](AppModel&, std::optional<ListID> list) {
            ++sessions;
            return std::make_unique<FakeVerify>(list, &closes);
        },
        [](VerifySession& session, AppModel&) {
            auto* fake = static_cast<FakeVerify*>(&session);
            // The label carries the list's number, or 0 without a list, so the test can read from
            // the window which session its content was built for.
            return new QLabel(QString("list %1").arg(fake->list ? fake->list->rawValue : 0));
        });
    f.windows.openVerifyWindow(*f.model, ListID(4));
    f.windows.openVerifyWindow(*f.model, ListID(9));
    EXPECT_EQ(sessions, 1);
    // The cast is valid because the factory above creates nothing but this type.
    auto* session = static_cast<FakeVerify*>(f.windows.currentVerifySession());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->list, ListID(4));
    QWidget* window = f.windows.window("verify");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Verify Files");
    EXPECT_EQ(window->findChild<QLabel*>()->text(), "list 4");
    f.closeWindow("verify");
    EXPECT_EQ(closes, 1);  // a running verification is cancelled by it
    EXPECT_EQ(f.windows.currentVerifySession(), nullptr);
    f.windows.openVerifyWindow(*f.model, ListID(9));
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(static_cast<FakeVerify*>(f.windows.currentVerifySession())->list, ListID(9));
    f.closeWindow("verify");
    EXPECT_EQ(closes, 2);
}

// Keeps schedules in memory and records each selection request, so a test can see which schedule
// the window was asked to show. An added schedule gets a random identifier, starts disabled and
// goes to the end of the list.
class RecordingSchedules : public ScheduleDirectory {
  public:
    std::vector<ScheduleEntry> entries;
    std::vector<Uuid> requested;
    std::vector<ScheduleEntry> schedules() const override { return entries; }
    Uuid add(TrackedFolderID folder) override {
        entries.push_back({Uuid::random(), folder, false});
        return entries.back().id;
    }
    void requestSelection(const Uuid& id) override { requested.push_back(id); }
};

TEST(AuxiliaryWindows, SchedulesOfAFolder) {
    AuxFixture f;
    RecordingSchedules schedules;
    std::vector<std::optional<Uuid>> shown;
    f.windows.setSchedules(&schedules, [&](std::optional<Uuid> selection, AppModel&) {
        shown.push_back(selection);
        return new QLabel("schedules");
    });
    // Folder 3 has two schedules, and the first of them is the one that must be selected.
    schedules.entries = {{Uuid::random(), TrackedFolderID(3), true},
                         {Uuid::random(), TrackedFolderID(3), true}};
    f.windows.openSchedulesWindowForFolder(TrackedFolderID(3), *f.model);
    ASSERT_EQ(schedules.requested.size(), 1u);
    EXPECT_EQ(schedules.requested[0], schedules.entries[0].id);
    EXPECT_EQ(shown, (std::vector<std::optional<Uuid>>{schedules.entries[0].id}));
    // Open already: the request switches it; no second window.
    f.windows.openSchedulesWindowForFolder(TrackedFolderID(8), *f.model);
    ASSERT_EQ(schedules.entries.size(), 3u);
    EXPECT_FALSE(schedules.entries[2].isEnabled);
    EXPECT_EQ(schedules.requested.back(), schedules.entries[2].id);
    EXPECT_EQ(shown.size(), 1u);
    f.closeWindow("schedules");
}

// Three apps that differ where the rows differ: the first names an icon resource and the others
// have none, and the second has a far longer tagline. The link for all apps makes "See all"
// appear; a test clears it to check the opposite.
OtherAppsList fixtureApps() {
    OtherAppsList list;
    list.maker = "Northwind Tools";
    list.apps = {
        {"1", "Sheetsmith", "Tidy spreadsheets from the command line.",
         "https://example.com/sheetsmith", ":/kelvane/shell/kelvane.svg"},
        {"2", "Rename Bench",
         "Rename thousands of files by pattern, with a preview of every change before "
         "anything is touched on disk.",
         "https://example.com/rename", ""},
        {"3", "Textile", "Compare two texts side by side.", "https://example.com/textile", ""}};
    list.allAppsLink = "https://example.com/apps";
    return list;
}

// Goes through three openings of the same window: closed with Return, opened again with other
// apps, and closed with Escape. Each opening looks the view up again, because the earlier one was
// deleted with its window.
TEST(WhatsNewView, ContinueAndReturnClose) {
    AuxFixture f;
    f.windows.showWhatsNew();
    QWidget* window = f.windows.window("whats-new");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "What's New");
    auto* view = window->findChild<WhatsNewView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), QSize(560, 640));
    EXPECT_EQ(view->findChild<QLabel*>("version")->text(), "VERSION 4.0");
    EXPECT_EQ(view->findChild<QLabel*>("headline")->text(), "Meet the new Kelvane");
    // The other-apps row is also a WhatsNewRow, so a count of 10 means ten cards and no such row.
    EXPECT_EQ(view->findChildren<WhatsNewRow*>().size(), 10);
    EXPECT_EQ(view->otherAppsRow(), nullptr);  // the shipped list is empty
    EXPECT_EQ(view->continueButton()->text(), "Continue");
    // The key goes to the view itself, whose handler clicks "Continue". The deferred deletion is
    // then flushed before the window is looked up.
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.windows.window("whats-new"), nullptr);

    // With other apps, its row opens More Apps.
    f.windows.setOtherApps(fixtureApps());
    f.windows.showWhatsNew();
    view = f.windows.window("whats-new")->findChild<WhatsNewView*>();
    ASSERT_TRUE(view->otherAppsRow());
    view->otherAppsRow()->click();
    EXPECT_TRUE(f.windows.window("more-apps"));
    f.closeWindow("more-apps");
    f.closeWindow("whats-new");

    // Escape closes it as it closes About, wherever the focus is.
    f.windows.showWhatsNew();
    view = f.windows.window("whats-new")->findChild<WhatsNewView*>();
    ASSERT_TRUE(view);
    QTest::keyClick(view, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.windows.window("whats-new"), nullptr);
}

// Uses the view without a window around it, so "Done" is seen as a call to the closing callback
// and opened links as entries in the fake desktop's record.
TEST(MoreAppsView, RowsLinksAndDone) {
    testing::FakeDesktop desktop;
    int closed = 0;
    MoreAppsView view(fixtureApps(), desktop, [&] { ++closed; });
    EXPECT_EQ(view.size(), QSize(520, 600));
    const std::vector<MoreAppsRow*> rows = view.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0]->hasIcon());
    EXPECT_FALSE(rows[1]->hasIcon());
    // The second row and then "See all" are clicked, and the recorded calls must name their two
    // links in that order.
    rows[1]->click();
    ASSERT_TRUE(view.seeAllButton());
    view.seeAllButton()->click();
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"open link https://example.com/rename",
                                                       "open link https://example.com/apps"}));
    // Sent to the view instead of the button, to show that Return reaches "Done" from there.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(closed, 1);
    // Without a page of all the apps, no "See all".
    OtherAppsList noPage = fixtureApps();
    noPage.allAppsLink.clear();
    // The closing callback may be null when the view is made.
    MoreAppsView plain(noPage, desktop, nullptr);
    EXPECT_EQ(plain.seeAllButton(), nullptr);
}

// The flag stands for whether a check is possible at the moment, so a test can change the answer
// while the updater is in use.
class SwitchableSource : public UpdateSource {
  public:
    bool can = false;
    bool canCheck() const override { return can; }
    void checkNow() override {}
};

TEST(CheckForUpdates, TheItemFollowsTheSource) {
    // An updater without a source can't check, so its item starts disabled.
    Updater none;
    QObject owner;
    EXPECT_FALSE(makeCheckForUpdatesAction(none, &owner)->isEnabled());
    auto source = std::make_unique<SwitchableSource>();
    // The updater takes ownership below; this plain pointer keeps the source within the test's
    // reach.
    SwitchableSource* fake = source.get();
    Updater updater(std::move(source));
    QAction* item = makeCheckForUpdatesAction(updater, &owner);
    EXPECT_EQ(item->text(), "Check for Updates\u2026");
    EXPECT_FALSE(item->isEnabled());
    fake->can = true;
    // The item is refreshed when the source reports a change, so setting the flag has to be
    // followed by this call.
    fake->changed();
    EXPECT_TRUE(item->isEnabled());
}

// Starts with neither version stored. The tour opens and What's New doesn't, yet both versions are
// recorded as shown, so What's New won't follow for the same version.
TEST(LaunchExtras, TheTourOpensAfterTheWindowAndOnlyOnce) {
    AuxFixture f;
    AppShell shell(*f.model, {});
    shell.startLaunchExtras(false);
    // Waits well past an immediate start, so that the check below means the extras are held back
    // until the main window shows.
    testing::pumpFor(std::chrono::milliseconds(800));
    EXPECT_FALSE(shell.launchExtras().hasStarted());  // not before the window shows
    shell.reopenMainWindow();
    ASSERT_TRUE(testing::pumpUntil([&] { return shell.launchExtras().hasRun(); }));
    QWidget* intro = shell.auxiliaryWindows().window("intro");
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->size(), QSize(920, 600));
    EXPECT_EQ(shell.auxiliaryWindows().window("whats-new"), nullptr);
    EXPECT_EQ(f.model->preferences().string("IntroShownVersion"), "4");
    EXPECT_EQ(f.model->preferences().string("KelWhatsNewShownVersion"), "4.0");
}

// The intro's version is already current and What's New is at 3.9, so the window due is What's
// New. With the argument true the extras run although the main window stays hidden.
TEST(LaunchExtras, ALoginStartStillOpensADueTour) {
    AuxFixture f;
    f.model->preferences().set("IntroShownVersion", PreferenceValue("4"));
    f.model->preferences().set("KelWhatsNewShownVersion", PreferenceValue("3.9"));
    AppShell shell(*f.model, {});
    shell.startLaunchExtras(true);
    ASSERT_TRUE(testing::pumpUntil([&] { return shell.launchExtras().hasRun(); }));
    EXPECT_FALSE(shell.mainWindow().isVisible());
    EXPECT_TRUE(shell.auxiliaryWindows().window("whats-new"));
    EXPECT_EQ(f.model->preferences().string("KelWhatsNewShownVersion"), "4.0");
}

// ---- Grabs ----

// The main window with `over` drawn centred on it, as the desktop shows it;
// a window taller or wider than the main one shows whole, on the desktop
// around it.
void grabComposite(QWidget& main, QWidget& over, QSize size, const QString& name) {
    main.resize(size);
    main.show();
    over.show();
    QApplication::processEvents();
    const QPixmap window = main.grab();
    const QPixmap top = over.grab();
    // The picture is as large as the main window, or the upper window plus 40 where that is
    // larger. At a pixel ratio of 1, a main window of 900 × 560 under one of 560 × 640 gives 900 ×
    // 680: the larger of 900 and 600, and of 560 and 680.
    const QSize canvas = size.expandedTo(top.size() + QSize(40, 40));
    QPixmap picture(canvas);
    picture.fill(QColor(0x5e, 0x5c, 0x64));
    QPainter painter(&picture);
    const QPoint centre(canvas.width() / 2, canvas.height() / 2);
    // Both windows are centred by subtracting half their size. In the 900 × 680 picture the centre
    // is (450, 340), which puts the main window at (0, 60) and the upper one at (170, 20).
    painter.drawPixmap(centre - QPoint(size.width() / 2, size.height() / 2), window);
    const QPoint at = centre - QPoint(top.width() / 2, top.height() / 2);
    // A shadow, drawn before the window that covers most of it: the offset leaves 4 pixels showing
    // at the right and 6 at the bottom.
    painter.fillRect(QRect(at + QPoint(4, 6), top.size()), QColor(0, 0, 0, 60));
    painter.drawPixmap(at, top);
    painter.end();
    // The name has no folder, so the picture lands in the directory the test runs in.
    EXPECT_TRUE(picture.save(name + ".png")) << name.toStdString();
}

TEST(Grabs, WhatsNewOverTheMainWindowLightAndDark) {
    for (bool dark : {false, true}) {
        const QPalette before = QApplication::palette();
        // Set before the fixture and the shell exist, so their windows are built with the dark
        // colours from the start.
        if (dark) QApplication::setPalette(testing::darkTestPalette());
        {
            // The inner block ends the shell and the fixture before the palette is put back, so no
            // window of this round sees the change.
            AuxFixture f;
            AppShell shell(*f.model, {});
            shell.auxiliaryWindows().showWhatsNew();
            QWidget* whatsNew = shell.auxiliaryWindows().window("whats-new");
            ASSERT_TRUE(whatsNew);
            // The same What's New window serves for both sizes; at 900 × 560 it is taller than the
            // main window, which is the case the larger canvas is for.
            for (QSize size : {QSize(1240, 780), QSize(900, 560)})
                grabComposite(shell.mainWindow(), *whatsNew, size,
                              QString("shell-whats-new-%1-%2x%3")
                                  .arg(dark ? "dark" : "light")
                                  .arg(size.width())
                                  .arg(size.height()));
            shell.auxiliaryWindows().closeAuxiliaryWindow("whats-new");
            QApplication::processEvents();
        }
        QApplication::setPalette(before);
    }
}

TEST(Grabs, MoreAppsWithAHoveredRowAndOneWithoutIcon) {
    AuxFixture f;
    AppShell shell(*f.model, {});
    shell.auxiliaryWindows().setOtherApps(fixtureApps());
    shell.auxiliaryWindows().openMoreAppsWindow();
    QWidget* window = shell.auxiliaryWindows().window("more-apps");
    ASSERT_TRUE(window);
    auto* view = window->findChild<MoreAppsView*>();
    ASSERT_TRUE(view);
    // The second row has no icon, so the hovered tint and the grey placeholder appear together in
    // it, while the first row shows an icon.
    MoreAppsRow* hovered = view->rows().at(1);
    // The event is sent straight to the row, so the result doesn't depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(hovered, &enter);
    EXPECT_TRUE(hovered->isHovering());
    for (QSize size : {QSize(1240, 780), QSize(900, 560)})
        grabComposite(shell.mainWindow(), *window, size,
                      QString("shell-more-apps-%1x%2").arg(size.width()).arg(size.height()));
    // The view is also saved by itself, without the main window behind it.
    EXPECT_TRUE(view->grab().save("shell-more-apps-view.png"));
}

}  // namespace
}  // namespace kel
