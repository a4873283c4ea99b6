// The Verify Files window's content over a real model: the setup's
// controls and checksum menu, the wrong-folder question and its answers,
// the running view's ring and lines, the done view's title, tiles, notes,
// empty state and table with its context menu; and grabs of each screen at
// the window's first and minimum sizes, light and dark, into the build
// folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/model/tests/support/AppHarness.h"
#include "app/values/ValueFormatter.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyRowsModel.h"
#include "app/verify/tests/support/EnglishLocale.h"
#include "app/verify/tests/support/VerifyModelFixture.h"
#include "app/verify/widgets/ProgressRing.h"
#include "app/verify/widgets/StatusTile.h"
#include "app/verify/widgets/VerifyCard.h"
#include "app/verify/widgets/VerifyDonePage.h"
#include "app/verify/widgets/VerifyResultsTable.h"
#include "app/verify/widgets/VerifyRunningPage.h"
#include "app/verify/widgets/VerifySetupPage.h"
#include "app/verify/widgets/VerifyView.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using Status = VerifyResult::Status;
using testing::pumpUntil;

// The digest as 64 lowercase hex digits, the form the fixture's checksum files carry at the start
// of each line.
std::string sha256Of(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Builds one result row whose fields agree with its status. The digests are made from the path
// instead of any file's content, so no file is read. A changed row gets a second, different digest
// by hashing the path with "!" added, while missing and unreadable rows are given no actual digest
// at all.
VerifyItem item(std::string path, Status status, std::optional<int64_t> size = 2048) {
    VerifyItem i;
    i.path = std::move(path);
    i.status = status;
    i.size = size;
    // A new file is one the checksums don't list, so it alone has nothing to be compared with.
    if (status != Status::newFile) i.expected = sha256Of(i.path);
    if (status == Status::ok) i.actual = i.expected;
    if (status == Status::changed) i.actual = sha256Of(i.path + "!");
    if (status == Status::newFile) i.actual = sha256Of(i.path);
    if (status == Status::unreadable) i.problem = "Permission denied";
    return i;
}

// A finished run made by hand, for tests that need a given outcome without checking files. The two
// times are 125 seconds apart, which the done view words as "2 minutes, 5 seconds". A `skipped`
// above zero adds that many unreadable checksum lines to the manifest.
std::shared_ptr<const VerifyResult> resultOf(std::vector<VerifyItem> items, bool stopped = false,
                                             int64_t skipped = 0) {
    Manifest manifest;
    manifest.name = "Holidays.sha256";
    for (int64_t line = 1; line <= skipped; ++line)
        manifest.noteSkipped(line * 7, "d41d8cd98f00  not-a-sha256-line.jpg");
    // Every item counts as read, missing ones too. A stopped run of one item is therefore titled
    // "Stopped after 1 file".
    const auto read = int64_t(items.size());
    return std::make_shared<const VerifyResult>(
        std::move(manifest), FilePath("/home/u/Pictures/Holidays"), VerifyItems(items), read,
        int64_t(3'456'789'012), TimePoint::fromUnixSeconds(1000), TimePoint::fromUnixSeconds(1125),
        stopped);
}

// Two ok rows and one of each other status, so four rows need a look. Tests rely on this order:
// the missing row has index 2 when all six show, but index 1 while the ok rows are hidden.
std::vector<VerifyItem> mixedItems() {
    return {item("2023/beach/IMG_0001.jpg", Status::ok),
            item("2023/beach/IMG_0002.jpg", Status::changed),
            item("2023/mountains/a very long folder name for the mountain trip/IMG_0107.jpg",
                 Status::missing, std::nullopt),
            item("2024/new/IMG_2001.heic", Status::newFile),
            item("2024/locked/IMG_3001.heic", Status::unreadable),
            item("2024/ok/IMG_3002.heic", Status::ok)};
}

// Each test gets a freshly opened model from VerifyModelFixture and must call makeView() itself,
// since tests differ in whether prompts are faked. Helpers that touch `view` need that call to
// have come first.
class VerifyViewTest : public ::testing::Test, protected testing::VerifyModelFixture {
  protected:
    void SetUp() override { ASSERT_TRUE(open()); }
    // The view goes before close(), because it was built over the model and borrows the app's job
    // pool. A test may have dropped it already, and reset() on an empty pointer does nothing.
    void TearDown() override {
        view.reset();
        close();
    }
    // The view with fake prompts, or the real dialogs.
    void makeView(bool fakePrompts = true) {
        VerifyView::Services s;
        // Left unset, the view puts up real dialogs, which GrabOfTheQuestion looks for among the
        // top-level widgets.
        if (fakePrompts) s.prompts = &prompts;
        s.bytes = &bytes;
        s.pool = &app->jobs();
        // Reads the member at each call, so the view's clock stands still at 2000 seconds and
        // elapsed times come out the same in every run.
        s.now = [this] { return now; };
        view = std::make_unique<VerifyView>(*model, desktop, s);
    }
    // A folder of two files and a checksum file that lists them.
    void makeFixture() {
        // Holidays matches its checksums in full, Broken has one good line and one that can't be
        // parsed, and Empty holds none of the listed files.
        tree.dir("Holidays");
        tree.file("Holidays/a.txt", "alpha");
        tree.file("Holidays/b.txt", "beta");
        // Each line is the digest, two spaces and a path relative to the folder. The checksum file
        // lies in the folder it describes, and the run that also looks for new files still reports
        // just two files.
        tree.file("Holidays/Holidays.sha256",
                  sha256Of("alpha") + "  a.txt\n" + sha256Of("beta") + "  b.txt\n");
        tree.dir("Broken");
        tree.file("Broken/a.txt", "alpha");
        tree.file("Broken/Broken.sha256", sha256Of("alpha") + "  a.txt\nthis is not a checksum\n");
        tree.dir("Empty");
    }
    // Loading goes on in the background, so this waits until the model has stopped loading and
    // holds a manifest. A failed ASSERT leaves only this helper, not the test that called it.
    void load(const std::string& file) {
        model->useSource(VerifySource::ofFile(tree.path(file)));
        ASSERT_TRUE(pumpUntil([&] { return !model->isLoading() && model->manifest(); }));
    }
    // Puts a result on the done page and waits for its rows, which are loaded after the call
    // returns.
    void showResult(std::shared_ptr<const VerifyResult> result) {
        // Taken before the result is set. Without it, a second call in the same test could be
        // satisfied by the rows of the result before.
        const int64_t before = model->rowsVersion();
        model->showResultForTesting(std::move(result));
        ASSERT_TRUE(pumpUntil([&] {
            // A newer version in the model is not enough: the table's own model must have loaded
            // that same version before rows can be counted.
            return model->rowsVersion() > before &&
                   view->donePage()->rowsModel()->loadedVersion() == model->rowsVersion();
        }));
        QApplication::processEvents();
    }
    // Saves one picture of the view and checks only that the file could be written; the pixels are
    // left for a person to look at.
    void grab(const std::string& name, QSize size, bool dark) {
        // The light palette is set explicitly too, as the same view is grabbed dark and then light
        // again for the next screen.
        view->setPalette(dark ? testing::darkTestPalette()
                              : QApplication::style()->standardPalette());
        view->resize(size);
        view->show();
        QApplication::processEvents();
        const QString dir = QStringLiteral(KEL_GRAB_DIR);
        QDir().mkpath(dir);
        // The first arg() call fills the folder, screen name and theme together, and the later two
        // the size, giving names such as verify-window-running-dark-860x600.png.
        const QString file = QStringLiteral("%1/verify-window-%2-%3-%4x%5.png")
                                 .arg(dir, QString::fromStdString(name),
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(view->grab().save(file)) << file.toStdString();
    }
    // Four pictures for each screen, two sizes in light and then in dark. The view is left dark
    // and at 680 by 460 afterwards.
    void grabAll(const std::string& name) {
        for (bool dark : {false, true})
            for (QSize size : {QSize(860, 600), QSize(680, 460)}) grab(name, size, dark);
    }

    testing::FakePrompts prompts;
    testing::FakeDesktop desktop;
    // Shared with the view, so tests can build the expected byte texts with the same formatter
    // instead of spelling out its rounding.
    ValueFormatter bytes{SizeUnit::automatic, "en_US"};
    // The fixed present. Progress tests pick start times relative to it, so 1990 means ten seconds
    // of running.
    TimePoint now = TimePoint::fromUnixSeconds(2000);
    std::unique_ptr<VerifyView> view;

  private:
    testing::EnglishLocale english_;
};

TEST_F(VerifyViewTest, SetupControlsFollowTheModel) {
    makeFixture();
    makeView();
    VerifySetupPage* setup = view->setupPage();
    EXPECT_EQ(view->currentPage(), setup);
    EXPECT_GE(view->minimumWidth(), 680);
    EXPECT_GE(view->minimumHeight(), 460);
    // The view has not been shown yet, so isVisible() would be false for everything. isVisibleTo()
    // tells whether the line would appear once its parent does.
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view.get()));
    EXPECT_FALSE(setup->verifyButton()->isEnabled());
    EXPECT_EQ(setup->verifyButton()->toolTip(), "Choose the checksums first");
    EXPECT_FALSE(setup->saveButton()->isEnabled());
    EXPECT_TRUE(setup->newFilesToggle()->isEnabled());
    EXPECT_EQ(setup->newFilesToggle()->toolTip(),
              "Files in the folder that have no checksum yet show as New.");
    EXPECT_EQ(setup->checksumsButton()->text(), "Choose\u2026");

    // No lists with checksums: the sentence, a separator, the file item.
    setup->rebuildChecksumMenu();
    const QList<QAction*> items = setup->checksumMenu()->actions();
    // Asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(),
              "No lists with checksums yet. Scan with Full audit, or a profile "
              "that calculates them.");
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Choose a Checksum File\u2026");

    // A folder but no checksums.
    model->useFolder(tree.path("Holidays"));
    // No waiting here: choosing a folder updates the page before useFolder() returns, unlike
    // loading checksums.
    EXPECT_EQ(setup->folderButton()->text(), "Change\u2026");
    EXPECT_TRUE(setup->folderCard()->isChosen());
    EXPECT_FALSE(setup->checksumsCard()->isChosen());
    EXPECT_EQ(setup->verifyButton()->toolTip(), "Choose the checksums first");

    // Return does nothing while Verify is disabled.
    view->show();
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(model->phase().isSetup());
    // Asked as well as the phase, so that a start which has not yet changed the phase would be
    // noticed.
    EXPECT_FALSE(model->isStarting());

    load("Holidays/Holidays.sha256");
    EXPECT_EQ(setup->checksumsButton()->text(), "Change\u2026");
    EXPECT_TRUE(setup->saveButton()->isEnabled());
    EXPECT_TRUE(setup->verifyButton()->isEnabled());
    EXPECT_EQ(setup->verifyButton()->toolTip(), "Check every file");
    // Clicked twice to see both directions. It ends switched on, so the run below looks for new
    // files too.
    setup->newFilesToggle()->click();
    EXPECT_FALSE(model->findNewFiles());
    setup->newFilesToggle()->click();
    EXPECT_TRUE(model->findNewFiles());

    // Return runs; the run ends in the done view, all passed.
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return model->phase().isDone(); }));
    EXPECT_EQ(view->currentPage(), view->donePage());
    EXPECT_EQ(view->donePage()->title()->text(), "All 2 files are intact");
    // The done page appears as soon as the phase changes, but what it shows below the tiles waits
    // for the rows, hence a second wait.
    ASSERT_TRUE(pumpUntil(
        [&] { return view->donePage()->shownResults() == view->donePage()->emptyState(); }));
    EXPECT_EQ(view->donePage()->emptyState()->text(), "Every file matches its checksum.");
    view->donePage()->newCheckButton()->click();
    EXPECT_EQ(view->currentPage(), setup);
}

// The checksums list a.txt and b.txt and the folder has neither, which makes the model ask before
// it runs.
TEST_F(VerifyViewTest, WrongFolderQuestion) {
    makeFixture();
    makeView();
    load("Holidays/Holidays.sha256");
    // Comes after load() so that this folder is the one in force. A checksum file alone is enough
    // to run against, as the test with skipped lines does without choosing a folder.
    model->useFolder(tree.path("Empty"));
    // Esc (the last button) clears the question and starts nothing.
    prompts.alertAnswers.push_back({AlertAnswer::kThirdButton, {}});
    model->verify(false);
    ASSERT_TRUE(pumpUntil([&] { return !prompts.alerts.empty(); }));
    EXPECT_EQ(prompts.alerts[0].message, "Verify this folder?");
    EXPECT_EQ(prompts.alerts[0].informativeText,
              "None of the files are in \u201CEmpty\u201D. It may be the wrong folder, or a drive "
              "that isn\u2019t connected.");
    EXPECT_EQ(prompts.alerts[0].buttons,
              (std::vector<std::string>{"Choose Another Folder\u2026", "Verify Anyway", "Cancel"}));
    // The question is cleared from the model along with the answer, so the same one can't come up
    // again by itself.
    EXPECT_FALSE(model->wrongFolderPrompt());
    QApplication::processEvents();
    EXPECT_TRUE(model->phase().isSetup());

    // "Verify Anyway" runs without the sample.
    prompts.alertAnswers.push_back({AlertAnswer::kSecondButton, {}});
    model->verify(false);
    ASSERT_TRUE(pumpUntil([&] { return model->phase().isDone(); }));
    // One alert for each verify() call. A third would mean that the run asked again after "Verify
    // Anyway".
    EXPECT_EQ(prompts.alerts.size(), 2u);
    // Both listed files are absent from Empty, so both count as missing.
    EXPECT_EQ(view->donePage()->title()->text(), "2 files need a look");
}

// The one file that could be checked matches, yet the title speaks of the line that couldn't be
// read and not of intact files.
TEST_F(VerifyViewTest, SkippedChecksumLinesAreNeverGreen) {
    makeFixture();
    makeView();
    load("Broken/Broken.sha256");
    model->verify(true);
    ASSERT_TRUE(pumpUntil([&] { return model->phase().isDone(); }));
    VerifyDonePage* done = view->donePage();
    EXPECT_EQ(done->title()->text(), "1 checksum line couldn\u2019t be read");
    EXPECT_TRUE(done->skippedNote()->isVisibleTo(done));
    EXPECT_EQ(done->skippedNoteText()->text(),
              "1 line of \u201CBroken.sha256\u201D couldn\u2019t be read, so the files they name "
              "weren\u2019t checked.");
    // The page has no accessor for this button, so it is found by its object name, which has to
    // stay "showLinesButton".
    done->findChild<QPushButton*>("showLinesButton")->click();
    ASSERT_FALSE(prompts.alerts.empty());
    // Lines are counted from 1 in the checksum file, and the bad one follows the good line for
    // a.txt.
    EXPECT_EQ(prompts.alerts.back().informativeText, "Line 2: this is not a checksum");
    // The ok file is hidden and no other row exists, so the table is empty. The text must not
    // claim that every file matches.
    EXPECT_EQ(done->emptyState()->text(), "Click a count above to show those files.");
}

// A failed load sets the error while the setup page is up, and the line has to stay when the view
// moves on to the done page.
TEST_F(VerifyViewTest, ErrorLineUnderEveryPhase) {
    makeView();
    model->useSource(VerifySource::ofFile(tree.path("nothing-here.sha256")));
    ASSERT_TRUE(pumpUntil([&] { return model->errorText().has_value(); }));
    EXPECT_TRUE(view->errorLine()->isVisibleTo(view.get()));
    EXPECT_EQ(view->errorText()->text().toStdString(), *model->errorText());
    showResult(resultOf(mixedItems()));
    EXPECT_EQ(view->currentPage(), view->donePage());
    EXPECT_TRUE(view->errorLine()->isVisibleTo(view.get()));
}

// Feeds the page four made-up progress states and checks which lines it shows for each. Progress
// holds files done, files in all, bytes done, bytes in all, and whether the folder is still being
// listed.
TEST_F(VerifyViewTest, RunningView) {
    makeView();
    struct Row {
        Verifier::Progress progress;
        // Subtracted from the fixture's fixed `now` to get the elapsed time, from 1 to 10 seconds
        // in these rows.
        std::optional<TimePoint> started;
        std::string centre;
        std::string headline;
        // The count line stays hidden while there are no totals and during listing, even when
        // totals are known as in the second row.
        bool count;
        // Shown in the last row alone. The third has run for one second and read no bytes, so it
        // has no speed to tell.
        bool rate;
    };
    const TimePoint start = TimePoint::fromUnixSeconds(1990);
    // The ring's percentage goes by bytes, not files: 482,000,000 of 1,000,000,000 is 48%,
    // although only 10 of 40 files are done.
    const Row rows[] = {
        {{0, 0, 0, 0, false}, start, "\u2026", "Reading files\u2026", false, false},
        {{0, 40, 0, 900, true},
         start,
         "\u2026",
         "Listing the folder\u2019s files\u2026",
         false,
         false},
        {{0, 1, 0, 5000, false},
         TimePoint::fromUnixSeconds(1999),
         "0%",
         "Reading files\u2026",
         true,
         false},
        {{10, 40, 482'000'000, 1'000'000'000, false},
         start,
         "48%",
         "Reading files\u2026",
         true,
         true},
    };
    for (const Row& row : rows) {
        model->showProgressForTesting(row.progress, row.started);
        VerifyRunningPage* running = view->runningPage();
        EXPECT_EQ(view->currentPage(), running);
        EXPECT_EQ(running->ring()->state().centre, row.centre);
        EXPECT_EQ(running->headline()->text().toStdString(), row.headline);
        EXPECT_EQ(running->countLine()->isVisibleTo(running), row.count) << row.centre;
        EXPECT_EQ(running->rateLine()->isVisibleTo(running), row.rate) << row.centre;
    }
    // The page still shows the last row of the table, so the texts are checked against its
    // numbers.
    EXPECT_EQ(view->runningPage()->countLine()->text().toStdString(),
              "10 of 40 files, " + bytes.byteCountText(482'000'000) + " of " +
                  bytes.byteCountText(1'000'000'000));
    // 482,000,000 bytes in 10 seconds are 48,200,000 a second. The remaining 518,000,000 would
    // take about 10.7 seconds, which is worded as 10.
    EXPECT_EQ(view->runningPage()->rateLine()->text().toStdString(),
              bytes.byteCountText(48'200'000) + "/s, about 10 seconds left");
}

TEST_F(VerifyViewTest, DoneViewTitlesTilesAndTable) {
    makeView();
    // Everything except ok, set explicitly so that the row counts below start from a known filter.
    model->setShownStatuses(
        {Status::changed, Status::missing, Status::newFile, Status::unreadable});
    showResult(resultOf(mixedItems()));
    VerifyDonePage* done = view->donePage();
    // Six items less the two ok ones.
    EXPECT_EQ(done->title()->text(), "4 files need a look");
    EXPECT_EQ(done->detail()->text().toStdString(), "\u201CHolidays\u201D against the checksums, " +
                                                        bytes.byteCountText(3'456'789'012) +
                                                        " read in 2 minutes, 5 seconds.");
    for (Status status : VerifyResult::allStatuses)
        EXPECT_TRUE(done->tile(status)->isVisibleTo(done));
    EXPECT_EQ(done->tile(Status::ok)->count(), 2);
    EXPECT_FALSE(done->tile(Status::ok)->isChecked());
    EXPECT_EQ(done->tile(Status::ok)->toolTip(), "Show the ok files. Same checksum as saved.");
    EXPECT_EQ(done->tile(Status::ok)->accessibleName(), "OK, 2");
    EXPECT_TRUE(done->tile(Status::changed)->isChecked());
    EXPECT_EQ(done->shownResults()->objectName(), "resultsFrame");
    // The four rows that aren't ok; the tile counts the ok files even while their rows are hidden.
    EXPECT_EQ(done->rowsModel()->rowCount(), 4);
    VerifyResultsTable* table = done->table();
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 22);
    EXPECT_EQ(table->columnWidth(1), 320);

    // A tile click shows the ok rows, keeping the selected row.
    table->selectRow(1);
    done->tile(Status::ok)->click();
    // Changing the filter reloads the rows in the background. Two ok rows join the four, making
    // six.
    ASSERT_TRUE(pumpUntil([&] { return done->rowsModel()->rowCount() == 6; }));
    EXPECT_TRUE(done->tile(Status::ok)->isChecked());
    // With -1 no row is pointed at, so the selection answers. The missing file was row 1 and is
    // now row 2, because an ok row came in above it.
    EXPECT_EQ(table->targetRows(-1), (std::vector<int>{2}));

    // The menu over a missing row alone: reveal disabled, one path.
    std::unique_ptr<QMenu> menu(table->makeContextMenu(2));
    // makeContextMenu() hands over a plain pointer, which the unique_ptr deletes at the end of the
    // test.
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Show in File Manager");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_EQ(menu->actions()[1]->text(), "Copy Path");
    menu->actions()[1]->trigger();
    // Copying gives the path as the checksums name it, relative to the folder, whereas showing a
    // file passes the full path.
    EXPECT_EQ(desktop.calls.back(),
              "copy text 2023/mountains/a very long folder name for the mountain "
              "trip/IMG_0107.jpg");
    // A row outside the selection counts alone.
    std::unique_ptr<QMenu> other(table->makeContextMenu(0));
    EXPECT_TRUE(other->actions()[0]->isEnabled());
    other->actions()[0]->trigger();
    EXPECT_EQ(desktop.calls.back(), "reveal all /home/u/Pictures/Holidays/2023/beach/IMG_0001.jpg");
    // Return shows the selected files; a missing one alone shows nothing.
    const size_t calls = desktop.calls.size();
    // The selection is still the missing row alone, as building a menu for row 0 did not change
    // it.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(desktop.calls.size(), calls);
    table->selectAll();
    QTest::keyClick(table, Qt::Key_Return);
    // All six rows lead to a single call, not one for each file.
    ASSERT_EQ(desktop.calls.size(), calls + 1);
    EXPECT_TRUE(desktop.calls.back().starts_with("reveal all "));

    // Unreadable at 0: four tiles.
    showResult(resultOf({item("a", Status::ok), item("b", Status::changed)}));
    EXPECT_FALSE(done->tile(Status::unreadable)->isVisibleTo(done));
    EXPECT_TRUE(done->tile(Status::newFile)->isVisibleTo(done));
    // A new-file tile stays at zero, whereas the unreadable tile is left out when there are none.
    EXPECT_EQ(done->tile(Status::newFile)->count(), 0);
    EXPECT_EQ(done->title()->text(), "1 file needs a look");

    // Stopped, and a zero-item run.
    showResult(resultOf({item("a", Status::ok)}, true));
    // The only file read is ok, but a stopped run must not claim that all files are intact.
    EXPECT_EQ(done->title()->text(), "Stopped after 1 file");
    showResult(resultOf({}));
    EXPECT_EQ(done->title()->text(), "All 0 files are intact");
}

// The names run from f/10000 to f/11233, all with five digits, so sorting as text and as numbers
// gives the same order.
TEST_F(VerifyViewTest, CopyManyPaths) {
    makeView();
    std::vector<VerifyItem> items;
    for (int i = 0; i < 1234; ++i)
        items.push_back(item("f/" + std::to_string(10000 + i), Status::missing));
    showResult(resultOf(items));
    VerifyResultsTable* table = view->donePage()->table();
    table->selectAll();
    // Row 5 is part of the selection, so the menu acts on all 1234 rows and not on that row alone.
    std::unique_ptr<QMenu> menu(table->makeContextMenu(5));
    EXPECT_EQ(menu->actions()[1]->text(), "Copy 1234 Paths");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    menu->actions()[1]->trigger();
    ASSERT_FALSE(desktop.calls.empty());
    const std::string& copied = desktop.calls.back();
    // Paths are joined by line breaks with none at the end: 1234 paths need 1233.
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 1233);
    EXPECT_TRUE(copied.ends_with("f/11233"));
}

// Walks one view through its screens in the order a user meets them. The empty setup has to come
// first, before anything is loaded.
TEST_F(VerifyViewTest, Grabs) {
    makeFixture();
    makeView();
    grabAll("setup-empty");
    load("Holidays/Holidays.sha256");
    model->useFolder(tree.path("Holidays"));
    grabAll("setup-filled");
    // Started 72 seconds before `now`, which gives a speed of about 48 million bytes a second.
    model->showProgressForTesting({812, 2040, 3'456'789'012, 7'100'000'000, false},
                                  TimePoint::fromUnixSeconds(1928));
    grabAll("running");
    model->showProgressForTesting({0, 0, 0, 0, true}, TimePoint::fromUnixSeconds(1999));
    grabAll("running-listing");
    model->setShownStatuses(
        {Status::changed, Status::missing, Status::newFile, Status::unreadable});
    // With ok rows filtered out, a run where everything passed leaves the table empty and shows
    // the sentence in its place.
    showResult(resultOf({item("a", Status::ok), item("b", Status::ok)}));
    grabAll("done-passed");
    showResult(resultOf(mixedItems()));
    grabAll("done-table");
    showResult(resultOf({item("a", Status::ok), item("b", Status::ok)}, false, 3));
    grabAll("done-skipped-lines");
    showResult(resultOf({item("a", Status::ok)}, true));
    grabAll("done-stopped");
}

// A report saved onto a FIFO nobody reads: the page offers Cancel in the
// save button's place until the save ends, and Cancel ends it.
TEST_F(VerifyViewTest, ASaveWaitingForItsReaderOffersCancel) {
    makeView();
    showResult(resultOf(mixedItems()));
    view->resize(860, 600);
    view->show();
    VerifyDonePage* done = view->donePage();
    EXPECT_TRUE(done->saveButton()->isVisibleTo(done));
    EXPECT_FALSE(done->cancelSaveButton()->isVisibleTo(done));
    // Opening a FIFO for writing waits until something opens it for reading. Nothing does, so the
    // save stays under way for as long as the test needs.
    ASSERT_EQ(::mkfifo(tree.path("pipe").c_str(), 0600), 0);
    // Queued before the export starts, since the fake prompt takes its answer from here when the
    // model asks where to save.
    prompts.saveAnswers.push_back(tree.path("pipe"));
    model->exportVerifyReport();
    ASSERT_TRUE(pumpUntil([&] { return model->isSaving(); }));
    EXPECT_FALSE(done->saveButton()->isVisibleTo(done));
    EXPECT_TRUE(done->cancelSaveButton()->isVisibleTo(done));
    grabAll("done-saving");
    QTest::mouseClick(done->cancelSaveButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !model->isSaving(); }));
    EXPECT_TRUE(done->saveButton()->isVisibleTo(done));
    EXPECT_FALSE(done->cancelSaveButton()->isVisibleTo(done));
    // Cancelling is the user's own choice, so it leaves no error behind.
    EXPECT_EQ(model->errorText(), std::nullopt);
}

// The shell releases the model when the window closes and the window's
// content after it.
TEST_F(VerifyViewTest, ModelReleasedBeforeTheView) {
    makeView(false);
    showResult(resultOf(mixedItems()));
    // The view now outlives the model it was given by reference, and must neither reach for it
    // while events run nor in its destructor.
    model.reset();
    QApplication::processEvents();
    view.reset();
}

TEST_F(VerifyViewTest, GrabOfTheQuestion) {
    // Needs the real dialogs, as the fake prompts record a question without showing a window.
    makeView(false);
    view->resize(860, 600);
    view->show();
    // Sets the question directly, so no checksums or folder are needed to bring it up.
    model->setWrongFolderPrompt("Only about 4% of the files are in \u201CBackup\u201D.");
    QDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        // The dialog opens some time after the question is set, so the top-level widgets are
        // searched again on each turn of the wait.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(widget); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(dialog->grab().save(dir + "/verify-window-question-light.png"));
    // Esc dismisses it: the question is cleared and nothing starts.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // From here on `dialog` is not touched again, as closing may have deleted it.
    ASSERT_TRUE(pumpUntil([&] { return !model->wrongFolderPrompt(); }));
    EXPECT_TRUE(model->phase().isSetup());
    EXPECT_FALSE(model->isStarting());
}

}  // namespace
}  // namespace kel
