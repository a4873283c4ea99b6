// The row actions' windows as a user sees them, grabbed at 1240 × 780 and
// 900 × 560: the row menu with 1,234 checked rows, the Trash and New List
// questions over the window, and the preview window with an image, a
// text, a PDF and a FIFO. Also: the menu shows exactly the model's shown
// rows with their keys, and a removal pushed on a stack undoes through it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLineEdit>
#include <QPainter>

#include <unicode/locid.h>

#include "app/list/ListViewModel.h"
#include "app/list/widgets/DialogColumnPrompts.h"
#include "app/table/RowActions.h"
#include "app/table/RowTexts.h"
#include "app/table/widgets/FilePreview.h"
#include "app/table/widgets/PreviewWindow.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/table/widgets/RowMenuView.h"
#include "app/window/Prompts.h"
#include "testing/MediaFiles.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

const QSize kRowGrabSizes[] = {{1240, 780}, {900, 560}};

// KEL_GRAB_DIR has to be defined as a string literal by the build. The folder is made on each call
// because QImage::save does not create missing folders; mkpath also succeeds when the folder
// already exists.
QString rowGrabDir() {
    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    return dir;
}

// Runs the main thread's events until the condition holds, as background results arrive there. The
// condition is tested first, so one that already holds processes no events. After 20 seconds it
// gives false, so a stuck load fails the test instead of hanging it.
bool pumpRowGrab(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Sets ICU's default locale for the whole process, so it stays in force for tests that run later.
// The expected titles need it: 1234 has to come out as "1,234", with the English grouping mark.
void setEnglish() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
}

// A window-sized backdrop with `popup` drawn over it at `at` (centred
// when none), as the user sees a menu or a sheet over the window.
QImage overWindow(QWidget& popup, QSize size, std::optional<QPoint> at = std::nullopt) {
    // This widget is never shown; grab() renders it off screen, which gives the plain window
    // background at the wanted size.
    QWidget window;
    window.resize(size);
    window.setAutoFillBackground(true);
    QImage image = window.grab().toImage();
    // A popup that was never shown may not have its natural size yet, so it is fitted to its
    // contents before being drawn.
    popup.adjustSize();
    const QPixmap top = popup.grab();
    QPainter painter(&image);
    // Without a given point the popup is centred across but sits a third of the way down the free
    // height: a 300 × 150 sheet in a 900 × 560 window goes to (300, 136).
    const QPoint place =
        at ? *at : QPoint((size.width() - top.width()) / 2, (size.height() - top.height()) / 3);
    painter.drawPixmap(place, top);
    return image;
}

TEST(RowActionsGrabs, TheRowMenuShowsTheModelsShownRowsWithTheirKeys) {
    setEnglish();
    // Two separate counts feed the menu: three rows for the plain entries and 1,234 checked rows
    // for the entries that name a number.
    RowMenuFacts facts{.count = 3, .anyRow = true, .checkedCount = 1234};
    std::vector<RowMenuItem> items = rowMenuItems(facts);
    QWidget parent;
    QMenu* menu = makeRowMenu(items, &parent);
    QStringList titles;
    // The menu is flattened into one string, so a single comparison covers order, titles,
    // separators and keys. A separator becomes "-" and a key follows its title after "@", as in
    // "Preview@Space". Portable text keeps the key names the same on each platform.
    for (QAction* action : menu->actions())
        titles << (action->isSeparator()
                       ? "-"
                       : action->text() +
                             (action->shortcut().isEmpty()
                                  ? ""
                                  : "@" + action->shortcut().toString(QKeySequence::PortableText)));
    EXPECT_EQ(titles.join("|").toStdString(),
              "Open|Show in File Manager|Preview@Space|-|Copy Names|Copy Paths|Copy "
              "Files|-|Check|Check All|Uncheck All|-|Remove from List@Backspace|Move to "
              "Trash\u2026@Ctrl+Backspace|-|New List from Selection\u2026|New List from 1,234 "
              "Checked\u2026|-|Remove 1,234 Checked from List|Move 1,234 Checked to Trash\u2026");
    for (const QSize& size : kRowGrabSizes) {
        const QImage image = overWindow(*menu, size, QPoint(200, 120));
        EXPECT_TRUE(image.save(QString("%1/row-menu-%2x%3.png")
                                   .arg(rowGrabDir())
                                   .arg(size.width())
                                   .arg(size.height())));
    }
}

TEST(RowActionsGrabs, TheBinAndNewListQuestions) {
    setEnglish();
    // The alerts are filled directly from the shared texts and constants, so no row action runs
    // and nothing is moved to the Trash.
    Alert bin;
    bin.message = row_texts::binQuestion(2, "", "items");
    bin.informativeText = row_texts::binInformativeText(123456, true);
    bin.buttons = {row_texts::kMoveToBinButton, row_texts::kCancelButton};
    bin.warning = true;
    Alert newList;
    newList.message = row_texts::kNewListTitle;
    newList.informativeText = row_texts::newListInformativeText(3, true);
    newList.buttons = {row_texts::kCreateButton, row_texts::kCancelButton};
    newList.field = Alert::NameField{row_texts::newListDefaultName(std::string("Photos"), 3),
                                     {},
                                     RowActions::kNameFieldWidth,
                                     RowActions::kNameFieldHeight};
    for (const auto& [name, alert] : {std::pair{"bin", bin}, std::pair{"new-list", newList}}) {
        // The dialog has no parent, so the test deletes it itself at the end of each round. The
        // answer handler is empty because the dialog is only drawn, never answered.
        QDialog* dialog = makeAlertDialog(nullptr, alert, [](AlertAnswer) {});
        // Only the New List question has a name field. Its size is compared with plain numbers
        // before overWindow adjusts the dialog, so the field must have its size from creation.
        if (alert.field) {
            auto* field = dialog->findChild<QLineEdit*>("nameField");
            ASSERT_TRUE(field);
            EXPECT_EQ(field->size(), QSize(280, 24));
        }
        for (const QSize& size : kRowGrabSizes) {
            const QImage image = overWindow(*dialog, size);
            EXPECT_TRUE(image.save(QString("%1/row-%2-%3x%4.png")
                                       .arg(rowGrabDir())
                                       .arg(name)
                                       .arg(size.width())
                                       .arg(size.height())));
        }
        delete dialog;
    }
}

TEST(RowActionsGrabs, ThePreviewWindowForEachKind) {
    testing::TempTree tree;
    QImage picture(800, 500, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    {
        // The inner block destroys the painter before the picture is saved, so that drawing has
        // ended by then.
        QPainter painter(&picture);
        painter.setBrush(QColor(250, 200, 60));
        painter.drawEllipse(QPoint(400, 250), 150, 150);
    }
    const FilePath image = tree.path("sun.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(image.bytes())));
    const FilePath text = tree.file("notes.txt", "First line\nSecond line\n\tindented\n");
    const FilePath pdf = tree.file("doc.pdf", testing::makePdf(2));
    const FilePath fifo = tree.path("pipe");
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would wait
    // forever. The wait for loading below passes only if the preview gives up on it without such a
    // read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    PreviewController controller;
    RowTargets targets;
    for (const FilePath& path : {image, text, pdf, fifo}) {
        RowTarget target;
        target.url = path;
        targets.push_back(target);
    }
    // The order of these targets fixes the indices used below: 0 image, 1 text, 2 PDF, 3 FIFO.
    controller.items = [&] { return targets; };
    for (const QSize& size : kRowGrabSizes) {
        // Each size gets a new window on the same controller, so the controller must have been let
        // go by the previous one.
        PreviewWindow window;
        window.resize(size);
        window.open(controller);
        const char* names[] = {"image", "text", "pdf", "fifo"};
        for (int i = 0; i < 4; ++i) {
            // Opening already shows the first item, so stepping starts with the second.
            if (i > 0) window.step(1);
            EXPECT_EQ(window.index(), i);
            ASSERT_TRUE(pumpRowGrab([&] { return !window.preview().isLoading(); }));
            // Only the PDF, made with two pages, has a page text; the other kinds must leave it
            // empty.
            EXPECT_EQ(window.pageText(), i == 2 ? "Page 1 of 2" : "") << names[i];
            EXPECT_EQ(window.windowTitle(),
                      PreviewWindow::titleFor(QString::fromStdString(targets[size_t(i)].url.name()),
                                              i, 4));
            EXPECT_TRUE(window.grab().save(QString("%1/preview-%2-%3x%4.png")
                                               .arg(rowGrabDir())
                                               .arg(names[i])
                                               .arg(size.width())
                                               .arg(size.height())));
        }
        // A step past the last item stays there instead of wrapping round to the first.
        window.step(1);
        EXPECT_EQ(window.index(), 3);
        // Hiding the window is enough to end its control of the controller; it need not be
        // destroyed first.
        window.hide();
        EXPECT_FALSE(controller.isControlling());
    }
}

TEST(RowActionsGrabs, PushingARemovalDoesNotRemoveAgain) {
    // The entry's own writes would fail the test if they ran.
    auto writes = std::make_shared<RowWrites>();
    int captures = 0;
    // Stands in for the real removal and only counts its runs, which is how the test tells whether
    // the rows would have been removed again.
    writes->capture = [&](const std::vector<RowID>&) {
        ++captures;
        return RemovedRows{};
    };
    writes->restore = [](const RemovedRows&) {};
    RemovedRows removed;
    removed.rows.resize(2);
    removed.ids = {RowID(1), RowID(2)};
    QUndoStack stack;
    // The stack owns the command once it is pushed; the raw pointer stays usable as long as the
    // stack keeps the command.
    auto* command = new RemovalCommand(std::make_unique<RemovalUndo>(
        nullptr, nullptr, writes, ListViewModel::backgroundPool(), removed));
    // QUndoStack::push calls redo() at once. The rows are already gone at that point, so this
    // first redo must not capture anything, hence the count of 0 below.
    stack.push(command);
    EXPECT_EQ(stack.undoText().toStdString(), "Remove 2 Rows from List");
    EXPECT_EQ(captures, 0);
    stack.undo();
    // The undo finishes in the background, and redoing before it is done would act on a busy
    // entry.
    ASSERT_TRUE(pumpRowGrab([&] { return !command->entry().isBusy(); }));
    EXPECT_TRUE(command->entry().isUndone());
    // Unlike the redo made by the push, this one follows a real undo, so it has to remove the rows
    // and capture exactly once.
    stack.redo();
    ASSERT_TRUE(pumpRowGrab([&] { return !command->entry().isBusy(); }));
    EXPECT_EQ(captures, 1);
}

}  // namespace
}  // namespace kel
