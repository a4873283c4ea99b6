// The history sheets on a main window, offscreen: presented from the
// model's fields and clearing them as they close; the compare picker's
// defaults, faded rows, refused clicks and "Compare"; the compare-with
// sheet's candidates, "Compare" and "Choose Folder…"; the unreadable
// folders sheet's list, "Copy Paths" and "Show in File Manager"; grabbed at
// the first and the minimum window size, light and dark, into the build
// folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <unicode/locid.h>

#include <unistd.h>

#include "app/history/widgets/ComparePickerSheet.h"
#include "app/history/widgets/CompareWithSheet.h"
#include "app/history/widgets/HistorySheets.h"
#include "app/history/widgets/ScanRow.h"
#include "app/history/widgets/UnreadableFoldersSheet.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "store/FileStore.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;
using State = KelvaneInfo::State;

// In seconds, the unit in which the lists' creation times are given.
constexpr double kDay = 86400;

// A model over a library the tests write, a window stand-in with the
// history sheets installed, and the fakes they ask and act through.
struct SheetsWindow {
    WindowFixture fixture;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::unique_ptr<QWidget> main;
    HistorySheetsPresenter* presenter = nullptr;
    // Initialized before the constructor's body runs, so it holds the locale in force before the
    // change to en_US.
    icu::Locale savedLocale = icu::Locale::getDefault();

    explicit SheetsWindow(ScriptedScan scan = {}) {
        UErrorCode status = U_ZERO_ERROR;
        // The sheets' numbers and plurals, such as "4 items, 40 bytes", are checked as English
        // text, so the locale is fixed before the model and the sheets are made.
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        fixture.make(scan);
        main = std::make_unique<QWidget>();
        main->setAutoFillBackground(true);
        auto* fill = new QVBoxLayout(main.get());
        auto* label = new QLabel("main window", main.get());
        label->setAlignment(Qt::AlignCenter);
        fill->addWidget(label);
        main->resize(1240, 780);
        main->move(0, 0);
        main->show();
        presenter = installHistorySheets(app(), prompts, desktop, main.get());
    }
    // The window and the sheets on it go first, while the model, the prompts and the desktop they
    // use still exist. The process-wide locale is put back for the tests that follow.
    ~SheetsWindow() {
        main.reset();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale, status);
    }
    AppModel& app() { return *fixture.model; }

    TrackedFolderID folder(const std::string& path, const std::string& name = "Photos") {
        return insertFolder(app().store(), path, name);
    }
    // A list with `files` rows of 10 bytes, made and finished `created`
    // seconds after the reference date.
    ListID list(std::vector<ListRoot> roots, std::optional<TrackedFolderID> folder, double created,
                int64_t files = 1, State state = State::finished,
                const std::string& name = "List") {
        ListSpec spec;
        spec.roots = std::move(roots);
        spec.folder = folder;
        spec.created = created;
        spec.files = files;
        spec.state = state;
        const ListID id = writeList(app().store(), spec);
        // The name and the finishing time are written to the row afterwards: a list created at
        // 1000 is finished at 1030. The CASE keeps a NULL as it is, so a list without a finishing
        // time doesn't gain one here. The values are bound in the order of the question marks.
        app().store()->performWrite([&](db::Connection& c) {
            c.run(
                "UPDATE list SET name = ?, finished = CASE WHEN finished IS NULL THEN NULL "
                "ELSE ? END WHERE id = ?",
                name, created + 30, id.rawValue);
        });
        return id;
    }
    // Takes a JSON array as text and writes it straight to the row, behind the model's back; call
    // reload() after it.
    void setUnreadable(ListID list, const std::string& json) {
        app().store()->performWrite([&](db::Connection& c) {
            c.run("UPDATE list SET unreadable = ? WHERE id = ?", json, list.rawValue);
        });
    }
    // The tests write to the store directly, so the model has to read its lists again. The wait
    // covers the roots too, which are resolved separately; the compare-with sheet leaves out a
    // list that reaches the same folder through a link.
    void reload() {
        app().reloadLists();
        pumpUntil([&] { return app().rootsResolved(); });
    }

    // Hidden sheets are left out, because a closed one can remain a child of the window until it
    // is deleted.
    template <typename Sheet>
    std::vector<Sheet*> sheets() {
        std::vector<Sheet*> shown;
        for (Sheet* sheet : main->findChildren<Sheet*>())
            if (sheet->isVisible()) shown.push_back(sheet);
        return shown;
    }
    // Runs events for a moment first, so that a sheet about to open or close has done so. Null
    // means none or more than one, so a test that gets a sheet also knows it is the only one.
    template <typename Sheet>
    Sheet* sheet() {
        pumpFor(std::chrono::milliseconds(10));
        auto shown = sheets<Sheet>();
        return shown.size() == 1 ? shown.front() : nullptr;
    }

    // The window at both sizes with the sheet drawn where a window-modal
    // sheet shows: centred, below the window's top.
    void grab(const std::string& name, QWidget* sheet) {
        // The sheet is a window of its own and doesn't appear in the main window's picture, so it
        // is grabbed separately and painted in. A sheet 620 wide lands at x = 310 in the 1240
        // window, always 40 below the top.
        QDir().mkpath(KEL_GRAB_DIR);
        for (QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            main->resize(size);
            pumpFor(std::chrono::milliseconds(30));
            QPixmap picture = main->grab();
            const QPixmap face = sheet->grab();
            QPainter painter(&picture);
            const QRect frame((size.width() - face.width()) / 2, 40, face.width(), face.height());
            painter.drawPixmap(frame.topLeft(), face);
            // The window manager's frame, so the sheet stands out.
            painter.setPen(main->palette().color(QPalette::Mid));
            // The outline lies one pixel outside the sheet on every side and covers none of it:
            // drawRect draws its right and bottom lines at the left and top edge plus the full
            // width and height.
            painter.drawRect(frame.adjusted(-1, -1, 0, 0));
            painter.end();
            const QString file = QString("%1/sheets-%2-%3x%4.png")
                                     .arg(KEL_GRAB_DIR)
                                     .arg(QString::fromStdString(name))
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(picture.save(file)) << file.toStdString();
        }
        // Back to the first size, so the rest of a test doesn't depend on whether a picture was
        // taken.
        main->resize(1240, 780);
    }
};

// Photos scanned four times a day apart (1 to 4 files), a cancelled scan
// between the first two and one still running at the end.
struct PhotosScans {
    // Declared before the list of scans, as the constructor sets it first and then uses it for
    // every scan.
    TrackedFolderID folder;
    std::vector<ListID> finished;  // oldest first
    explicit PhotosScans(SheetsWindow& w) : folder(w.folder("/data/Photos")) {
        for (int i = 0; i < 4; ++i) {
            // Scan i is made i days after the first and has i + 1 files of 10 bytes, so the four
            // hold 10, 20, 30 and 40 bytes. The two scans that must not be offered have 9 files,
            // which would show in the counts if they were taken in.
            finished.push_back(w.list({{"/data/Photos"}}, folder, 1000 + i * kDay, i + 1));
            if (i == 0) w.list({{"/data/Photos"}}, folder, 1000 + 0.5 * kDay, 9, State::cancelled);
        }
        w.list({{"/data/Photos"}}, folder, 1000 + 5 * kDay, 9, State::scanning);
        w.reload();
    }
};

TEST(HistorySheetsView, PresentedFromTheFieldsAndClosedIntoThem) {
    SheetsWindow w;
    PhotosScans photos(w);
    const ListID a = photos.finished[0], b = photos.finished[1];

    w.app().setComparePickerFolder(photos.folder);
    ComparePickerSheet* picker = w.sheet<ComparePickerSheet>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isModal());
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_EQ(w.sheet<ComparePickerSheet>(), nullptr);
    // Closing works in both directions: the key closes the sheet, and the sheet clears the field
    // that opened it. If the field kept its value, the model would still ask for a sheet that is
    // gone.
    EXPECT_FALSE(w.app().comparePickerFolder());

    // Another list replaces the sheet; the replaced one's close leaves the
    // new request.
    w.app().setUnreadableSheet(a);
    w.app().setUnreadableSheet(b);
    // Gives the first sheet's close time to arrive. It must not clear the field, which by now asks
    // for b.
    pumpFor(std::chrono::milliseconds(20));
    ASSERT_EQ(w.sheets<UnreadableFoldersSheet>().size(), 1u);
    EXPECT_EQ(w.sheet<UnreadableFoldersSheet>()->list(), b);
    EXPECT_EQ(w.app().unreadableSheet(), b);
    // The same one again leaves it.
    UnreadableFoldersSheet* shown = w.sheet<UnreadableFoldersSheet>();
    w.app().setUnreadableSheet(b);
    // The same pointer shows that the sheet was left alone and not closed and built again.
    EXPECT_EQ(w.sheet<UnreadableFoldersSheet>(), shown);
    // "Done" closes it and clears the field.
    shown->doneButton()->click();
    EXPECT_EQ(w.sheet<UnreadableFoldersSheet>(), nullptr);
    EXPECT_FALSE(w.app().unreadableSheet());

    // Cleared by another writer: the sheet goes.
    w.app().setCompareWithSheet(b);
    ASSERT_NE(w.sheet<CompareWithSheet>(), nullptr);
    w.app().setCompareWithSheet(std::nullopt);
    EXPECT_EQ(w.sheet<CompareWithSheet>(), nullptr);
}

// Reads the flags from the top row down, which means from the newest scan to the oldest.
std::vector<bool> refusedRows(QListWidget* list) {
    std::vector<bool> refused;
    for (int i = 0; i < list->count(); ++i)
        refused.push_back(list->item(i)->data(ScanRow::refusedRole).toBool());
    return refused;
}

// Gives nothing for an empty selection and for several rows, so a result also says that exactly
// one row is highlighted.
std::optional<ListID> selectedScan(QListWidget* list) {
    const auto selected = list->selectedItems();
    if (selected.size() != 1) return std::nullopt;
    return ListID(selected.front()->data(ScanRow::listRole).toLongLong());
}

TEST(HistorySheetsView, ComparePickerChoosesAPairAndOpensIt) {
    SheetsWindow w;
    PhotosScans photos(w);
    const auto& scans = photos.finished;  // oldest first
    w.app().setComparePickerFolder(photos.folder);
    ComparePickerSheet* picker = w.sheet<ComparePickerSheet>();
    ASSERT_NE(picker, nullptr);
    EXPECT_GE(picker->minimumWidth(), 620);
    EXPECT_GE(picker->minimumHeight(), 380);
    EXPECT_EQ(picker->windowTitle(), "Compare Two Scans");
    EXPECT_EQ(picker->subtitleLabel()->text(),
              "See what changed in \u201cPhotos\u201d between two scans.");
    EXPECT_EQ(picker->fromList()->accessibleName(), "From scan");
    EXPECT_EQ(picker->toList()->accessibleName(), "To scan");

    // Finished scans only, newest first, the latest against the one before.
    ASSERT_EQ(picker->fromList()->count(), 4);
    // The sheet's rows run newest first and photos.finished oldest first, so row 0 is scans[3] and
    // row 3 is scans[0].
    EXPECT_TRUE(picker->toList()->item(0)->data(ScanRow::latestRole).toBool());
    EXPECT_FALSE(picker->toList()->item(1)->data(ScanRow::latestRole).toBool());
    // The difference is to the finished scan before it, which has 3 files; the cancelled and the
    // running scan with their 9 files play no part.
    EXPECT_EQ(picker->toList()->item(0)->data(ScanRow::detailRole).toString(),
              "4 items, 40 bytes, +1 since previous");
    EXPECT_EQ(picker->toList()->item(3)->data(ScanRow::detailRole).toString(),
              "1 item, 10 bytes, first scan");
    EXPECT_EQ(selectedScan(picker->toList()), scans[3]);
    EXPECT_EQ(selectedScan(picker->fromList()), scans[2]);
    // "From" has to be older than "To". With "To" on the newest scan only that scan itself, row 0,
    // is refused on the left; with "From" on row 1, that row and the two older ones are refused on
    // the right.
    EXPECT_EQ(refusedRows(picker->fromList()), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(refusedRows(picker->toList()), (std::vector<bool>{false, true, true, true}));
    // From scans[2] to scans[3]: 3 to 4 items and 30 to 40 bytes.
    EXPECT_EQ(picker->summaryLabel()->text(), "1 day apart: +1 item, +10 bytes.");
    EXPECT_TRUE(picker->compareButton()->isEnabled());

    // A refused click leaves the highlight; an accepted one moves it.
    picker->fromList()->item(0)->setSelected(true);
    EXPECT_EQ(selectedScan(picker->fromList()), scans[2]);
    // Clearing the highlight is undone as well: a column that has a choice keeps it until another
    // row is accepted.
    picker->fromList()->clearSelection();
    EXPECT_EQ(selectedScan(picker->fromList()), scans[2]);
    // Row 3 is the oldest scan, with 1 item of 10 bytes, so the pair now spans 3 days, 3 items and
    // 30 bytes. On the right only the oldest scan itself is still refused.
    picker->fromList()->item(3)->setSelected(true);
    EXPECT_EQ(selectedScan(picker->fromList()), scans[0]);
    EXPECT_EQ(picker->summaryLabel()->text(), "3 days apart: +3 items, +30 bytes.");
    EXPECT_EQ(refusedRows(picker->toList()), (std::vector<bool>{false, false, false, true}));
    w.grab("picker", picker);

    // Return presses Compare: the sheet closes, then the pair opens.
    QTest::keyClick(picker->fromList(), Qt::Key_Return);
    EXPECT_EQ(w.sheet<ComparePickerSheet>(), nullptr);
    EXPECT_FALSE(w.app().comparePickerFolder());
    ASSERT_NE(w.app().comparison(), nullptr);
    // The scan chosen under "From" becomes the base and the one under "To" the target.
    EXPECT_EQ(w.app().comparison()->base().id, scans[0]);
    EXPECT_EQ(w.app().comparison()->target().id, scans[3]);
}

TEST(HistorySheetsView, ComparePickerFollowsTheLists) {
    SheetsWindow w;
    PhotosScans photos(w);
    w.app().setComparePickerFolder(photos.folder);
    ComparePickerSheet* picker = w.sheet<ComparePickerSheet>();
    ASSERT_NE(picker, nullptr);
    // The chosen "From" scan is deleted: no pair until another is chosen.
    w.app().store()->performWrite([&](db::Connection& c) {
        c.run("DELETE FROM list WHERE id = ?", photos.finished[2].rawValue);
    });
    w.reload();
    EXPECT_EQ(picker->fromList()->count(), 3);
    // The sheet stays open and doesn't put another scan in place of the deleted one; the user has
    // to pick again.
    EXPECT_EQ(picker->summaryLabel()->text(), "Pick a scan in each column.");
    EXPECT_FALSE(picker->compareButton()->isEnabled());
    // Called directly, past the disabled button: without a pair it must do nothing.
    picker->compare();
    EXPECT_EQ(w.app().comparison(), nullptr);
    // The rows are now scans[3], scans[1] and scans[0], so row 1 is older than the newest scan,
    // which "To" still holds, and completes a pair.
    picker->fromList()->item(1)->setSelected(true);
    EXPECT_TRUE(picker->compareButton()->isEnabled());

    // A folder with one finished scan: "To" on it, every "From" row faded.
    const TrackedFolderID single = w.folder("/data/Single", "Single");
    w.list({{"/data/Single"}}, single, 5000);
    w.reload();
    // The first picker is still open here. The new request replaces it, so the pointer has to be
    // fetched again.
    w.app().setComparePickerFolder(single);
    picker = w.sheet<ComparePickerSheet>();
    ASSERT_NE(picker, nullptr);
    // The only scan can't be compared with itself, so its row on the left is refused and nothing
    // is chosen there.
    EXPECT_EQ(refusedRows(picker->fromList()), std::vector<bool>{true});
    EXPECT_FALSE(selectedScan(picker->fromList()));
    EXPECT_EQ(picker->summaryLabel()->text(), "Pick a scan in each column.");
    EXPECT_FALSE(picker->compareButton()->isEnabled());
}

std::vector<std::string> candidateNames(CompareWithSheet* sheet) {
    std::vector<std::string> names;
    for (int i = 0; i < sheet->candidates()->count(); ++i)
        names.push_back(sheet->candidates()->item(i)->text().toStdString());
    return names;
}

TEST(HistorySheetsView, CompareWithOffersOtherFoldersAndComparesOrScans) {
    // The gate holds the scan that "Choose Folder…" starts further down, so the test can look at
    // the state while it runs and then let it finish.
    auto gate = std::make_shared<Gate>();
    ScriptedScan held;
    held.gate = gate;
    SheetsWindow w(held);
    TempTree tree;
    tree.dir("Photos");
    tree.dir("Backup");
    tree.dir("Elsewhere/Photos");
    ASSERT_EQ(::symlink(tree.path("Photos").bytes().c_str(), tree.path("link").bytes().c_str()), 0);
    const std::string photos = tree.path("Photos").bytes();
    const ListID base = w.list({{photos}}, std::nullopt, 1000, 1, State::finished, "Photos");
    // The same folder as the base, written in another way: through a link and with a slash at the
    // end. Comparing the path texts alone would take it for a different folder.
    w.list({{tree.path("link").bytes() + "/"}}, std::nullopt, 1100, 1, State::finished,
           "Through a link");
    const ListID backup =
        w.list({{tree.path("Backup").bytes()}}, std::nullopt, 900, 1, State::finished, "Backup");
    w.list({{tree.path("Backup").bytes()}, {photos}}, std::nullopt, 1200, 1, State::finished,
           "Two roots");
    w.list({{tree.path("Backup").bytes()}}, std::nullopt, 1300, 1, State::scanning, "Scanning");
    // A query, even an empty object, marks the list as made by a query. Its root and state would
    // otherwise make it a candidate.
    ListSpec query;
    query.roots = {{tree.path("Backup").bytes()}};
    query.query = Json::object();
    query.created = 1400;
    writeList(w.app().store(), query);
    // Shares the base's name but lies in another folder, so it has to be offered: folders are told
    // apart by where they are, not by name.
    w.list({{tree.path("Elsewhere/Photos").bytes()}}, std::nullopt, 1500, 1, State::finished,
           "Photos");
    w.reload();

    w.app().setCompareWithSheet(base);
    CompareWithSheet* sheet = w.sheet<CompareWithSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_GE(sheet->minimumWidth(), 440);
    EXPECT_GE(sheet->minimumHeight(), 320);
    EXPECT_EQ(sheet->explanationLabel()->text(),
              "Compare \u201cPhotos\u201d with another folder, such as its backup. Files are "
              "matched by their path inside each folder.");
    // Newest first; the same folder through a link, several roots, a scan
    // still running and a list made by a query are left out.
    EXPECT_EQ(candidateNames(sheet), (std::vector<std::string>{"Photos", "Backup"}));
    // The tooltip gives the full path, which tells folders of the same name apart.
    EXPECT_EQ(sheet->candidates()->item(1)->toolTip().toStdString(), tree.path("Backup").bytes());
    EXPECT_FALSE(sheet->compareButton()->isEnabled());
    EXPECT_EQ(sheet->chooseFolderButton()->toolTip(),
              "Scan another folder with this list's settings, then compare");
    w.grab("compare-with", sheet);

    // "Choose Folder…": a cancelled panel keeps the sheet.
    w.prompts.panelAnswers.push_back(std::nullopt);
    // The empty answer queued above stands for a cancelled panel. The click asks at once, so what
    // the panel was given can be checked right after it.
    sheet->chooseFolderButton()->click();
    ASSERT_EQ(w.prompts.panels.size(), 1u);
    const OpenPanel& panel = w.prompts.panels[0];
    EXPECT_EQ(panel.prompt, "Compare");
    EXPECT_EQ(panel.message, "Choose the folder to compare with, such as a backup.");
    EXPECT_TRUE(panel.chooseFolders);
    EXPECT_FALSE(panel.chooseFiles);
    EXPECT_FALSE(panel.multiple);
    EXPECT_EQ(w.sheet<CompareWithSheet>(), sheet);

    // The older candidate, and Return: this list is the base all the same.
    sheet->candidates()->item(1)->setSelected(true);
    EXPECT_TRUE(sheet->compareButton()->isEnabled());
    QTest::keyClick(sheet->candidates(), Qt::Key_Return);
    EXPECT_EQ(w.sheet<CompareWithSheet>(), nullptr);
    EXPECT_FALSE(w.app().compareWithSheet());
    ASSERT_NE(w.app().comparison(), nullptr);
    // The backup was made at 900 and the base at 1000. Unlike in the picker, age doesn't decide
    // here: the list the sheet was opened for stays the base.
    EXPECT_EQ(w.app().comparison()->base().id, base);
    EXPECT_EQ(w.app().comparison()->target().id, backup);

    // A chosen folder closes the sheet and has the model scan it, to
    // compare once the scan has finished.
    w.app().setComparison(nullptr);
    // The earlier comparison was cleared first, so one that appears later can only come from the
    // chosen folder.
    w.app().setCompareWithSheet(base);
    sheet = w.sheet<CompareWithSheet>();
    ASSERT_NE(sheet, nullptr);
    const FilePath chosen = tree.path("Backup");
    w.prompts.panelAnswers.push_back(std::vector<FilePath>{chosen});
    sheet->chooseFolderButton()->click();
    EXPECT_EQ(w.sheet<CompareWithSheet>(), nullptr);
    EXPECT_FALSE(w.app().compareWithSheet());
    // The scan has started and is held at the gate, so the missing comparison in the next check
    // doesn't depend on timing.
    ASSERT_TRUE(pumpUntil([&] { return gate->reached.load(); }));
    EXPECT_EQ(w.app().comparison(), nullptr);

    // While it scans, "Choose Folder…" is off and still says what it does.
    w.app().setCompareWithSheet(base);
    sheet = w.sheet<CompareWithSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->chooseFolderButton()->isEnabled());
    EXPECT_EQ(sheet->chooseFolderButton()->toolTip(),
              "Scan another folder with this list's settings, then compare");
    sheet->reject();

    // Once the scan has finished, the comparison opens, this list its base.
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return w.app().comparison() != nullptr; }));
    EXPECT_EQ(w.app().comparison()->base().id, base);
    // Only the beginning of the root is compared, so a slash added at its end doesn't matter.
    const std::vector<FilePath>& roots = w.app().comparison()->target().roots;
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].bytes().substr(0, chosen.bytes().size()), chosen.bytes());
}

TEST(HistorySheetsView, UnreadableFoldersCopiesAndReveals) {
    SheetsWindow w;
    const std::string longPath =
        "/data/Photos/Archive/2019/Summer holiday in the mountains/Raw files from the second "
        "camera/Unsorted";
    const ListID other = w.list({{"/data/Photos"}}, std::nullopt, 1000);
    // The paths are deliberately not in alphabetical order: the sheet keeps the order stored, so
    // row 1 is the long path.
    w.setUnreadable(other, "[\"/data/Photos/b\", \"" + longPath + "\", \"/data/Photos/a\"]");
    w.reload();

    // Another list's paths arrive from the pool; the title follows.
    w.app().setUnreadableSheet(other);
    UnreadableFoldersSheet* sheet = w.sheet<UnreadableFoldersSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_GE(sheet->minimumWidth(), 480);
    EXPECT_GE(sheet->minimumHeight(), 320);
    ASSERT_TRUE(pumpUntil([&] { return sheet->pathList()->count() == 3; }));
    EXPECT_EQ(sheet->titleLabel()->text(), "3 folders couldn't be read");
    // The row shortens a long path in the middle, so the tooltip has to give all of it.
    EXPECT_EQ(sheet->pathList()->item(1)->toolTip().toStdString(), longPath);
    EXPECT_EQ(sheet->pathList()->textElideMode(), Qt::ElideMiddle);
    EXPECT_FALSE(sheet->revealButton()->isEnabled());

    // With nothing selected, copying takes every path, while revealing is disabled.
    sheet->copyButton()->click();
    // Row 2 is selected before row 0, yet both actions give the paths in the order of the rows: b,
    // then a.
    sheet->pathList()->item(2)->setSelected(true);
    sheet->pathList()->item(0)->setSelected(true);
    EXPECT_TRUE(sheet->revealButton()->isEnabled());
    sheet->copyButton()->click();
    sheet->revealButton()->click();
    EXPECT_EQ(w.desktop.calls, (std::vector<std::string>{
                                   "copy text /data/Photos/b\n" + longPath + "\n/data/Photos/a",
                                   "copy text /data/Photos/b\n/data/Photos/a",
                                   "reveal all /data/Photos/b /data/Photos/a"}));
    sheet->pathList()->clearSelection();
    w.grab("unreadable", sheet);
    // Return on the list closes the sheet and clears the field, just as "Done" does.
    QTest::keyClick(sheet->pathList(), Qt::Key_Return);
    EXPECT_EQ(w.sheet<UnreadableFoldersSheet>(), nullptr);
    EXPECT_FALSE(w.app().unreadableSheet());

    // No record: 0 folders, an empty string copied, nothing to reveal.
    w.app().setUnreadableSheet(ListID(999));
    sheet = w.sheet<UnreadableFoldersSheet>();
    ASSERT_NE(sheet, nullptr);
    // The list stays empty here, so there is no change to wait for; a fixed time gives an answer
    // from the pool the chance to arrive.
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(sheet->titleLabel()->text(), "0 folders couldn't be read");
    sheet->copyButton()->click();
    EXPECT_EQ(w.desktop.calls.back(), "copy text ");
    EXPECT_FALSE(sheet->revealButton()->isEnabled());
    EXPECT_FALSE(w.app().presentedError());
}

TEST(HistorySheetsView, DarkPalette) {
    const QPalette saved = QApplication::palette();
    // Set for the whole application before the window is made, so the window and every sheet start
    // out dark. The inner block destroys them before the saved palette comes back.
    QApplication::setPalette(darkTestPalette());
    {
        SheetsWindow w;
        PhotosScans photos(w);
        w.app().setComparePickerFolder(photos.folder);
        ComparePickerSheet* picker = w.sheet<ComparePickerSheet>();
        ASSERT_NE(picker, nullptr);
        picker->toList()->item(1)->setSelected(false);
        picker->fromList()->item(3)->setSelected(true);
        w.grab("dark-picker", picker);
        picker->reject();

        // This one list serves two sheets: it is the candidate for the compare-with sheet, and its
        // path fills the unreadable folders sheet.
        const ListID other =
            w.list({{"/data/Other"}}, std::nullopt, 9000, 1, State::finished, "Other");
        w.setUnreadable(other,
                        "[\"/data/Other/Archive/2019/Summer holiday in the mountains/Raw files "
                        "from the second camera/Unsorted\"]");
        w.reload();
        w.app().setCompareWithSheet(photos.finished[3]);
        CompareWithSheet* with = w.sheet<CompareWithSheet>();
        ASSERT_NE(with, nullptr);
        with->candidates()->item(0)->setSelected(true);
        w.grab("dark-compare-with", with);
        with->reject();

        w.app().setUnreadableSheet(other);
        UnreadableFoldersSheet* unreadable = w.sheet<UnreadableFoldersSheet>();
        ASSERT_NE(unreadable, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return unreadable->pathList()->count() == 1; }));
        // A single folder takes the singular wording.
        EXPECT_EQ(unreadable->titleLabel()->text(), "1 folder couldn't be read");
        unreadable->pathList()->item(0)->setSelected(true);
        w.grab("dark-unreadable", unreadable);
    }
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace kel
