/*
 * Tests copying the files of list rows into a folder, first the wording and then the sheet. The
 * wording functions are plain input to text, so tables of cases check them without a model. The
 * sheet tests share a fixture with an application model, four small files on disk and a list of
 * them. A choice made in a picker goes into the export controller's copy settings, and the tests
 * read it back from there. Folder panels, alerts and the file manager are fakes answered from a
 * script, and results that arrive later are awaited with pumpUntil.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <filesystem>

#include "app/export/ExportController.h"
#include "app/export/widgets/CopyFilesSheet.h"
#include "app/export/widgets/CopyFilesTexts.h"
#include "app/export/widgets/ExportSheetPresenter.h"
#include "app/list/widgets/DialogColumnPrompts.h"
#include "app/model/tests/support/AppHarness.h"
#include "app/window/tests/support/FakePrompts.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace kel::testing;
using Organize = CopyFilesSettings::Organize;
using Conflict = CopyFilesSettings::Conflict;
using Files = CopyFilesSettings::Files;

// Builds a finished run without copying anything. The destination need not exist, because these
// summaries are turned into text and alerts and no file is touched.
CopyFilesSummary summaryOf(int64_t copied, int64_t skipped, size_t failures,
                           bool cancelled = false) {
    CopyFilesSummary summary;
    summary.copied = copied;
    summary.skipped = skipped;
    // Counting from 1 makes the names match the expected texts: 8 failures give f1.jpg to f8.jpg.
    for (size_t i = 1; i <= failures; ++i)
        summary.failures.push_back({"f" + std::to_string(i) + ".jpg", "Permission denied"});
    summary.cancelled = cancelled;
    summary.destination = FilePath("/home/u/Sorted");
    return summary;
}

// The copied count alone picks singular or plural: 1 is "file", while 0 and 2 are "files". A
// cancelled run changes the sentence but still reports how many copies were made before the stop.
TEST(CopyFilesTexts, Headlines) {
    struct Case {
        CopyFilesSummary summary;
        const char* headline;
    };
    const Case cases[] = {
        {summaryOf(1, 0, 0), "Copied 1 file."},
        {summaryOf(2, 0, 0), "Copied 2 files."},
        {summaryOf(0, 0, 0), "Copied 0 files."},
        {summaryOf(1234, 0, 0), "Copied 1,234 files."},
        {summaryOf(3, 0, 0, true), "Copying stopped after 3 files."},
        {summaryOf(1, 0, 0, true), "Copying stopped after 1 file."},
    };
    for (const Case& c : cases) EXPECT_EQ(copyFilesHeadline(c.summary), c.headline);
}

TEST(CopyFilesTexts, Details) {
    struct Case {
        CopyFilesSummary summary;
        std::string details;
    };
    // The list of names stops after five failures and the rest become a number: 8 - 5 leaves "and
    // 3 more."
    const std::string eightFailures =
        "8 files couldn't be copied:\n"
        "f1.jpg: Permission denied\nf2.jpg: Permission denied\nf3.jpg: Permission denied\n"
        "f4.jpg: Permission denied\nf5.jpg: Permission denied\n"
        "and 3 more.";
    // The note about the originals stands where nothing was skipped or failed. In the mixed case
    // the skipped line comes before the failures. Six failures is the smallest number that
    // overflows the five names, giving "and 1 more."
    const Case cases[] = {
        {summaryOf(2, 0, 0), "The original files were not changed."},
        {summaryOf(0, 0, 8), eightFailures},
        {summaryOf(0, 1, 1),
         "1 file was skipped because a file with the same name is already there.\n"
         "1 file couldn't be copied:\nf1.jpg: Permission denied"},
        {summaryOf(0, 1200, 0),
         "1,200 files were skipped because files with the same names are already there."},
        {summaryOf(0, 0, 6),
         "6 files couldn't be copied:\n"
         "f1.jpg: Permission denied\nf2.jpg: Permission denied\nf3.jpg: Permission denied\n"
         "f4.jpg: Permission denied\nf5.jpg: Permission denied\nand 1 more."},
    };
    for (const Case& c : cases) EXPECT_EQ(copyFilesDetails(c.summary), c.details);

    // Skipped files alone don't turn the alert into a warning, whereas failed copies do.
    EXPECT_FALSE(copySummaryAlert(summaryOf(2, 0, 0)).warning);
    EXPECT_FALSE(copySummaryAlert(summaryOf(0, 3, 0)).warning);
    const Alert warning = copySummaryAlert(summaryOf(0, 0, 8));
    EXPECT_TRUE(warning.warning);
    // The order of the buttons matters: the test that reveals the folder answers with the second
    // button, which must stay "Show in File Manager".
    EXPECT_EQ(warning.buttons, (std::vector<std::string>{"OK", "Show in File Manager"}));
}

TEST(CopyFilesTexts, Footnotes) {
    struct Case {
        int64_t count;
        Files files;
        Organize organize;
        Conflict conflict;
        const char* footnote;
    };
    // A count of 0 replaces the whole note with a hint that depends on the files choice, so the
    // third case says nothing of paths or replacing although both are set. With a count of 1 or
    // more the sentences add up in a fixed order: the basic one, then the path sentence for
    // keepStructure, then the swap sentence for replace.
    const Case cases[] = {
        {3, Files::checked, Organize::flat, Conflict::skip,
         "Files are copied, never moved. Folders in the list are skipped."},
        {0, Files::checked, Organize::flat, Conflict::skip,
         "Check the files to copy first, or copy the selected files."},
        {0, Files::selected, Organize::keepStructure, Conflict::replace,
         "Select the files to copy first, or copy the checked files."},
        {1, Files::selected, Organize::keepStructure, Conflict::replace,
         "Files are copied, never moved. Folders in the list are skipped. Each file keeps its "
         "path below the scanned folder. A replaced file is swapped in only once its copy is "
         "complete."},
        {1, Files::checked, Organize::byKind, Conflict::replace,
         "Files are copied, never moved. Folders in the list are skipped. A replaced file is "
         "swapped in only once its copy is complete."},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case keep one case's choices from leaking into the next.
        CopyFilesSettings settings;
        settings.files = c.files;
        settings.organize = c.organize;
        settings.conflict = c.conflict;
        EXPECT_EQ(copyFilesFootnote(c.count, settings), c.footnote);
    }
    EXPECT_EQ(copyFilesChoiceTitle(Files::checked, 12345), "Checked items (12,345)");
    // The checked count is passed before the selected one. The differing numbers 3 and 1 would
    // expose a swap.
    EXPECT_EQ(copyCountFor(Files::checked, 3, 1), 3);
    EXPECT_EQ(copyCountFor(Files::selected, 3, 1), 1);
    // The sheet opens on what there is: the kept choice unless it is empty.
    EXPECT_EQ(copyFilesOpeningChoice(Files::checked, 0, 3), Files::selected);
    EXPECT_EQ(copyFilesOpeningChoice(Files::selected, 2, 0), Files::checked);
    EXPECT_EQ(copyFilesOpeningChoice(Files::checked, 2, 3), Files::checked);
    // With both counts at 0 there is nothing better to switch to, so the kept choice stands.
    EXPECT_EQ(copyFilesOpeningChoice(Files::selected, 0, 0), Files::selected);
}

// An application model with one list of `files` real files in a folder.
class CopyFilesSheetTest : public ::testing::Test {
  protected:
    // The order counts: the files and the stored list come first, then reloadLists makes the model
    // see the list, and then it can be selected. The spec's 4 files must match the loop above it,
    // as the copy test expects the first two rows to be f0 and f1.
    void SetUp() override {
        root = folder / "photos";
        std::filesystem::create_directories(root);
        // Each file holds its own number, so a copy test can tell from the content which file
        // arrived.
        for (int i = 0; i < 4; ++i)
            writeFile(root + "/f" + std::to_string(i), "file " + std::to_string(i));
        model = readyModel(services.make(folder.file("Library.sqlite")));
        ListSpec spec;
        spec.roots = {{root, true}};
        spec.files = 4;
        const ListID id = writeList(model->store(), spec);
        model->reloadLists();
        model->selectList(id);
        // The list opens and loads its rows after selectList has returned. The pointer is tested
        // first because openList() is null until then.
        ASSERT_TRUE(pumpUntil([&] {
            return model->openList() && model->openList()->totals() &&
                   model->openList()->orderedIDs().size() == 4;
        }));
        // A borrowed pointer to the model's open list; the fixture doesn't delete it.
        list = model->openList();
        rows = list->orderedIDs();
        model->exports().setPrompts(&prompts);
        model->exports().setDesktop(&desktop);
    }
    // The fakes are declared after the model, so they are destroyed before it. Clearing both
    // pointers here keeps the controller from holding addresses of dead objects.
    void TearDown() override {
        model->exports().setPrompts(nullptr);
        model->exports().setDesktop(nullptr);
    }

    TemporaryFolder folder{"kel-copy-sheet"};
    std::string root;
    FakeServices services{.makeExports = &ExportController::forModel};
    std::unique_ptr<AppModel> model;
    ListViewModel* list = nullptr;
    std::vector<RowID> rows;
    FakePrompts prompts;
    FakeDesktop desktop;
};

TEST_F(CopyFilesSheetTest, CountsFootnoteAndTheChooseButtonFollowTheRows) {
    // Three checked rows and a different selected one give the two choices unlike counts, so
    // mixed-up labels would show.
    list->setChecked({rows[0], rows[1], rows[2]});
    list->setSelection({rows[3]});
    CopyFilesSheet sheet(model->exports(), *list);
    EXPECT_EQ(sheet.filesPicker()->itemText(0), QStringLiteral("Checked items (3)"));
    EXPECT_EQ(sheet.filesPicker()->itemText(1), QStringLiteral("Selected items (1)"));
    EXPECT_TRUE(sheet.footnoteLabel()->text().startsWith(
        QStringLiteral("Files are copied, never moved. Folders in the list are skipped.")));
    EXPECT_TRUE(sheet.chooseButton()->isEnabled());

    // The sheet stays on the checked files although a row is still selected. Switching to a choice
    // that has files happens when a sheet opens, not while it is up.
    list->setChecked({});
    EXPECT_EQ(sheet.filesPicker()->itemText(0), QStringLiteral("Checked items (0)"));
    EXPECT_EQ(sheet.footnoteLabel()->text(),
              QStringLiteral("Check the files to copy first, or copy the selected files."));
    EXPECT_FALSE(sheet.chooseButton()->isEnabled());

    // Selected items: the selection alone is enough.
    sheet.filesPicker()->setCurrentIndex(1);
    EXPECT_EQ(model->exports().copySettings().files, Files::selected);
    EXPECT_TRUE(sheet.chooseButton()->isEnabled());
}

TEST_F(CopyFilesSheetTest, FoldersByShowsOnlyForDateOrganisationsAndKeepsItsValue) {
    CopyFilesSheet sheet(model->exports(), *list);
    // Entries are found by their text, so reordering the picker won't break the test. A renamed
    // entry makes findText return -1, which clears the picker and fails the checks that follow.
    sheet.organizePicker()->setCurrentIndex(sheet.organizePicker()->findText("By date created"));
    EXPECT_TRUE(sheet.showsDateStyle());
    sheet.dateStylePicker()->setCurrentIndex(sheet.dateStylePicker()->findText("Month and year"));
    EXPECT_EQ(model->exports().copySettings().dateStyle, CopyFilesSettings::DateStyle::month);
    // Leaving the date organisations hides the style picker but must not reset it: the stored
    // style is still month afterwards.
    sheet.organizePicker()->setCurrentIndex(sheet.organizePicker()->findText("By kind"));
    EXPECT_FALSE(sheet.showsDateStyle());
    EXPECT_EQ(model->exports().copySettings().organize, Organize::byKind);
    EXPECT_EQ(model->exports().copySettings().dateStyle, CopyFilesSettings::DateStyle::month);
    // The choices are saved at once: a new sheet opens with them.
    CopyFilesSheet again(model->exports(), *list);
    EXPECT_EQ(again.organizePicker()->currentText(), QStringLiteral("By kind"));
    EXPECT_EQ(again.dateStylePicker()->currentText(), QStringLiteral("Month and year"));
}

TEST_F(CopyFilesSheetTest, ThePresenterShowsTheSheetAndCancelClosesItKeepingTheChoices) {
    QWidget window;
    window.resize(900, 560);
    window.show();
    // The presenter is installed before the sheet is asked for. The test then talks to the
    // controller alone and finds the widget among the window's children.
    ExportSheetPresenter::install(*model, &window);
    model->exports().showCopyFilesSheet(*list);
    auto* sheet = window.findChild<CopyFilesSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), CopyFilesSheet::kWidth);
    // Index 2 is the replace entry, as the last check of this test shows.
    sheet->conflictPicker()->setCurrentIndex(2);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(model->exports().sheet());
    // The controller forgets the sheet at once, but a deferred deletion waits for an event loop
    // and none is running in the test. The pending deletions are therefore delivered by hand
    // before looking for the widget again.
    QTest::qWait(1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.findChild<CopyFilesSheet*>());
    EXPECT_EQ(model->exports().copySettings().conflict, Conflict::replace);
}

TEST_F(CopyFilesSheetTest, ChoosingAFolderCopiesAndTheSummaryCanRevealIt) {
    list->setChecked({rows[0], rows[1]});
    model->exports().showCopyFilesSheet(*list);

    // Cancelling the folder panel keeps the sheet.
    prompts.panelAnswers.push_back(std::nullopt);
    // The empty answer queued above stands for a cancelled panel, so the controller's sheet must
    // still be set after the call.
    chooseCopyDestination(model->exports(), *list);
    ASSERT_EQ(prompts.panels.size(), 1u);
    EXPECT_EQ(prompts.panels[0].message, "Choose the folder to copy the files into.");
    EXPECT_EQ(prompts.panels[0].prompt, "Copy");
    EXPECT_TRUE(prompts.panels[0].chooseFolders);
    EXPECT_FALSE(prompts.panels[0].chooseFiles);
    EXPECT_FALSE(prompts.panels[0].multiple);
    EXPECT_EQ(model->exports().sheet(), ExportController::Sheet::copyFiles);

    const std::string destination = folder / "out";
    std::filesystem::create_directories(destination);
    // Both answers are queued before the call that needs them. The second button on the summary
    // alert is what leads to the reveal checked below.
    prompts.panelAnswers.push_back(std::vector<FilePath>{FilePath(destination)});
    prompts.alertAnswers.push_back(AlertAnswer{AlertAnswer::kSecondButton, {}});
    chooseCopyDestination(model->exports(), *list);
    // The sheet closes as soon as a folder is chosen, while the summary alert comes after the
    // copying and has to be waited for.
    EXPECT_FALSE(model->exports().sheet());
    ASSERT_TRUE(pumpUntil([&] { return !prompts.alerts.empty(); }));
    EXPECT_EQ(prompts.alerts[0].message, "Copied 2 files.");
    EXPECT_EQ(prompts.alerts[0].informativeText, "The original files were not changed.");
    EXPECT_FALSE(prompts.alerts[0].warning);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"reveal " + destination}));
    // With the organising choice left alone, the files land directly in the destination, without a
    // "photos" folder between.
    EXPECT_EQ(readFile(destination + "/f0"), "file 0");
    EXPECT_EQ(readFile(destination + "/f1"), "file 1");
}

// Paints `dialog` (a window of its own) centred near the top of
// `window`'s picture with a thin frame, as the window-modal sheet shows.
QImage sheetOver(QWidget& window, QWidget& dialog) {
    QImage picture = window.grab().toImage();
    const QPixmap sheet = dialog.grab();
    QPainter painter(&picture);
    const QRect at((picture.width() - sheet.width()) / 2, 40, sheet.width(), sheet.height());
    // The frame is a filled rectangle one pixel larger on each side. It must be painted first, so
    // that the sheet covers all but its edge.
    painter.fillRect(at.adjusted(-1, -1, 1, 1), window.palette().color(QPalette::Mid));
    painter.drawPixmap(at.topLeft(), sheet);
    return picture;
}

// Puts the window size into the file name, as in "copy-sheet-checked-1240x780.png", so the two
// sizes don't overwrite each other. KEL_GRAB_DIR has to be a string literal, because it is joined
// to the pattern at compile time.
void saveGrab(const QImage& picture, const QString& name, QSize size) {
    QDir().mkpath(KEL_GRAB_DIR);
    picture.save(QStringLiteral(KEL_GRAB_DIR "/%1-%2x%3.png")
                     .arg(name)
                     .arg(size.width())
                     .arg(size.height()));
}

// Each picture has a block of its own, so its sheet is gone before the list and settings change
// for the next one. The checks before each grab make sure the picture shows the state it is named
// after.
TEST_F(CopyFilesSheetTest, GrabsOfTheSheetAndTheSummaryAlert) {
    for (const QSize size : {QSize(1240, 780), QSize(900, 560)}) {
        QWidget window;
        window.resize(size);
        window.setAutoFillBackground(true);
        window.show();

        // Declared inside the loop, so the second window size starts from the defaults again and
        // not from the date settings of the last sheet.
        CopyFilesSettings settings;
        model->exports().setCopySettings(settings);
        list->setChecked({rows[0], rows[1], rows[2]});
        list->setSelection({rows[3]});
        {
            CopyFilesSheet sheet(model->exports(), *list);
            sheet.show();
            ASSERT_TRUE(sheet.chooseButton()->isEnabled());
            saveGrab(sheetOver(window, sheet), "copy-sheet-checked", size);
        }
        {
            // Nothing checked: it opens on the selected row.
            list->setChecked({});
            model->exports().setCopySettings(settings);
            CopyFilesSheet sheet(model->exports(), *list);
            sheet.show();
            EXPECT_EQ(model->exports().copySettings().files, Files::selected);
            ASSERT_TRUE(sheet.chooseButton()->isEnabled());
            saveGrab(sheetOver(window, sheet), "copy-sheet-opens-on-selected", size);
        }
        {
            list->setChecked({});
            list->setSelection({});
            // Opening the sheet before this one stored Files::selected in the controller. Setting
            // the defaults again makes this sheet start from the same choice as the others.
            model->exports().setCopySettings(settings);
            CopyFilesSheet sheet(model->exports(), *list);
            sheet.show();
            ASSERT_FALSE(sheet.chooseButton()->isEnabled());
            saveGrab(sheetOver(window, sheet), "copy-sheet-nothing-to-copy", size);
            list->setSelection({rows[3]});
        }
        {
            list->setChecked({rows[0], rows[1], rows[2]});
            settings.organize = Organize::byDateModified;
            settings.dateStyle = CopyFilesSettings::DateStyle::month;
            settings.conflict = Conflict::replace;
            model->exports().setCopySettings(settings);
            CopyFilesSheet sheet(model->exports(), *list);
            sheet.show();
            ASSERT_TRUE(sheet.showsDateStyle());
            saveGrab(sheetOver(window, sheet), "copy-sheet-by-date", size);
        }
        {
            // One skipped and eight failed files give the alert its longest form: the skipped
            // line, five names and "and 3 more."
            QDialog* alert = makeAlertDialog(nullptr, copySummaryAlert(summaryOf(0, 1, 8)),
                                             [](ColumnAlertAnswer) {});
            alert->show();
            saveGrab(sheetOver(window, *alert), "copy-summary-alert", size);
            // The dialog was made without a parent, so nothing else deletes it.
            delete alert;
        }
    }
}

}  // namespace
}  // namespace kel
