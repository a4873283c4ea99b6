/*
 * Tests the export and print commands of the File menu and the two ways prepared pages reach a
 * printer. The menu test follows which commands are enabled as a list opens, a row is selected and
 * a sheet comes and goes. The print test has the controller build a PDF in the background, then
 * sends it to one printer as a file and to another page by page. The fixture stores a list but
 * leaves it closed, so a test has to call open() before it uses openList().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPrinter>

#include <filesystem>
#include <memory>

#include "app/export/ExportController.h"
#include "app/export/widgets/ExportCommandActions.h"
#include "app/export/widgets/ListPrinting.h"
#include "app/model/tests/support/AppHarness.h"
#include "metadata/MediaModule.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace kel::testing;
using Command = ExportCommands::Command;

class ExportCommandActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        model = readyModel(services.make(folder.file("Library.sqlite")));
        ListSpec spec;
        spec.roots = {{"/photos", true}};
        // Enough rows to fill more than one printed page, which the print test relies on. They are
        // records in the store; no such files are written.
        spec.files = 150;
        list = writeList(model->store(), spec);
        model->reloadLists();
    }
    void open() {
        model->selectList(list);
        ASSERT_TRUE(pumpUntil([&] { return model->openList() && model->openList()->totals(); }));
    }

    TemporaryFolder folder{"kel-export-commands"};
    FakeServices services{.makeExports = &ExportController::forModel};
    std::unique_ptr<AppModel> model;
    ListID list{0};
};

TEST_F(ExportCommandActionsTest, TheFileMenuGetsTheFourCommandsBeforeItsOwnItems) {
    QWidget window;
    QMenu menu;
    QAction* close = menu.addAction("Close Window");
    // `close` marks where to insert: the four commands and a separator go in front of it, which
    // makes 6 items with the one already there.
    ExportCommandActions* actions = addExportCommands(*model, menu, &window, close);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Export…"));
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Export Files to Folder…"));
    EXPECT_TRUE(items[1]->shortcut().isEmpty());
    EXPECT_EQ(items[2]->text(), QStringLiteral("Page Setup…"));
    EXPECT_EQ(items[2]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    EXPECT_EQ(items[3]->text(), QStringLiteral("Print…"));
    EXPECT_EQ(items[3]->shortcut(), QKeySequence(QKeySequence::Print));
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5], close);

    // No list: only Page Setup.
    EXPECT_FALSE(actions->action(Command::exportList)->isEnabled());
    EXPECT_FALSE(actions->action(Command::print)->isEnabled());
    EXPECT_TRUE(actions->action(Command::pageSetup)->isEnabled());

    open();
    EXPECT_TRUE(actions->action(Command::exportList)->isEnabled());
    EXPECT_TRUE(actions->action(Command::print)->isEnabled());
    // An open list is enough for exporting or printing it, but copying files also needs rows to
    // work on. Selecting one row enables the command at once, without pumping events.
    EXPECT_FALSE(actions->action(Command::exportFiles)->isEnabled());
    model->openList()->setSelection({model->openList()->orderedIDs().front()});
    EXPECT_TRUE(actions->action(Command::exportFiles)->isEnabled());

    actions->action(Command::exportFiles)->trigger();
    EXPECT_EQ(model->exports().sheet(), ExportController::Sheet::copyFiles);
    // While a sheet is up both export commands are off, so it is dismissed before the next one is
    // triggered.
    EXPECT_FALSE(actions->action(Command::exportList)->isEnabled());
    EXPECT_FALSE(actions->action(Command::exportFiles)->isEnabled());
    model->exports().dismissSheet();
    actions->action(Command::exportList)->trigger();
    EXPECT_EQ(model->exports().sheet(), ExportController::Sheet::exportList);
    model->exports().dismissSheet();
    EXPECT_EQ(actions->pageLayout().orientation(), QPageLayout::Landscape);
}

// Gives -1 for a file that can't be read as a PDF, which can't be mistaken for a page count.
int pdfPages(const std::string& path) {
    const std::optional<PdfInfo> info = mediaModule().pdfInfoOfFile(path);
    return info ? int(info->pageCount) : -1;
}

TEST_F(ExportCommandActionsTest, PrintedPagesAreThePdfTableToAFileOrDrawnPageByPage) {
    open();
    // Stays empty until the callback has run, which tells "not answered yet" from a failure held
    // inside the result.
    std::optional<ExportController::Result<FilePath>> result;
    model->exports().preparePrintPages(*model->openList(),
                                       [&](ExportController::Result<FilePath> r) { result = r; });
    ASSERT_TRUE(model->exports().job());
    EXPECT_EQ(model->exports().job()->title, "Preparing pages…");
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<FilePath>(*result));
    const FilePath pages = std::get<FilePath>(*result);
    const int count = pdfPages(pages.bytes());
    // With a single page, drawing page by page would not be put to the test.
    ASSERT_GE(count, 2);

    QPrinter toFile(QPrinter::HighResolution);
    toFile.setOutputFormat(QPrinter::PdfFormat);
    toFile.setOutputFileName(QString::fromStdString(folder / "printed.pdf"));
    EXPECT_EQ(printPages(pages, toFile), "");
    // Equal bytes show that a printer writing a PDF gets the prepared file itself, not a redrawn
    // one.
    EXPECT_EQ(readFile(folder / "printed.pdf"), readFile(pages));

    // renderPrintPages is called directly, since printPages hands a PDF printer the finished file.
    // Drawn pages differ in their bytes, so the page count is compared instead.
    QPrinter drawn(QPrinter::ScreenResolution);
    drawn.setOutputFormat(QPrinter::PdfFormat);
    drawn.setOutputFileName(QString::fromStdString(folder / "drawn.pdf"));
    drawn.setPageLayout(defaultPrintPageLayout());
    EXPECT_EQ(renderPrintPages(pages, drawn), "");
    EXPECT_EQ(pdfPages(folder / "drawn.pdf"), count);

    // Removes the folder around the pages as well, so this must come after the last read of them.
    std::filesystem::remove_all(std::filesystem::path(pages.bytes()).parent_path());
}

}  // namespace
}  // namespace kel
