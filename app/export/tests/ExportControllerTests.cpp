/*
 * Tests the controller that runs exports, clipboard copies and saved printouts as background jobs,
 * one at a time. Scripted prompts and a recording desktop replace the dialogs and the clipboard,
 * and the fixture's services collect alerts and count exports. A job reports its progress through
 * a counter, is stopped through a cancellation token and ends in a result callback; the tests turn
 * the event loop until the controller is idle, then compare the output with what Exporter gives
 * directly for the same rows and options. Other tests cover the choice of rows, the sheets, and
 * existing files, FIFOs and links as targets.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <semaphore>
#include <thread>

#include "app/export/ExportController.h"
#include "app/export/ExportPreview.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/ListViewModel.h"
#include "app/window/Desktop.h"
#include "export/Exporter.h"
#include "kit/StoreRecordSource.h"
#include "testing/Files.h"
#include "testing/StoreTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

// Answers every save panel with a scripted file, recording the panels.
class ScriptedSavePrompts : public Prompts {
  public:
    void ask(const ColumnAlert&, std::function<void(ColumnAlertAnswer)>) override {}
    void beep() override {}
    // Answers no at once, so nothing that needs a confirmation goes ahead.
    void confirm(const Confirmation&, std::function<void(bool)> done) override { done(false); }
    void chooseItems(const OpenPanel&, std::function<void(OpenPanelAnswer)> done) override {
        done(std::nullopt);
    }
    // Calls back before it returns, so a caller has already gone on with the answer when control
    // is back in the test.
    void chooseSaveLocation(const SavePanel& panel,
                            std::function<void(SavePanelAnswer)> done) override {
        panels.push_back(panel);
        done(answer);
    }
    std::vector<SavePanel> panels;
    SavePanelAnswer answer;
};

// Keeps the copied texts and touches nothing else: opening reports success, and moving to the
// trash hands back the item's own path.
class RecordingDesktop : public Desktop {
  public:
    bool open(const FilePath&) override { return true; }
    void reveal(const FilePath&) override {}
    FilePath moveToTrash(const FilePath& item) override { return item; }
    void copyText(const std::string& text) override { copied.push_back(text); }
    void copyFiles(const std::vector<FilePath>&) override {}
    std::vector<std::string> copied;
};

// The record numbers do not follow the paths. Sorted by path the records are 4, 2, 1, 3, so a test
// can tell sort order from record order. Two of them are images, for the kind filter.
std::vector<FileRecord> exportSampleRecords() {
    return {fileRecord(1, "/r/b/one.jpg", "/r", 100, FileKind::image),
            fileRecord(2, "/r/a/two.txt", "/r", 200, FileKind::text),
            fileRecord(3, "/r/c/three.jpg", "/r", 300, FileKind::image),
            fileRecord(4, "/r/a/four.pdf", "/r", 400, FileKind::pdf)};
}

// A saved list of four files and a controller whose prompts, desktop, alerts and export count the
// tests can read. The services name no pool of their own, and TearDown waits for Qt's global one.
class ExportControllerTest : public ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        listID = writeList(store, exportSampleRecords());
        list = std::make_unique<ListViewModel>(store, listID, store->lists().info(listID),
                                               preferences);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->totals().has_value(); }, 20000));
        columns = std::make_unique<ColumnLayoutStore>(preferences);
        controller = std::make_unique<ExportController>(preferences);
        controller->setApp(&app);
        ExportController::Services services;
        services.columns = columns.get();
        services.presentError = [this](const std::string& m, const std::string& d) {
            errors.emplace_back(m, d);
        };
        services.recordSuccessfulExport = [this] { ++exportsCounted; };
        controller->setServices(services);
        controller->setPrompts(&prompts);
        controller->setDesktop(&desktop);
    }
    // The callbacks refer to members of the fixture, so all work must have ended, and its posted
    // events must have run, before the members are destroyed.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }
    // Waits by running the event loop, so the end of the job can reach this thread meanwhile.
    // False after 20 seconds.
    bool idle() {
        return QTest::qWaitFor([&] { return !controller->isBusy(); }, 20000);
    }
    // The reference output: the exporter run directly over the ids of the list's view, with no job
    // or file between. A difference from it comes from the way through the controller.
    std::string expectedExport(ExportFormat format, const ExportOptions& options) {
        StoreRecordSource source(store, store->views().viewIDs(list->viewSpec()));
        return Exporter(options).exportData(source, format);
    }
    RowID row(uint32_t record) const { return RowID(listID, record); }

    QObject app;
    ListID listID{0};
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    std::unique_ptr<ListViewModel> list;
    std::unique_ptr<ColumnLayoutStore> columns;
    std::unique_ptr<ExportController> controller;
    ScriptedSavePrompts prompts;
    RecordingDesktop desktop;
    std::vector<std::pair<std::string, std::string>> errors;
    int exportsCounted = 0;
};

TEST_F(ExportControllerTest, QuickExportAsksForTheFileAndWritesTheCurrentView) {
    const std::string target = folder / "out.csv";
    prompts.answer = FilePath(target);
    controller->quickExport(ExportFormat::csv, *list);
    ASSERT_EQ(prompts.panels.size(), 1u);
    EXPECT_EQ(prompts.panels[0].title, "Export as CSV");
    // The list's name with the format's extension.
    EXPECT_EQ(prompts.panels[0].suggestedName, "List.csv");
    EXPECT_EQ(prompts.panels[0].extension, "csv");
    EXPECT_EQ(prompts.panels[0].prompt, "Export");
    // The scripted panel has answered inside quickExport, so the job is already there when the
    // call returns.
    ASSERT_TRUE(controller->job());
    EXPECT_EQ(controller->job()->title, "Exporting CSV…");
    ASSERT_TRUE(idle());
    const ExportOptions options =
        makeExportOptions(*list, columns->currentLayout(), controller->settings(), *preferences);
    EXPECT_EQ(readFile(target), expectedExport(ExportFormat::csv, options));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(exportsCounted, 1);
    EXPECT_FALSE(controller->canCancel());
    // The one-step export does not change the saved settings.
    EXPECT_EQ(controller->settings(), ExportSettings{});
}

// The preview of the current view takes the ids the list holds while they
// are its view's; once a new view is wanted it reads the view's ids again.
TEST_F(ExportControllerTest, PreviewOfTheCurrentViewSharesTheListsSettledRows) {
    // The list shares its ids only while they belong to its current view, so the test first makes
    // sure that no refresh is under way.
    ASSERT_FALSE(list->isRefreshing());
    const ExportPreviewReads settled = ExportPreviewReads::ofList(*list, ExportRowScope::view);
    // Compares the pointers and not the contents: the preview must hold the same vector as the
    // list, not an equal copy.
    EXPECT_EQ(settled.rowIDs().get(), list->sharedOrderedIDs().get());
    EXPECT_EQ(list->orderedIDs().size(), 4u);
    const ExportPreviewReads all = ExportPreviewReads::ofList(*list, ExportRowScope::all);
    EXPECT_EQ(*all.rowIDs(),
              store->views().viewIDs(makeExportRows(*list, ExportRowScope::all).all));

    list->setSearchText("one");
    // The search has been asked for but is not applied yet, so the list still holds the ids of the
    // old view. This is the moment in which sharing them would give wrong rows.
    ASSERT_TRUE(list->refreshPending() || list->isRefreshing());
    const ExportPreviewReads wanted = ExportPreviewReads::ofList(*list, ExportRowScope::view);
    const std::shared_ptr<const std::vector<RowID>> ids = wanted.rowIDs();
    EXPECT_NE(ids.get(), list->sharedOrderedIDs().get());
    // Only /r/b/one.jpg matches the new search, so the preview has asked for the wanted view and
    // not taken the four rows still in the list.
    EXPECT_EQ(*ids, std::vector<RowID>{row(1)});
}

TEST_F(ExportControllerTest, SavePanelsNameTheListAndTheFormat) {
    const struct {
        ExportKind kind;
        const char* title;
        const char* name;
    } cases[] = {
        {ExportKind::xlsx, "Export as Excel Workbook", "List.xlsx"},
        {ExportKind::tsv, "Export as Tab-Separated Text", "List.tsv"},
        {ExportKind::markdown, "Export as Markdown", "List.md"},
        {ExportKind::html, "Export as Web Page (HTML)", "List.html"},
        {ExportKind::contactSheet, "Export Contact Sheet", "List Contact Sheet.pdf"},
    };
    for (const auto& c : cases) {
        const SavePanel panel = ExportController::savePanelFor(c.kind, *list);
        EXPECT_EQ(panel.title, c.title);
        EXPECT_EQ(panel.suggestedName, c.name);
    }
    // A slash would split the suggested name into a folder and a file, so it becomes a hyphen:
    // Photos/2024 is offered as Photos-2024.
    store->lists().rename(listID, "Photos/2024");
    // The first view model was given the list's info before the renaming, so a new one is made
    // with the new info.
    ListViewModel renamed(store, listID, store->lists().info(listID), preferences);
    EXPECT_EQ(ExportController::savePanelFor(ExportKind::xlsx, renamed).suggestedName,
              "Photos-2024.xlsx");
    EXPECT_EQ(ExportController::savePanelFor(ExportKind::contactSheet, renamed).suggestedName,
              "Photos-2024 Contact Sheet.pdf");
    // With no info there is neither a folder nor a list name to take, which leaves the last
    // fallback.
    ListViewModel unnamed(store, listID, std::nullopt, preferences);
    EXPECT_EQ(defaultExportFileName(unnamed), "Kelvane");
    // The two view models above are locals and go before TearDown runs, so their background work
    // is waited for here.
    QThreadPool::globalInstance()->waitForDone();
    ListViewModel::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
}

TEST_F(ExportControllerTest, AnExistingFileIsReplacedWholeAndKeepsItsMode) {
    const std::string target = folder / "book.xlsx";
    writeFile(target, "old contents");
    ::chmod(target.c_str(), 0640);
    ExportSettings settings;
    ASSERT_TRUE(controller->startExport(settings, FilePath(target), *list));
    ASSERT_TRUE(idle());
    EXPECT_NE(readFile(target), "old contents");
    // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(readFile(target).substr(0, 2), "PK");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path().text()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos);
}

TEST_F(ExportControllerTest, AFailedExportShowsOneAlertAndLeavesTheOldFile) {
    // A destination folder removed after the dialog.
    ExportSettings csv;
    csv.kind = ExportKind::csv;
    // The folder "gone" is never made, so the export has nowhere to put its file.
    ASSERT_TRUE(controller->startExport(csv, FilePath(folder / "gone/out.csv"), *list));
    ASSERT_TRUE(idle());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "The list couldn't be exported.");
    EXPECT_FALSE(errors[0].second.empty());
    EXPECT_EQ(exportsCounted, 0);

    // The earlier file beside it is untouched by the failure.
    const std::string earlier = folder / "kept.csv";
    writeFile(earlier, "earlier");
    ASSERT_TRUE(controller->startExport(csv, FilePath(folder / "gone/kept.csv"), *list));
    ASSERT_TRUE(idle());
    EXPECT_EQ(readFile(earlier), "earlier");
    // One alert for each failed export, so the second failure brings the number to two.
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(ExportControllerTest, OneJobAtATimeAndCancelShowsNothing) {
    // Tells the test that the body runs and has set its counter, so nothing below depends on how
    // fast a thread starts.
    std::binary_semaphore entered(0);
    std::optional<ExportController::Result<int>> first;
    controller->runJob<int>(
        "Exporting Excel…", "The list couldn't be exported.", true,
        [&](const std::shared_ptr<ExportCounter>& counter, const CancellationToken& token) {
            // Both numbers are set before the semaphore is released, so they are in the counter
            // when the test goes on.
            counter->setTotal(200000);
            counter->addDone(1000);
            entered.release();
            while (!token.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Ends the way a cancelled export does, by the exception that the controller must take
            // as a cancellation and not as a failure.
            throw CancellationError();
            // Never reached, but it gives the lambda its int return type, which the throw alone
            // would not.
            return 0;
        },
        [&](ExportController::Result<int> result) { first = std::move(result); });
    entered.acquire();
    // The worker has set the counter by now, but the job's own numbers follow only as the event
    // loop runs, so they are waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->job()->total == 200000; }, 5000));
    EXPECT_EQ(controller->job()->done, 1000);

    std::optional<ExportController::Result<std::string>> refused;
    controller->copyListToPasteboard(*list, columns->currentLayout(),
                                     [&](ExportController::Result<std::string> r) { refused = r; });
    // The refusal is delivered inside the call, while the first job goes on under its own title.
    ASSERT_TRUE(refused);
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(*refused));
    EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(*refused)), ExportBusyError);
    EXPECT_EQ(controller->job()->title, "Exporting Excel…");
    EXPECT_FALSE(controller->startExport(ExportSettings{}, FilePath(folder / "x.xlsx"), *list));
    controller->quickExport(ExportFormat::csv, *list);
    // A quick export has to refuse before it asks: a user should not choose a file for an export
    // that cannot start.
    EXPECT_TRUE(prompts.panels.empty());

    // The body looks at its token every two milliseconds, so it ends soon after this.
    controller->cancel();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(*first));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(exportsCounted, 0);
    EXPECT_FALSE(controller->job());
}

TEST_F(ExportControllerTest, CopyListPutsTheViewOnTheClipboardAndIsNoExport) {
    std::optional<ExportController::Result<std::string>> result;
    controller->copyListToPasteboard(*list, columns->currentLayout(),
                                     [&](ExportController::Result<std::string> r) { result = r; });
    EXPECT_EQ(controller->job()->title, "Copying…");
    ASSERT_TRUE(idle());
    ASSERT_EQ(desktop.copied.size(), 1u);
    // The clipboard has options of its own, so the reference is built with copyListOptions and
    // written as tab-separated text.
    const ExportOptions options = copyListOptions(*list, columns->currentLayout(), *preferences);
    EXPECT_EQ(desktop.copied[0], expectedExport(ExportFormat::tsv, options));
    EXPECT_EQ(exportsCounted, 0);

    // Two exports and a copy count two.
    ExportSettings csv;
    csv.kind = ExportKind::csv;
    ASSERT_TRUE(controller->startExport(csv, FilePath(folder / "1.csv"), *list));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(controller->startExport(csv, FilePath(folder / "2.csv"), *list));
    ASSERT_TRUE(idle());
    EXPECT_EQ(exportsCounted, 2);
}

// The filter leaves only the images 1 and 3 in the view, while the checks take in 4 and 2 outside
// it. These must still be exported, in the list's order. Record 999 is not in the list and drops
// out.
TEST_F(ExportControllerTest, CheckedRowsComeInSortOrderWhateverTheView) {
    list->setFilter(QueryFilter::kind({FileKind::image}));
    // Both conditions are needed: a refresh can be pending without having started, and the view
    // would then still be the old one.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !list->isRefreshing() && !list->refreshPending(); }, 20000));
    list->setChecked({row(4), row(2), row(3), RowID(listID, 999)});
    const ExportRows rows = makeExportRows(*list, ExportRowScope::checked);
    // Sorted by path: /r/a/four.pdf, /r/a/two.txt, /r/c/three.jpg.
    EXPECT_EQ(exportRowIDs(rows), (std::vector<RowID>{row(4), row(2), row(3)}));
    const ExportRows all = makeExportRows(*list, ExportRowScope::all);
    EXPECT_EQ(exportRowIDs(all).size(), 4u);
    const ExportRows view = makeExportRows(*list, ExportRowScope::view);
    // The view's scope does follow the filter, and by path one.jpg comes before three.jpg.
    EXPECT_EQ(exportRowIDs(view), (std::vector<RowID>{row(1), row(3)}));

    // No checked rows: no query at all (a store-less snapshot would fail one).
    ExportRows none;
    none.scope = ExportRowScope::checked;
    EXPECT_TRUE(exportRowIDs(none).empty());
    EXPECT_TRUE(selectedRowIDs(none).empty());
}

TEST_F(ExportControllerTest, TheCheckedRowsSheetShowsUnlessBusy) {
    // While an export runs nothing happens.
    controller->setJob(ExportController::Job{"Exporting", 0, 10});
    controller->presentExportSheet(*list, ExportRowScope::checked);
    EXPECT_FALSE(controller->sheet().has_value());
    // A refused sheet must not leave its scope behind either, or the next export would be limited
    // to the checked rows without anyone having chosen that.
    EXPECT_NE(controller->settings().rows, ExportRowScope::checked);
    controller->setJob(std::nullopt);

    // While the copy sheet is shown neither.
    controller->showCopyFilesSheet(*list);
    controller->presentExportSheet(*list, ExportRowScope::checked);
    EXPECT_EQ(controller->sheet(), ExportController::Sheet::copyFiles);
    EXPECT_NE(controller->settings().rows, ExportRowScope::checked);
    controller->dismissSheet();

    controller->presentExportSheet(*list, ExportRowScope::checked);
    EXPECT_EQ(controller->sheet(), ExportController::Sheet::exportList);
    // The scope asked for is written into the settings, which is where the sheet finds it.
    EXPECT_EQ(controller->settings().rows, ExportRowScope::checked);
}

// The copy sheet opens on files it can copy: the choice last made when it
// has rows, else the other one; with neither, the last choice stays.
TEST_F(ExportControllerTest, TheCopySheetOpensOnTheFilesItCanCopy) {
    using Files = CopyFilesSettings::Files;
    // A case is the choice stored before, the rows checked and selected, and the choice the sheet
    // must open with.
    struct Row {
        std::string name;
        Files stored;
        ListViewModel::RowSet checked, selected;
        Files opened;
    };
    const std::vector<Row> rows = {
        {"a selection, nothing checked", Files::checked, {}, {row(1)}, Files::selected},
        {"checks, nothing selected", Files::selected, {row(1), row(3)}, {}, Files::checked},
        {"both: the last choice", Files::checked, {row(1)}, {row(3)}, Files::checked},
        {"both: the last choice", Files::selected, {row(1)}, {row(3)}, Files::selected},
        {"neither: the last choice", Files::selected, {}, {}, Files::selected},
    };
    for (const Row& r : rows) {
        // Each case sets the stored choice, the checks and the selection anew, so none depends on
        // what the one before left.
        CopyFilesSettings settings = controller->copySettings();
        settings.files = r.stored;
        controller->setCopySettings(settings);
        list->setChecked(r.checked);
        list->setSelection(r.selected);
        controller->showCopyFilesSheet(*list);
        EXPECT_EQ(controller->sheet(), ExportController::Sheet::copyFiles) << r.name;
        EXPECT_EQ(controller->copySettings().files, r.opened) << r.name;
        // Closed so that the next case opens a sheet of its own.
        controller->dismissSheet();
    }
}

// A list long enough to act on while its export runs: 200,000 rows.
class LargeExportTest : public ExportControllerTest {
  protected:
    static constexpr int64_t kRows = 200000;

    void SetUp() override {
        ExportControllerTest::SetUp();
        auto writer = store->lists().makeListWriter("Large", std::nullopt, {FilePath("/big")},
                                                    std::nullopt, std::nullopt, TimePoint::now());
        std::vector<FileRecord> batch;
        // The ids start at 0 here. The path follows from the id, a thousand files to a folder:
        // 12345 becomes "/big/part 12/file 12345.txt".
        for (int64_t id = 0; id < kRows; ++id) {
            batch.push_back(fileRecord(
                id,
                "/big/part " + std::to_string(id / 1000) + "/file " + std::to_string(id) + ".txt",
                "/big", id, FileKind::text));
            // The rows go out in batches of 5000, forty in all. Nothing is appended after the
            // loop, so kRows has to stay a multiple of the batch size or the last rows would be
            // missing.
            if (batch.size() == 5000) {
                writer->appendBatch(batch);
                batch.clear();
            }
        }
        largeID = writer->listID();
        writer->finish();
        large = std::make_unique<ListViewModel>(store, largeID, store->lists().info(largeID),
                                                preferences);
        ASSERT_TRUE(QTest::qWaitFor([&] { return large->totals().has_value(); }, 60000));
        // Makes sure that all batches arrived, because the progress checks below compare with
        // kRows.
        ASSERT_EQ(large->totals()->count, kRows);
        // Other runs may have left such folders, so the tests compare with what was there before
        // instead of expecting none.
        exportFolders = temporaryExportFolders();
    }

    // Starts an export of the large list to `target` and waits until its
    // progress shows rows written.
    void startAndWaitForProgress(ExportKind kind, const std::string& target) {
        ExportSettings settings;
        settings.kind = kind;
        ASSERT_TRUE(controller->startExport(settings, FilePath(target), *large,
                                            [&](ExportController::Result<bool> r) { result = r; }));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The job is asked for first, since it is empty when no export runs. At least 1000
                // rows done shows that writing has really begun.
                return controller->job() && controller->job()->total == kRows &&
                       controller->job()->done >= 1000;
            },
            60000));
        // Rows must still be left, or the cancellation or deletion that follows would come too
        // late and the test would prove nothing.
        EXPECT_LT(controller->job()->done, kRows);
        EXPECT_TRUE(controller->canCancel());
    }

    // What an export could leave in the temporary directory.
    static std::vector<std::string> temporaryExportFolders() {
        std::vector<std::string> names;
        for (const QString& name :
             QDir(QDir::tempPath()).entryList({"Export-*"}, QDir::Dirs | QDir::Hidden))
            names.push_back(name.toStdString());
        return names;
    }

    // The names in the test's folder.
    std::vector<std::string> folderEntries(const std::string& path) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        // A directory is walked in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    ListID largeID{0};
    std::unique_ptr<ListViewModel> large;
    std::vector<std::string> exportFolders;
    // A member and not a local, because the callback runs after startAndWaitForProgress has
    // returned.
    std::optional<ExportController::Result<bool>> result;
};

TEST_F(LargeExportTest, CancelShowsNothingAndLeavesNoFileOrTheOldOneWhole) {
    const std::string destinations = folder / "out";
    std::filesystem::create_directories(destinations);
    const std::string earlier = destinations + "/Large.xlsx";
    writeFile(earlier, "the earlier workbook");
    ::chmod(earlier.c_str(), 0640);
    // One case would replace the earlier workbook, the other would make a new file; a cancelled
    // export may do neither.
    const struct {
        const char* name;
        ExportKind kind;
    } cases[] = {{"Large.xlsx", ExportKind::xlsx}, {"New.csv", ExportKind::csv}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the outcome of the case before, so that it cannot pass for this one's.
        result.reset();
        startAndWaitForProgress(c.kind, destinations + "/" + c.name);
        EXPECT_EQ(controller->job()->title,
                  c.kind == ExportKind::xlsx ? "Exporting Excel…" : "Exporting CSV…");
        controller->cancel();
        ASSERT_TRUE(idle());
        ASSERT_TRUE(result);
        ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(*result));
        EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(*result)),
                     CancellationError);
        EXPECT_FALSE(controller->job());
        EXPECT_FALSE(controller->canCancel());
    }
    // No alert, no count, no new file, the old one whole with its mode, no
    // hidden partial file beside it, nothing left in the temporary folder.
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(exportsCounted, 0);
    // The earlier workbook is the only entry: New.csv was never put in place.
    EXPECT_EQ(folderEntries(destinations), std::vector<std::string>{"Large.xlsx"});
    EXPECT_EQ(readFile(earlier), "the earlier workbook");
    struct stat info {};
    ASSERT_EQ(::stat(earlier.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(temporaryExportFolders(), exportFolders);
}

TEST_F(LargeExportTest, AListDeletedMidwayFailsWithOneAlertAndLeavesTheEarlierFile) {
    const std::string earlier = folder / "Large.csv";
    writeFile(earlier, "the earlier export");
    startAndWaitForProgress(ExportKind::csv, earlier);
    // As the sidebar deletes it: marked at once, purged later.
    store->lists().deleteList(largeID);
    ASSERT_TRUE(idle());
    // Unlike a cancellation, a list that vanishes is a failure the user has to hear of, so there
    // is one alert, and it names the reason.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "The list couldn't be exported.");
    EXPECT_EQ(errors[0].second, "The list was deleted while it was exported.");
    EXPECT_EQ(readFile(earlier), "the earlier export");
    EXPECT_EQ(exportsCounted, 0);
    // The target lies directly in this folder, so a partial file beside it would show up here.
    for (const std::string& name : folderEntries(folder.path().text()))
        EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
    EXPECT_EQ(temporaryExportFolders(), exportFolders);
}

// Three batches, then a failure.
class FailingSource : public ExportRecordSource {
  public:
    // Agrees with the three batches of 1000, so the failure comes at the pull where a stream of
    // this size would end.
    int64_t count(const CancellationToken&) const override { return 3000; }
    std::unique_ptr<ExportBatchStream> batches() const override {
        struct Stream : ExportBatchStream {
            std::vector<FileRecord> records = std::vector<FileRecord>(1000);
            int pulled = 0;
            std::optional<ExportBatch> next(const CancellationToken&) override {
                // Counts before it compares, so pulls one to three pass and the fourth throws.
                if (++pulled > 3) throw std::runtime_error("disk gone");
                return ExportBatch(records);
            }
        };
        return std::make_unique<Stream>();
    }
};

// The wrapper adds each batch to the counter as it is pulled: three times 1000. The failing pull
// adds nothing, and its exception reaches the caller unchanged.
TEST(CountingSource, CountsThePulledBatchesUpToAFailure) {
    auto counter = std::make_shared<ExportCounter>();
    CountingSource source(std::make_shared<FailingSource>(), counter);
    EXPECT_EQ(source.count({}), 3000);
    auto stream = source.batches();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(stream->next({}));
    EXPECT_THROW(stream->next({}), std::runtime_error);
    EXPECT_EQ(counter->state().done, 3000);
}

TEST(ExportPlacement, AFinishedFileIsPutInPlaceWithoutWritingInPlace) {
    TemporaryFolder folder("kel-place");
    const std::string finished = folder / "finished.csv";
    const std::string target = folder / "target.csv";
    writeFile(finished, patternBytes(5 * 1024 * 1024));
    writeFile(target, "old");
    ::chmod(target.c_str(), 0604);
    // Taken before the file is placed, for the comparison of mode and inode below.
    struct stat before {};
    ::stat(target.c_str(), &before);
    ExportController::placeExportedFile(FilePath(finished), FilePath(target));
    // The finished file can still be read here, so placing it copies the contents and does not use
    // the source up.
    EXPECT_EQ(readFile(target), readFile(finished));
    struct stat after {};
    ::stat(target.c_str(), &after);
    // A new file would not get 0604 under the common umasks, so finding it here shows that the old
    // file's mode was carried over.
    EXPECT_EQ(after.st_mode & 0777, 0604u);
    EXPECT_NE(after.st_ino, before.st_ino);  // renamed over, never rewritten in place
    // A target in a folder that does not exist is an error; the folder is not made.
    EXPECT_THROW(ExportController::placeExportedFile(FilePath(finished),
                                                     FilePath(folder / "missing/target.csv")),
                 std::runtime_error);
    // Here the source is missing. The target must come through this failure with its contents,
    // which the comparison below checks.
    EXPECT_THROW(
        ExportController::placeExportedFile(FilePath(folder / "nothing.csv"), FilePath(target)),
        std::runtime_error);
    EXPECT_EQ(readFile(target), readFile(finished));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folder.path().text()))
        ++entries;
    // Only finished.csv and target.csv are left, so neither the success nor the two failures leave
    // a temporary file behind.
    EXPECT_EQ(entries, 2u);
}

// Everything a reader gets from the FIFO `path` until its writer closes it.
std::string readFifo(const std::string& path) {
    // Opening a FIFO for reading blocks until a writer opens it too, so the tests call this on a
    // thread of its own. If it fails, the descriptor is negative, the loop is passed over and the
    // text stays empty.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string all;
    char piece[65536];
    // A read of 0 bytes means that the writer has closed its end; an error, which is negative,
    // ends the loop as well.
    for (ssize_t n; fd >= 0 && (n = ::read(fd, piece, sizeof piece)) > 0;)
        all.append(piece, size_t(n));
    if (fd >= 0) ::close(fd);
    return all;
}

// An export to a FIFO nobody reads waits for a reader without blocking the
// job for good: Cancel ends it at once and says nothing, the FIFO stays a
// FIFO, and the next export to it reaches a reader that comes.
TEST_F(ExportControllerTest, AnExportToAFifoWithoutAReaderEndsOnCancel) {
    const std::string fifo = folder / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExportSettings csv = controller->settings();
    csv.kind = ExportKind::csv;
    controller->setSettings(csv);
    std::optional<ExportController::Result<bool>> result;
    ASSERT_TRUE(controller->startExport(controller->settings(), FilePath(fifo), *list,
                                        [&](ExportController::Result<bool> r) { result = r; }));
    // Gives the export time to reach the FIFO. It has to be busy still, because nobody reads the
    // other end.
    QTest::qWait(300);
    ASSERT_TRUE(controller->isBusy());
    controller->cancel();
    // Three seconds, where other waits here allow twenty: the cancellation must end the wait for a
    // reader promptly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 3000));
    EXPECT_TRUE(isCancellation(std::get<std::exception_ptr>(*result)));
    EXPECT_TRUE(errors.empty());
    struct stat st {};
    // lstat looks at the entry itself, to show that the cancelled export has not put a plain file
    // in its place.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    std::string got;
    // Started before the export, so a reader is there or on its way when the export opens the
    // FIFO.
    std::thread reader([&] { got = readFifo(fifo); });
    result.reset();
    ASSERT_TRUE(controller->startExport(controller->settings(), FilePath(fifo), *list,
                                        [&](ExportController::Result<bool> r) { result = r; }));
    ASSERT_TRUE(idle());
    // The reader ends once the export has closed the FIFO, and `got` may be read here only after
    // this join.
    reader.join();
    ASSERT_TRUE(result && std::holds_alternative<bool>(*result));
    const ExportOptions options =
        makeExportOptions(*list, columns->currentLayout(), controller->settings(), *preferences);
    EXPECT_EQ(got, expectedExport(ExportFormat::csv, options));
}

// Printing to a file goes the way of every output: a FIFO there is written
// to (and waited for only until Cancel), a link is followed and the file
// it names replaced, keeping its mode.
TEST_F(ExportControllerTest, PrintedPagesReachAFifoOrALinksFileAndCancelEndsTheWait) {
    const std::string pages = folder / "pages.pdf";
    writeFile(pages, "%PDF pages");
    const std::string fifo = folder / "printed.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::optional<ExportController::Result<bool>> result;
    // The same wait as for an export: with no reader the job stays busy until it is cancelled.
    controller->savePrintedPages(FilePath(pages), FilePath(fifo),
                                 [&](ExportController::Result<bool> r) { result = r; });
    QTest::qWait(200);
    ASSERT_TRUE(controller->isBusy());
    EXPECT_EQ(controller->job()->title, "Saving pages…");
    controller->cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 3000));
    EXPECT_TRUE(isCancellation(std::get<std::exception_ptr>(*result)));

    std::string got;
    std::thread reader([&] { got = readFifo(fifo); });
    result.reset();
    // Saves the same pages file again, so the cancelled attempt must have left it in place.
    controller->savePrintedPages(FilePath(pages), FilePath(fifo),
                                 [&](ExportController::Result<bool> r) { result = r; });
    ASSERT_TRUE(idle());
    reader.join();
    EXPECT_EQ(got, "%PDF pages");

    const std::string real = folder / "real.pdf";
    writeFile(real, "old");
    ::chmod(real.c_str(), 0640);
    const std::string link = folder / "link.pdf";
    // The link gives the full path of the real file, which lies in the same folder.
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    result.reset();
    controller->savePrintedPages(FilePath(pages), FilePath(link),
                                 [&](ExportController::Result<bool> r) { result = r; });
    ASSERT_TRUE(idle());
    struct stat st {};
    // lstat sees the link, which must still be a link; the stat further down follows it to the
    // file whose contents and mode are checked.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(real), "%PDF pages");
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Covers the whole test: neither the cancelled save nor the two finished ones brought up an
    // alert.
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace kel
