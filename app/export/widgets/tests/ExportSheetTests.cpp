#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

#include "app/export/ExportController.h"
#include "app/export/widgets/ExportMenu.h"
#include "app/export/widgets/ExportPreviewView.h"
#include "app/export/widgets/ExportSheet.h"
#include "app/export/widgets/ExportSheetPresenter.h"
#include "app/export/widgets/FormatCards.h"
#include "app/model/tests/support/AppHarness.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace kel::testing;

// Save panels answered from a script.
class SheetPrompts : public Prompts {
  public:
    // Drops the callback, so a test that needs an alert answered can't use this class as it is.
    void ask(const ColumnAlert&, std::function<void(ColumnAlertAnswer)>) override {}
    void beep() override {}
    void confirm(const Confirmation&, std::function<void(bool)> done) override { done(false); }
    void chooseItems(const OpenPanel&, std::function<void(OpenPanelAnswer)> done) override {
        done(std::nullopt);
    }
    // Records the panel before answering, so a test can inspect it even when the answer is a
    // cancel. The answer is not used up: it holds for later panels until a test sets another.
    void chooseSaveLocation(const SavePanel& panel,
                            std::function<void(SavePanelAnswer)> done) override {
        panels.push_back(panel);
        done(answer);
    }
    std::vector<SavePanel> panels;
    SavePanelAnswer answer;
};

// Twelve photos on disk and eight text files, in one list.
ListID writePhotoList(const std::shared_ptr<FileStore>& store, const TemporaryFolder& folder) {
    const std::string root = folder.path().bytes() + "/Trip";
    QDir().mkpath(QString::fromStdString(root));
    // The name "Trip" comes back in the tests as the sheet's title placeholder and in suggested
    // file names such as "Trip.md".
    auto writer =
        store->lists().makeListWriter("Trip", profileNamed("Default"), {FilePath(root)},
                                      std::nullopt, "test", TimePoint::fromReferenceSeconds(100));
    ScanStructure structure;
    structure.roots.push_back({FilePath(root), true});
    writer->addStructure(structure);
    std::vector<FileRecord> batch;
    // Rows 0 to 11 are photos and 12 to 19 are notes. The notes exist as records alone; no text
    // file is written for them.
    for (int i = 0; i < 20; ++i) {
        const bool photo = i < 12;
        const std::string path = root + (photo ? "/photo" + std::to_string(i) + ".jpg"
                                               : "/note" + std::to_string(i) + ".txt");
        if (photo) {
            QImage image(320, 200, QImage::Format_RGB32);
            // Steps of 29 degrees give the twelve photos different hues, from 0 to 319. The circle
            // takes the opposite hue: for photo 11 that is (319 + 180) % 360 = 139.
            image.fill(QColor::fromHsv((i * 29) % 360, 120, 210));
            QPainter painter(&image);
            painter.setBrush(QColor::fromHsv((i * 29 + 180) % 360, 160, 160));
            painter.drawEllipse(QPoint(160, 100), 60, 60);
            // Painting has to end before the image is saved.
            painter.end();
            image.save(QString::fromStdString(path), "JPEG");
        }
        batch.push_back(
            fileRecord(i, path, root, 1000 * (i + 1), photo ? FileKind::image : FileKind::text));
    }
    writer->appendBatch(batch);
    writer->finish();
    return writer->listID();
}

class ExportSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        model = readyModel(services.make(folder.file("Library.sqlite")));
        const ListID id = writePhotoList(model->store(), folder);
        model->reloadLists();
        model->selectList(id);
        ASSERT_TRUE(pumpUntil([&] { return model->openList() && model->openList()->totals(); }));
        list = model->openList();
        model->exports().setPrompts(&prompts);
    }
    // Previews may still be at work in the background when a test ends. Waiting for the pool and
    // then handling the posted events lets them finish while the model and list still exist.
    void TearDown() override {
        ListViewModel::backgroundPool().waitForDone();
        QApplication::processEvents();
    }
    // Copies the current settings and changes one field, so a test's other choices survive a
    // change of kind.
    void setKind(ExportKind kind) {
        ExportSettings settings = model->exports().settings();
        settings.kind = kind;
        model->exports().setSettings(settings);
    }
    // Until the preview shows a build of the current settings.
    bool previewSettles(ExportSheet& sheet) {
        const int before = sheet.scheduler().buildsStarted();
        // The scheduler holds a build back for kDelayMs, so pumping 30 ms longer gets past that
        // delay before the content is examined.
        pumpFor(std::chrono::milliseconds(ExportPreviewScheduler::kDelayMs + 30));
        // Once the content is no longer loading, the comma expression drains the background pool
        // and pumps another 50 ms for late results such as pictures. Its value is true, so the
        // outcome is that of the wait itself.
        return pumpUntil([&] {
                   return sheet.scheduler().buildsStarted() > before - 1 &&
                          sheet.previewView()->content().kind !=
                              ExportPreviewContent::Kind::loading;
               }) &&
               (ListViewModel::backgroundPool().waitForDone(),
                pumpFor(std::chrono::milliseconds(50)), true);
    }

    TemporaryFolder folder{"kel-export-sheet"};
    FakeServices services{.makeExports = &ExportController::forModel};
    std::unique_ptr<AppModel> model;
    ListViewModel* list = nullptr;
    SheetPrompts prompts;
};

std::string grabName(ExportKind kind) {
    std::string name(rawValue(kind));
    return name;
}

// A scan of a folder tracked twice, once with the "Full audit" profile, is
// exported under the name the sidebar gives it, not the bare folder name.
TEST_F(ExportSheetTest, AFolderTrackedTwiceIsNamedAfterItsProfile) {
    ScanProfile audit = profileNamed("Full audit");
    audit.includeHidden = audit.scanPackages = true;
    const std::string root = folder.path().bytes() + "/Trip";
    // Both tracked folders have the same path and title and differ in their profile, which is what
    // makes the bare name ambiguous.
    insertFolder(model->store(), root, "Trip", std::nullopt, profileNamed("Default"), 1);
    const TrackedFolderID tracked =
        insertFolder(model->store(), root, "Trip", std::nullopt, audit, 2);
    // Ties the list to the second folder directly in the database. The model isn't told of this,
    // hence the reload after it.
    model->store()->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", tracked.rawValue,
              list->listID().rawValue);
    });
    model->reloadLists();
    ASSERT_TRUE(pumpUntil([&] { return model->folders().size() == 2; }));
    // A new view model reads the list's row after the update; the fixture's `list` was loaded
    // before the link existed.
    ListViewModel audited(model->store(), list->listID(),
                          model->store()->lists().info(list->listID()), services.preferences);
    EXPECT_EQ(ExportSheet::headerText(audited, model.get()),
              QStringLiteral("Export \u201cTrip (Full audit)\u201d"));
    EXPECT_EQ(ExportController::savePanelFor(ExportKind::xlsx, audited, model.get()).suggestedName,
              "Trip (Full audit).xlsx");
    // The settings carry no title of their own, so the title falls back to the name with the
    // profile.
    EXPECT_EQ(exportTitle(audited, ExportSettings{}, model.get()), "Trip (Full audit)");
    // Without the application model: the list's own name.
    EXPECT_EQ(defaultExportFileName(audited), "Trip");
}

// The export's save panel opens where the last export went, kept in the
// preferences, whatever panel was used in between.
TEST_F(ExportSheetTest, TheSavePanelOpensWhereTheLastExportWent) {
    setKind(ExportKind::tsv);
    const std::string out = folder.path().bytes() + "/Out";
    QDir().mkpath(QString::fromStdString(out));
    // Set before the call, because the panel is answered while exportWithSavePanel runs.
    prompts.answer = FilePath(out + "/Trip.tsv");
    model->exports().exportWithSavePanel(model->exports().settings(), *list);
    ASSERT_EQ(prompts.panels.size(), 1u);
    // Nothing has been exported yet, so the panel is given no folder to start in.
    EXPECT_EQ(prompts.panels.back().directory, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return !model->exports().job(); }));
    EXPECT_EQ(services.preferences->string("LastExportFolder"), out);
    // A cancelled second panel is enough: it is recorded with its starting folder and no further
    // export runs.
    prompts.answer = std::nullopt;
    model->exports().exportWithSavePanel(model->exports().settings(), *list);
    ASSERT_EQ(prompts.panels.size(), 2u);
    EXPECT_EQ(prompts.panels.back().directory, FilePath(out));
}

TEST_F(ExportSheetTest, GrabsOfEveryCardAndOverTheSmallestWindow) {
    QDir().mkpath(KEL_GRAB_DIR);
    // A new sheet for each kind shows that it opens with the matching card checked, not just that
    // it follows a later change.
    for (ExportKind kind : kAllExportKinds) {
        setKind(kind);
        ExportSheet sheet(*model, *list);
        sheet.show();
        ASSERT_TRUE(previewSettles(sheet)) << grabName(kind);
        EXPECT_EQ(sheet.size(), QSize(ExportSheet::kWidth, ExportSheet::kHeight));
        EXPECT_TRUE(sheet.formatCards()->card(kind)->isChecked());
        sheet.grab().save(
            QString::fromStdString(KEL_GRAB_DIR "/export-sheet-" + grabName(kind) + ".png"));
    }

    // Two kinds are also shown over the smallest window, 900 by 560, where the sheet has to fit
    // whole.
    for (ExportKind kind : {ExportKind::xlsx, ExportKind::contactSheet}) {
        setKind(kind);
        QWidget window;
        window.resize(900, 560);
        window.setAutoFillBackground(true);
        window.show();
        ExportSheet sheet(*model, *list, &window);
        sheet.show();
        ASSERT_TRUE(previewSettles(sheet));
        EXPECT_LE(sheet.width(), 900);
        EXPECT_LE(sheet.height(), 560);
        QImage picture = window.grab().toImage();
        {
            // The inner block ends the painter before the picture is saved. The window is dimmed
            // with black at alpha 60 of 255, and the sheet is then drawn centred against the top
            // edge.
            QPainter painter(&picture);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
            const QPoint at((window.width() - sheet.width()) / 2, 0);
            painter.drawPixmap(at, sheet.grab());
        }
        picture.save(QString::fromStdString(KEL_GRAB_DIR "/export-sheet-" + grabName(kind) +
                                            "-over-900x560.png"));
    }
}

// A list named with hundreds of characters (slashes too) is cut in the
// sheet's header, so the sheet keeps its size and its buttons stay within
// the smallest window.
TEST_F(ExportSheetTest, AVeryLongListNameLeavesTheButtonsReachable) {
    // Ten characters forty times make a name of 400, well over the 100 the header may have.
    std::string name;
    for (int i = 0; i < 40; ++i) name += "very/long/";
    model->renameList(list->listID(), name);
    // The new name reaches the list's info later, and the sheet must be built after that to show
    // it.
    ASSERT_TRUE(pumpUntil([&] { return list->info() && list->info()->name == name; }));
    QWidget window;
    window.resize(900, 560);
    window.setAutoFillBackground(true);
    window.show();
    ExportSheet sheet(*model, *list, &window);
    sheet.show();
    ASSERT_TRUE(previewSettles(sheet));
    EXPECT_LE(ExportSheet::headerText(*list).size(), 100);
    // The ellipsis shows that the name was cut and not merely dropped.
    EXPECT_TRUE(ExportSheet::headerText(*list).contains(QChar(0x2026)));
    EXPECT_LE(sheet.width(), 900);
    EXPECT_LE(sheet.height(), 560);
    for (QPushButton* button : {sheet.exportButton(), sheet.cancelButton()}) {
        // Maps the button into the sheet's coordinates, since its own position is relative to its
        // direct parent. contains() then demands that the whole button lies inside, not just a
        // corner.
        const QRect place(button->mapTo(&sheet, QPoint(0, 0)), button->size());
        EXPECT_TRUE(sheet.rect().contains(place)) << button->text().toStdString();
    }
    QDir().mkpath(KEL_GRAB_DIR);
    sheet.grab().save(QString::fromStdString(KEL_GRAB_DIR "/export-sheet-long-name.png"));
}

TEST_F(ExportSheetTest, SectionsFollowTheKindAndKeepHiddenValues) {
    ExportSheet sheet(*model, *list);
    sheet.show();
    // The kind is changed through the controller while the sheet is up, so this checks that the
    // sheet follows. The card clicks further down check the other direction.
    setKind(ExportKind::xlsx);
    EXPECT_TRUE(sheet.isRowShown(sheet.workbookSection()));
    EXPECT_FALSE(sheet.isRowShown(sheet.contactSection()));
    EXPECT_FALSE(sheet.isRowShown(sheet.titleField()));
    EXPECT_EQ(sheet.workbookNote()->text().toStdString(),
              "Links cost memory in Excel; turn them off for very large lists.");
    // The note under the workbook options depends on the switch: once thumbnails are on, the time
    // they take replaces the remark about links.
    sheet.thumbnailsSwitch()->click();
    EXPECT_TRUE(model->exports().settings().thumbnails);
    EXPECT_EQ(sheet.workbookNote()->text().toStdString(),
              "Thumbnails are read from every file, so large lists take longer.");

    sheet.formatCards()->card(ExportKind::contactSheet)->click();
    EXPECT_EQ(model->exports().settings().kind, ExportKind::contactSheet);
    EXPECT_FALSE(sheet.isRowShown(sheet.columnsPicker()));
    EXPECT_TRUE(sheet.isRowShown(sheet.titleField()));
    EXPECT_TRUE(sheet.isRowShown(sheet.contactSection()));
    EXPECT_EQ(sheet.perRowPicker()->currentText(), QStringLiteral("4 thumbnails"));
    // The list's name is shown as a placeholder, so the title field itself is still empty.
    EXPECT_EQ(sheet.titleField()->placeholderText(), QStringLiteral("Trip"));

    sheet.formatCards()->card(ExportKind::html)->click();
    EXPECT_TRUE(sheet.isRowShown(sheet.titleField()));
    EXPECT_FALSE(sheet.isRowShown(sheet.workbookSection()));
    sheet.formatCards()->card(ExportKind::xlsx)->click();
    EXPECT_TRUE(sheet.thumbnailsSwitch()->isChecked());  // kept while hidden

    // The columns menu: the current set, the five built-in ones, no saved ones.
    QComboBox* columns = sheet.columnsPicker();
    // Only the start is compared, which leaves the number of current columns open.
    EXPECT_TRUE(columns->itemText(0).startsWith(QStringLiteral("Current columns (")));
    // A saved set would come after the built-in ones, so "Video" in last place shows there is
    // none.
    EXPECT_EQ(columns->itemText(columns->count() - 1), QStringLiteral("Video"));
}

TEST_F(ExportSheetTest, RowsCountsAndTheCheckedWarning) {
    ExportSheet sheet(*model, *list);
    sheet.show();
    // The count of all rows arrives after the sheet is shown and is empty until then. It comes to
    // 12 photos + 8 notes = 20.
    ASSERT_TRUE(pumpUntil([&] { return sheet.allCount().has_value(); }));
    EXPECT_EQ(sheet.rowsPicker()->itemText(0), QStringLiteral("Current view (20)"));
    EXPECT_EQ(sheet.rowsPicker()->itemText(1), QStringLiteral("All rows (20)"));
    EXPECT_EQ(sheet.rowsPicker()->itemText(2), QStringLiteral("Checked rows (0)"));

    sheet.rowsPicker()->setCurrentIndex(2);
    // QComboBox sends activated when a user picks an entry, not when code sets the index, so the
    // test sends the signal itself.
    emit sheet.rowsPicker()->activated(2);
    EXPECT_EQ(model->exports().settings().rows, ExportRowScope::checked);
    EXPECT_EQ(sheet.warningLabel()->text(), QStringLiteral("No rows are checked."));
    EXPECT_FALSE(sheet.exportButton()->isEnabled());
    ASSERT_TRUE(previewSettles(sheet));
    EXPECT_EQ(sheet.previewView()->messageLabel()->text(), QStringLiteral("No rows are checked."));

    // Only the signal is sent here while the picker still stands on index 2, so the new choice has
    // to come from the signal's argument.
    emit sheet.rowsPicker()->activated(0);
    EXPECT_TRUE(sheet.warningLabel()->text().isEmpty());
    EXPECT_TRUE(sheet.exportButton()->isEnabled());
    // A job set by hand is enough to block the button, with no export running. Clearing it must
    // enable the button again.
    model->exports().setJob(ExportController::Job{"Exporting CSV…", 0, 0});
    EXPECT_FALSE(sheet.exportButton()->isEnabled());
    model->exports().setJob(std::nullopt);
    EXPECT_TRUE(sheet.exportButton()->isEnabled());
}

TEST_F(ExportSheetTest, TheExportButtonOpensTheSheetAndCancelKeepsTheChoices) {
    QWidget window;
    window.resize(1240, 780);
    // The presenter has to exist before the click: the button asks the controller for a sheet, and
    // the presenter puts it on screen.
    ExportSheetPresenter presenter(*model, &window);
    ExportMenu button(*model, *list, &window);
    window.show();
    button.click();
    ASSERT_TRUE(model->exports().sheet());
    auto* sheet = qobject_cast<ExportSheet*>(presenter.shownSheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // Choices are stored as they are made, so Escape closes the sheet without undoing the change
    // to Markdown.
    sheet->formatCards()->card(ExportKind::markdown)->click();
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(model->exports().sheet());
    EXPECT_EQ(model->exports().settings().kind, ExportKind::markdown);

    // A cancelled save panel keeps the sheet open; a chosen file closes it
    // and the export runs.
    button.click();
    // The first sheet was closed, so its pointer must not be used again; the presenter is asked
    // for the new one.
    sheet = qobject_cast<ExportSheet*>(presenter.shownSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->formatCards()->selection(), ExportKind::markdown);
    prompts.answer = std::nullopt;
    // Return works like the Export button. The cancelled panel leaves the sheet open, so the same
    // pointer is still good for the next export.
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_EQ(prompts.panels.size(), 1u);
    EXPECT_EQ(prompts.panels[0].suggestedName, "Trip.md");
    EXPECT_TRUE(model->exports().sheet());

    sheet->formatCards()->card(ExportKind::contactSheet)->click();
    const FilePath target = folder.file("Trip Contact Sheet.pdf");
    prompts.answer = target;
    sheet->exportButton()->click();
    // The sheet goes away when the file is chosen, before the export is finished; the file is
    // looked for once the controller is no longer busy.
    EXPECT_FALSE(model->exports().sheet());
    ASSERT_TRUE(pumpUntil([&] { return !model->exports().isBusy(); }));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(target.bytes())));
    EXPECT_EQ(prompts.panels.back().title, "Export Contact Sheet");
}

// Arrows move the focus and leave the choice alone: Right goes from xlsx to csv, Down from csv to
// html, and the kind is still xlsx. Space then chooses the focused card.
TEST_F(ExportSheetTest, CardsMoveWithArrowsAndChooseWithSpace) {
    ExportSheet sheet(*model, *list);
    sheet.show();
    setKind(ExportKind::xlsx);
    FormatCards* cards = sheet.formatCards();
    cards->card(ExportKind::xlsx)->setFocus();
    QTest::keyClick(cards->card(ExportKind::xlsx), Qt::Key_Right);
    // Asking the sheet for its focus widget, not the application, works even when the test window
    // is not the active one.
    EXPECT_EQ(sheet.focusWidget(), cards->card(ExportKind::csv));
    QTest::keyClick(cards->card(ExportKind::csv), Qt::Key_Down);
    EXPECT_EQ(sheet.focusWidget(), cards->card(ExportKind::html));
    EXPECT_EQ(model->exports().settings().kind, ExportKind::xlsx);
    QTest::keyClick(cards->card(ExportKind::html), Qt::Key_Space);
    EXPECT_EQ(model->exports().settings().kind, ExportKind::html);
    EXPECT_EQ(cards->card(ExportKind::html)->accessibleName(), QStringLiteral("HTML"));
    EXPECT_TRUE(cards->card(ExportKind::html)->isChecked());
}

}  // namespace
}  // namespace kel
