// The Schedules window over a real application model and a runner with a
// fixed clock: the empty state, an off schedule, a running one with its
// runs, the delete confirmation and the login bar; grabs of each at
// 1240 × 780 and at the window's minimum inside 900 × 560, light and dark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "app/automation/tests/ScheduleModelsFixture.h"
#include "app/automation/widgets/ScheduleEditor.h"
#include "app/automation/widgets/SchedulesView.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

// The fixture owns what the view only borrows: the application model, the prompts and the desktop.
// Tests fill the store first, then call makeView(), then act through the widgets and check the
// store or the fakes.
class SchedulesViewTest : public ::testing::Test, protected testing::ScheduleModelsFixture {
  protected:
    void SetUp() override {
        app = testing::readyModel(services.make(tree.path("Library.sqlite")));
        // A fatal failure here makes the framework skip the test body, so tests use the model
        // without checking it again.
        ASSERT_TRUE(app);
    }
    void TearDown() override {
        // The order matters: the view uses both the runner and the model, so it goes first. Left
        // to the destructors, the model, a member of this class, would go before the runner, which
        // belongs to the base.
        view.reset();
        runner.reset();
        app.reset();
    }

    void makeView(std::optional<Uuid> selection = std::nullopt) {
        SchedulesView::Services viewServices;
        viewServices.desktop = &desktop;
        viewServices.prompts = &prompts;
        viewServices.folders = folders();
        // The functions capture the fixture and not its values, so a test can set loginRefusal
        // after the view is made and the next switch meets it. A refusal returns before loginOn is
        // changed, so the first function goes on reporting the old state.
        viewServices.login = {[this] { return loginOn; }, [] { return true; },
                              [this](bool on) -> std::optional<std::string> {
                                  if (loginRefusal) return loginRefusal;
                                  loginOn = on;
                                  return std::nullopt;
                              }};
        view = std::make_unique<SchedulesView>(*runner, *app, selection, viewServices);
        view->resize(1240, 780);
        // button() skips widgets that aren't visible, so the view has to be shown before a test
        // looks one up.
        view->show();
        QApplication::processEvents();
    }

    template <typename T>
    T* child(const char* name) {
        // Searches the whole tree below the view by object name; null when no child of type T has
        // that name.
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    // Finds a button by the text a user reads. A hidden button with the right text doesn't count,
    // so null can also mean that it exists but isn't shown.
    QPushButton* button(const QString& text) {
        // "&" marks a button's Alt key.
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->text().remove(QLatin1Char('&')) == text && b->isVisible()) return b;
        return nullptr;
    }

    // Saves four images per name: light and dark, each at two sizes. Afterwards the standard
    // palette and 1240 × 780 are set again, so a test can go on from the state it had.
    void grab(const std::string& name, bool pump = true) {
        for (bool dark : {false, true}) {
            view->setPalette(dark ? testing::darkTestPalette()
                                  : QApplication::style()->standardPalette());
            for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
                // For the 900 × 560 canvas the view takes its own minimum size, and the canvas
                // colour fills the rest. A minimum of 720 × 480 would leave 180 px free at the
                // right and 80 px at the bottom.
                view->resize(size.width() == 900 ? view->minimumSize() : size);
                // Without pumping, only the layouts settle (a run's results
                // stay queued).
                if (pump)
                    QApplication::processEvents();
                else
                    for (int i = 0; i < 4; ++i)
                        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                // KEL_GRAB_DIR has to be a string literal, since QStringLiteral takes nothing
                // else.
                const QString dir = QStringLiteral(KEL_GRAB_DIR);
                QDir().mkpath(dir);
                // The size in the name is the canvas's, not the view's, as in
                // "schedules-empty-dark-900x560.png".
                const QString file =
                    QStringLiteral("%1/schedules-%2-%3-%4x%5.png")
                        .arg(dir, QString::fromStdString(name),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(size.width())
                        .arg(size.height());
                QImage canvas(size, QImage::Format_ARGB32);
                canvas.fill(dark ? QColor(0x20, 0x20, 0x20) : QColor(0xd0, 0xd0, 0xd0));
                QPainter painter(&canvas);
                painter.drawPixmap(0, 0, view->grab());
                painter.end();
                // A failed save is reported with its file name, and the remaining images are still
                // made.
                EXPECT_TRUE(canvas.save(file)) << file.toStdString();
            }
        }
        view->setPalette(QApplication::style()->standardPalette());
        view->resize(1240, 780);
    }

    testing::TempTree tree;
    testing::FakeServices services;
    std::unique_ptr<AppModel> app;
    testing::FakePrompts prompts;
    testing::FakeDesktop desktop;
    bool loginOn = false;
    std::optional<std::string> loginRefusal;
    std::unique_ptr<SchedulesView> view;
};

TEST_F(SchedulesViewTest, AnEmptyStoreShowsTheEmptyState) {
    makeView();
    EXPECT_EQ(view->editor(), nullptr);
    ASSERT_TRUE(child<QWidget>("schedulesEmpty"));
    EXPECT_TRUE(button(QStringLiteral("New Schedule")));
    EXPECT_FALSE(child<QToolButton>("deleteSchedule")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("addSchedule")->isEnabled());
    EXPECT_EQ(view->list()->model()->rowCount(), 0);
    EXPECT_GE(view->minimumWidth(), 720);
    EXPECT_GE(view->minimumHeight(), 480);
    grab("empty");
}

TEST_F(SchedulesViewTest, AnOffScheduleShowsItsEditorAndNotice) {
    store().add(1);
    // No selection is passed, yet the view is expected to start on row 0 with that schedule's
    // editor.
    makeView();
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(view->list()->currentIndex().row(), 0);
    EXPECT_TRUE(button(QStringLiteral("Turn On")));
    EXPECT_TRUE(button(QStringLiteral("Run Now")));
    grab("off");

    // A format without a folder: "No folder chosen" and Turn On disabled.
    view->editor()->model().setFormat(ExportFormat::csv);
    // Lets queued refreshes run before the label and the button are read.
    QApplication::processEvents();
    auto* folder = child<QLabel>("reportsFolder");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->text(), "No folder chosen");
    EXPECT_FALSE(button(QStringLiteral("Turn On"))->isEnabled());
    grab("blocked");
}

TEST_F(SchedulesViewTest, TheEditorIsRebuiltOnlyForAnotherSchedule) {
    const Schedule photos = store().add(1);
    const Schedule work = store().add(2);
    makeView();
    ScheduleEditor* first = view->editor();
    ASSERT_TRUE(first);
    first->model().setKeep(3);
    QApplication::processEvents();
    // The pointer comparison shows that an edit leaves the same editor in place. After the row
    // changes, `first` may dangle and isn't used again; the new editor is told by its schedule's
    // id, since a new object could reuse the old address.
    EXPECT_EQ(view->editor(), first);
    view->list()->setCurrentIndex(view->list()->model()->index(1, 0));
    QApplication::processEvents();
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(view->editor()->model().schedule().id, work.id);
    // The edit made in the first editor has to be in the store although the selection has moved
    // on.
    EXPECT_EQ(store().scheduleWithID(photos.id)->keepReports, 3);
}

TEST_F(SchedulesViewTest, DeletingAsksThroughThePromptsAndTheLastLeavesTheEmptyState) {
    store().add(1);
    makeView();
    // The answer has to be set before the click: the question is asked during the click, as the
    // check right after it, with no events run between, requires.
    prompts.confirmAnswers = {true};
    child<QToolButton>("deleteSchedule")->click();
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    EXPECT_EQ(prompts.confirmations[0].message, "Delete the schedule for \u201CPhotos\u201D?");
    EXPECT_EQ(prompts.confirmations[0].confirmButton, "Delete Schedule");
    EXPECT_EQ(prompts.confirmations[0].informativeText,
              "The folder and the reports it saved stay.");
    EXPECT_TRUE(prompts.confirmations[0].destructive);
    QApplication::processEvents();
    EXPECT_TRUE(store().schedules().empty());
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_TRUE(child<QWidget>("schedulesEmpty"));
}

TEST_F(SchedulesViewTest, TheLoginSwitchFollowsTheRealStateAndShowsAFailure) {
    makeView();
    auto* login = view->findChild<QCheckBox*>();
    QCheckBox* toggle = nullptr;
    for (QCheckBox* box : view->findChildren<QCheckBox*>())
        if (box->text().remove(QLatin1Char('&')) == "Open Kelvane at login") toggle = box;
    // Stops the test here when no box has this text, since the lines below use the pointer.
    ASSERT_TRUE(toggle);
    (void)login;
    toggle->click();
    EXPECT_TRUE(loginOn);
    EXPECT_TRUE(toggle->isChecked());
    loginRefusal = "The login item couldn\u2019t be removed: Permission denied.";
    // The click by itself would clear the box. The refusal leaves loginOn true, so the box has to
    // go back to checked, and the message joins a fixed first line with the refusal's own text.
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(child<QLabel>("loginMessage")->text().toStdString(),
              "Kelvane couldn\u2019t change its login item.\n" + *loginRefusal);
    grab("login-failed");
}

TEST_F(SchedulesViewTest, ARunningScheduleWithRuns) {
    Schedule schedule = store().add(1);
    schedule.isEnabled = true;
    schedule.exportFormat = "csv";
    schedule.destinationPath = tree.path("Reports").bytes();
    // The changes above touch a local copy; update() is what hands them to the store, before the
    // view is made.
    store().update(schedule);
    store().recordRun(runOf(schedule, 60 * 26, true, tree.path("Reports/Photos 1.csv").bytes()));
    store().recordRun(runOf(schedule, 60 * 2, false));
    store().recordRun(runOf(schedule, 30, true, tree.path("Reports/Photos 2.csv").bytes()));
    store().add(2);
    // With two schedules in the store, the one with runs is selected by its id.
    makeView(schedule.id);
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("runRow")).size(), 3);
    // Dividers stand between rows, so three runs give two.
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("runDivider")).size(), 2);
    // button() returns the first match. The file expected below belongs to the run recorded last,
    // so that run's button has to be found before the one for "Photos 1.csv".
    QPushButton* show = button(QStringLiteral("Show"));
    ASSERT_TRUE(show);
    show->click();
    ASSERT_EQ(desktop.calls.size(), 1u);
    EXPECT_EQ(desktop.calls[0], "reveal " + tree.path("Reports/Photos 2.csv").bytes());

    // The folder has no tracked folder here, so the run fails at once; its
    // running state shows until the event loop turns.
    runner->start(*app);
    runner->runNow(schedule.id);
    // The run may already be over here, so its running state is checked only while the runner
    // still reports it.
    if (runner->runningID() == schedule.id) {
        EXPECT_TRUE(button(QStringLiteral("Running\u2026")));
        EXPECT_FALSE(button(QStringLiteral("Running\u2026"))->isEnabled());
        grab("running", false);
    }
    // Waits for the run to end, so that TearDown doesn't take the runner and the model away in the
    // middle of it.
    testing::pumpUntil([&] { return !runner->runningID(); });
}

}  // namespace
}  // namespace kel
