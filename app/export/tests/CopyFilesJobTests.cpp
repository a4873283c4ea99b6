/*
 * Tests copying a list's checked or selected files into a folder, from turning the sheet's
 * settings into engine options up to a whole job run by an ExportController. The first tests need
 * no store: a fake reader answers the record reads, and a hand-made result feeds the summary. The
 * fixture then builds a small list over real files and reaches the copy in two ways. Some tests
 * call copyFilesInChunks directly and look at its counter when it returns; others call
 * runCopyFilesJob, which works on the fixture's pool, and turn the event loop until the result
 * callback has run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>

#include <filesystem>
#include <semaphore>

#include "app/export/CopyFilesJob.h"
#include "app/list/ListViewModel.h"
#include "export/copy/FileCopyExporter.h"
#include "platform/Preferences.h"
#include "testing/Files.h"
#include "testing/StoreTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;
using Organize = CopyFilesSettings::Organize;
using Kind = FileCopyOptions::Organization::Kind;
using Style = FileCopyOptions::DateFolderStyle;
using Policy = FileCopyOptions::ConflictPolicy;

// Each row sets all three choices and names the engine values they must give. The conflict names
// differ in one place: replace becomes the policy overwrite. The three date rows use year, month
// and full in turn, so each style is seen once with an organisation that has date folders.
TEST(CopyFileOptions, TheSheetsChoicesBecomeTheEnginesOptions) {
    struct Case {
        Organize organize;
        CopyFilesSettings::DateStyle dateStyle;
        CopyFilesSettings::Conflict conflict;
        FileCopyOptions::Organization organization;
        Policy policy;
    };
    const Case cases[] = {
        {Organize::flat,
         CopyFilesSettings::DateStyle::year,
         CopyFilesSettings::Conflict::skip,
         {Kind::flat},
         Policy::skip},
        {Organize::keepStructure,
         CopyFilesSettings::DateStyle::year,
         CopyFilesSettings::Conflict::replace,
         {Kind::keepStructure},
         Policy::overwrite},
        {Organize::byKind,
         CopyFilesSettings::DateStyle::year,
         CopyFilesSettings::Conflict::keepBoth,
         {Kind::byKind},
         Policy::keepBoth},
        {Organize::byExtension,
         CopyFilesSettings::DateStyle::year,
         CopyFilesSettings::Conflict::skip,
         {Kind::byExtension},
         Policy::skip},
        {Organize::byFirstTag,
         CopyFilesSettings::DateStyle::year,
         CopyFilesSettings::Conflict::skip,
         {Kind::byFirstTag},
         Policy::skip},
        {Organize::byDateModified,
         CopyFilesSettings::DateStyle::year,
         CopyFilesSettings::Conflict::skip,
         {Kind::byDateModified, Style::year},
         Policy::skip},
        {Organize::byDateCreated,
         CopyFilesSettings::DateStyle::month,
         CopyFilesSettings::Conflict::skip,
         {Kind::byDateCreated, Style::month},
         Policy::skip},
        {Organize::byDateAdded,
         CopyFilesSettings::DateStyle::full,
         CopyFilesSettings::Conflict::skip,
         {Kind::byDateAdded, Style::full},
         Policy::skip},
    };
    for (const Case& c : cases) {
        CopyFilesSettings settings;
        settings.organize = c.organize;
        settings.dateStyle = c.dateStyle;
        settings.conflict = c.conflict;
        const FileCopyOptions options = copyFileOptions(settings);
        // Equality compares the style of the date organisations only.
        EXPECT_EQ(options.organization, c.organization) << int(c.organize);
        // The organisation is printed as a number because a scoped enum has no stream output of
        // its own.
        EXPECT_EQ(options.conflictPolicy, c.policy) << int(c.organize);
        // The settings have no field for locale or time zone, so copyFileOptions has to fill both
        // in. The test asks only that they are not empty, so it holds whatever values the machine
        // gives.
        EXPECT_FALSE(options.locale.empty());
        EXPECT_FALSE(options.timeZone.empty());
    }
}

// Hands out records for any ids, recording each chunk's size; folders
// where asked, and a cancellation after a given chunk.
class FakeRecordReader : public CopyRecordReader {
  public:
    // Notes the chunk first and cancels last, so the chunk during which the cancellation happens
    // is still returned whole, and it is left to the caller to notice the token. The records share
    // one path and differ only by their id.
    std::vector<FileRecord> read(std::span<const RowID> ids) override {
        chunks.push_back(ids.size());
        std::vector<FileRecord> out;
        for (RowID id : ids) {
            FileRecord record = foldersOnly ? folderRecord(int64_t(id.record()), "/r/d", "/r")
                                            : fileRecord(int64_t(id.record()), "/r/f", "/r");
            out.push_back(std::move(record));
        }
        if (cancelAfterChunk && chunks.size() == *cancelAfterChunk) cancel.cancel();
        return out;
    }
    std::vector<size_t> chunks;
    bool foldersOnly = false;
    // Counted from one, since it is compared with the number of chunks after the current one was
    // added: 1 cancels during the first read. Unset never cancels.
    std::optional<size_t> cancelAfterChunk;
    // Belongs to the reader so that a read can cancel the very load it serves; the tests hand its
    // token to the loader.
    CancellationSource cancel;
};

// Record numbers start at 1, so the row at index i has record i + 1.
std::vector<RowID> manyRows(ListID list, uint32_t count) {
    std::vector<RowID> ids;
    for (uint32_t i = 1; i <= count; ++i) ids.push_back(RowID(list, i));
    return ids;
}

// 2500 ids make two full chunks and a rest of 500.
TEST(CopyFilesLoading, RecordsAreReadInChunksOfAThousand) {
    FakeRecordReader reader;
    const FileCopySources records =
        loadCopyRecords(manyRows(ListID(1), 2500), reader, {}, reader.cancel.token());
    EXPECT_EQ(reader.chunks, (std::vector<size_t>{1000, 1000, 500}));
    EXPECT_EQ(records.size(), 2500u);
    // Index 1999 is the last row of the second chunk and has record 2000, which shows that the
    // chunks are joined in the order of the ids.
    EXPECT_EQ(records.record(1999).id, 2000);
}

// The first read cancels and still returns its 1000 records. The load must then throw instead of
// handing back a part of the 2500, and the single entry in chunks shows that the reader was not
// asked again.
TEST(CopyFilesLoading, CancellationIsSeenBeforeTheNextChunk) {
    FakeRecordReader reader;
    reader.cancelAfterChunk = 1;
    EXPECT_THROW(loadCopyRecords(manyRows(ListID(1), 2500), reader, {}, reader.cancel.token()),
                 CancellationError);
    EXPECT_EQ(reader.chunks, (std::vector<size_t>{1000}));
}

// Paths become counts for the copied and skipped files, while a failure keeps its reason and the
// last part of its path: /s/x/gone.txt is listed as gone.txt. The destination is the one given as
// the second argument.
TEST(CopyFilesSummaryOf, NamesTheFailuresByTheirLastComponent) {
    FileCopyResult result;
    result.copied = {FilePath("/d/a.jpg"), FilePath("/d/b.jpg")};
    result.skipped = {FilePath("/s/c.jpg")};
    result.failures = {{FilePath("/s/x/gone.txt"), "No such file or directory"}};
    result.cancelled = true;
    const CopyFilesSummary summary = makeCopyFilesSummary(result, FilePath("/d"));
    EXPECT_EQ(summary.copied, 2);
    EXPECT_EQ(summary.skipped, 1);
    // An assertion that ends the test here, because the next lines index the first failure.
    ASSERT_EQ(summary.failures.size(), 1u);
    EXPECT_EQ(summary.failures[0].name, "gone.txt");
    EXPECT_EQ(summary.failures[0].reason, "No such file or directory");
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.destination, FilePath("/d"));
}

// A list of real files: three files (one in a subfolder) and a folder row.
class CopyFilesJobTest : public ViewStoreTest {
  protected:
    // Builds from the bottom up: the base fixture with its folder and store, the files on disk,
    // the list that names them, the view model over that list, and last the controller with its
    // services.
    void SetUp() override {
        ViewStoreTest::SetUp();
        root = folder / "source";
        std::filesystem::create_directories(root + "/sub");
        writeFile(root + "/a.txt", "alpha");
        writeFile(root + "/b.txt", "beta");
        writeFile(root + "/sub/c.txt", "gamma");
        // The records 1 to 4 are the numbers row() takes; 3 is the folder. The sizes are those of
        // the texts written above, for example 5 for "alpha" and 4 for "beta".
        listID = writeList(store,
                           {fileRecord(1, root + "/a.txt", root, 5, FileKind::text),
                            fileRecord(2, root + "/b.txt", root, 4, FileKind::text),
                            folderRecord(3, root + "/sub", root),
                            fileRecord(4, root + "/sub/c.txt", root, 5, FileKind::text)},
                           root);
        list = std::make_unique<ListViewModel>(store, listID, store->lists().info(listID),
                                               preferences);
        // The totals arrive some time after the view model is made, so every test starts only once
        // they are there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->totals().has_value(); }, 20000));
        destination = FilePath(folder / "out");
        std::filesystem::create_directories(destination.c_str());
        controller = std::make_unique<ExportController>(preferences);
        controller->setApp(&app);
        ExportController::Services services;
        // Jobs run on the fixture's own pool, so a test can limit its threads and TearDown can
        // wait for it.
        services.pool = &pool;
        // Alerts are collected instead of shown, which lets a test prove that none came up.
        services.presentError = [this](const std::string& m, const std::string& d) {
            errors.emplace_back(m, d);
        };
        services.recordSuccessfulExport = [this] { ++exportsCounted; };
        controller->setServices(services);
    }
    // Both pools have to be idle before the members are destroyed, since their work may still use
    // the list or the controller. The events come last, so that whatever the finished work posted
    // to this thread runs while its targets exist.
    void TearDown() override {
        pool.waitForDone();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }
    RowID row(uint32_t record) const { return RowID(listID, record); }
    // Runs the job to its end and hands back its result.
    ExportController::Result<CopyFilesSummary> runToEnd() {
        std::optional<ExportController::Result<CopyFilesSummary>> result;
        runCopyFilesJob(*controller, *list, destination,
                        [&](ExportController::Result<CopyFilesSummary> r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        // After a timeout the check above has already failed the test. The exception put in here
        // makes a caller's check for a summary fail too, instead of reading an empty optional.
        return result.value_or(std::make_exception_ptr(std::runtime_error("no result")));
    }

    // Members are destroyed in reverse order, so the controller goes before the list, the pool and
    // this object, all of which it may point to.
    QObject app;
    QThreadPool pool;
    std::string root;
    ListID listID{0};
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    std::unique_ptr<ListViewModel> list;
    std::unique_ptr<ExportController> controller;
    FilePath destination;
    std::vector<std::pair<std::string, std::string>> errors;
    int exportsCounted = 0;
};

// One snapshot serves both choices: it is made with the scope `checked`, yet the selected row is
// found in it too. The checks are given as 2, 1 and come back as 1, 2.
TEST_F(CopyFilesJobTest, SelectedRowsAreCopiedOnlyWhenTheSettingsSaySo) {
    list->setChecked({row(2), row(1)});
    list->setSelection({row(4)});
    const ExportRows rows = makeExportRows(*list, ExportRowScope::checked);
    EXPECT_EQ(copyFileRowIDs(rows, CopyFilesSettings::Files::checked),
              (std::vector<RowID>{row(1), row(2)}));
    EXPECT_EQ(copyFileRowIDs(rows, CopyFilesSettings::Files::selected),
              (std::vector<RowID>{row(4)}));
}

// The folder row 3 is checked with two files and appears in none of the counts: it is not copied,
// skipped or failed.
TEST_F(CopyFilesJobTest, CheckedFilesAreCopiedWithoutTheFolderRowsAndIsNoExport) {
    list->setChecked({row(1), row(3), row(4)});
    CopyFilesSettings settings;
    settings.organize = Organize::keepStructure;
    controller->setCopySettings(settings);
    const auto result = runToEnd();
    ASSERT_TRUE(std::holds_alternative<CopyFilesSummary>(result));
    const CopyFilesSummary& summary = std::get<CopyFilesSummary>(result);
    EXPECT_EQ(summary.copied, 2);
    EXPECT_EQ(summary.skipped, 0);
    EXPECT_TRUE(summary.failures.empty());
    EXPECT_FALSE(summary.cancelled);
    EXPECT_EQ(summary.destination, destination);
    // The path below the list's root is kept, so source/sub/c.txt lands in out/sub although the
    // folder row itself was left out.
    EXPECT_EQ(readFile(folder / "out/a.txt"), "alpha");
    EXPECT_EQ(readFile(folder / "out/sub/c.txt"), "gamma");
    // The job must be gone once the result is there, or the second run below would be refused as
    // busy.
    EXPECT_FALSE(controller->job());
    EXPECT_EQ(exportsCounted, 0);
    EXPECT_TRUE(errors.empty());

    // Again into the same folder: both are skipped.
    const auto again = runToEnd();
    // The conflict choice is still the default, skip, so the files of the first run stay and are
    // counted as skipped.
    ASSERT_TRUE(std::holds_alternative<CopyFilesSummary>(again));
    EXPECT_EQ(std::get<CopyFilesSummary>(again).copied, 0);
    EXPECT_EQ(std::get<CopyFilesSummary>(again).skipped, 2);
}

TEST_F(CopyFilesJobTest, OnlyFoldersCopyNothingWithATotalOfZero) {
    list->setChecked({row(3)});
    const ExportRows rows = makeExportRows(*list, ExportRowScope::checked);
    ExportCounter counter;
    // Starts from a total that no copy can have, so the 0 expected below must have been set by the
    // copy.
    counter.setTotal(-1);
    const CopyFilesSummary summary =
        copyFilesInChunks(rows, CopyFilesSettings{}, destination, counter, {});
    EXPECT_EQ(counter.state(), (ExportCounter::State{0, 0}));
    EXPECT_EQ(summary.copied, 0);
    EXPECT_TRUE(summary.failures.empty());
}

// A state is the files done, then the total. Three files, one of them in the subfolder, end at 3
// of 3.
TEST_F(CopyFilesJobTest, ProgressMovesTheCounterToTheFilesDone) {
    list->setChecked({row(1), row(2), row(4)});
    const ExportRows rows = makeExportRows(*list, ExportRowScope::checked);
    ExportCounter counter;
    copyFilesInChunks(rows, CopyFilesSettings{}, destination, counter, {});
    EXPECT_EQ(counter.state(), (ExportCounter::State{3, 3}));
}

TEST_F(CopyFilesJobTest, CancelWhileCopyingStopsWithACancelledSummary) {
    // Two rows fit in one chunk, so there is no further chunk before which the load could notice
    // the cancellation. It is first seen while copying, and there it gives a summary marked as
    // cancelled instead of an exception.
    list->setChecked({row(1), row(2)});
    const ExportRows rows = makeExportRows(*list, ExportRowScope::checked);
    // The reader cancels after the last chunk: loading ends, copying stops.
    struct Reader : FakeRecordReader {
        explicit Reader(std::shared_ptr<FileStore> store) : real(std::move(store)) {}
        std::vector<FileRecord> read(std::span<const RowID> ids) override {
            // Cancels before the real read, which still returns both records; the total of 2 below
            // counts them although neither is copied.
            cancel.cancel();
            return real.read(ids);
        }
        StoreCopyRecordReader real;
    } reader(store);
    ExportCounter counter;
    const CopyFilesSummary summary = copyFilesInChunks(rows, CopyFilesSettings{}, destination,
                                                       counter, reader.cancel.token(), &reader);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.copied, 0);
    EXPECT_EQ(counter.state().total, 2);
}

// More rows than one slice: the first slice is copied before the second is
// read, the total loses the folder rows as their slice is read, and every
// file's failure (none of these files exists) reaches the summary.
TEST_F(CopyFilesJobTest, ManyRowsAreCopiedASliceAtATime) {
    std::vector<FileRecord> records;
    // Five files more than a slice holds, so the second slice has these five and the three folder
    // rows.
    const uint32_t files = uint32_t(kCopyFilesSlice) + 5;
    for (uint32_t i = 1; i <= files; ++i)
        records.push_back(fileRecord(i, root + "/gone" + std::to_string(i), root, 1));
    for (uint32_t i = files + 1; i <= files + 3; ++i)
        records.push_back(folderRecord(i, root + "/dir" + std::to_string(i), root));
    const ListID many = writeList(store, records, root, 5000);
    ListViewModel manyList(store, many, store->lists().info(many), preferences);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manyList.totals().has_value(); }, 60000));
    ListViewModel::RowSet all;
    for (uint32_t i = 1; i <= files + 3; ++i) all.insert(RowID(many, i));
    manyList.setChecked(std::move(all));

    ExportCounter counter;
    // The counter as each chunk is read.
    struct Reader : CopyRecordReader {
        Reader(std::shared_ptr<FileStore> store, ExportCounter& counter)
            : real(std::move(store)), counter(counter) {}
        std::vector<FileRecord> read(std::span<const RowID> ids) override {
            // Noted before the read, so each entry shows what the earlier slices had done when
            // this chunk was asked for.
            seen.push_back(counter.state());
            return real.read(ids);
        }
        StoreCopyRecordReader real;
        ExportCounter& counter;
        std::vector<ExportCounter::State> seen;
    } reader(store, counter);
    const CopyFilesSummary summary =
        copyFilesInChunks(makeExportRows(manyList, ExportRowScope::checked), CopyFilesSettings{},
                          destination, counter, {}, &reader);
    // One read for each chunk: the full slice takes kCopyFilesSlice / kCopyFilesChunk reads, and
    // the eight rows left over take one more.
    const size_t chunksPerSlice = kCopyFilesSlice / kCopyFilesChunk;
    ASSERT_EQ(reader.seen.size(), chunksPerSlice + 1);
    // The last read of the first slice. Nothing is copied yet, and the total still counts all rows
    // with the three folders.
    EXPECT_EQ(reader.seen[chunksPerSlice - 1], (ExportCounter::State{0, int64_t(files) + 3}));
    // The first read of the second slice. The whole first slice is done, and the folders are still
    // in the total because only this read shows that they are folders.
    EXPECT_EQ(reader.seen[chunksPerSlice],
              (ExportCounter::State{int64_t(kCopyFilesSlice), int64_t(files) + 3}));
    // A failed file counts as done, so the counter reaches its total, which has now lost the three
    // folders.
    EXPECT_EQ(counter.state(), (ExportCounter::State{int64_t(files), int64_t(files)}));
    EXPECT_EQ(summary.copied, 0);
    ASSERT_EQ(summary.failures.size(), size_t(files));
    EXPECT_EQ(summary.failures.front(), (CopyFilesSummary::Failure{"gone1", kFileCannotBeRead}));
    EXPECT_FALSE(summary.cancelled);
    EXPECT_EQ(summary.destination, destination);
}

TEST_F(CopyFilesJobTest, CancelWhileLoadingEndsWithoutSummaryOrAlert) {
    list->setChecked({row(1), row(2)});
    // The pool's one thread is held until the job has been cancelled, so
    // the body starts cancelled and stops before its first chunk.
    pool.setMaxThreadCount(1);
    // Starts at zero, so the task that holds the thread blocks until the test releases it.
    std::binary_semaphore release(0);
    pool.start([&] { release.acquire(); });
    std::optional<ExportController::Result<CopyFilesSummary>> result;
    runCopyFilesJob(*controller, *list, destination,
                    [&](ExportController::Result<CopyFilesSummary> r) { result = r; });
    // The job shows as soon as it is asked for, while its body still waits in the pool's queue.
    ASSERT_TRUE(controller->job());
    EXPECT_EQ(controller->job()->title, "Copying files…");
    // The cancellation has to come before the release; the other way round the body could start
    // copying first.
    controller->cancel();
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(*result));
    // Nothing was copied yet, so the result is the exception itself, unlike a cancellation during
    // the copy, which gives a summary.
    EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(*result)), CancellationError);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "out/a.txt"));
}

TEST_F(CopyFilesJobTest, FailuresAreListedAndNothingHalfCopiedStays) {
    list->setChecked({row(1), row(2), row(4)});
    // Removed after the list was written, so b.txt still has its record but no file. The other two
    // are copied all the same.
    std::filesystem::remove(root + "/b.txt");
    const auto result = runToEnd();
    ASSERT_TRUE(std::holds_alternative<CopyFilesSummary>(result));
    const CopyFilesSummary& summary = std::get<CopyFilesSummary>(result);
    EXPECT_EQ(summary.copied, 2);
    ASSERT_EQ(summary.failures.size(), 1u);
    EXPECT_EQ(summary.failures[0].name, "b.txt");
    EXPECT_FALSE(summary.failures[0].reason.empty());
    // The default organisation is flat, so everything lands directly in the destination and a walk
    // without subfolders sees any temporary copy left behind.
    for (const auto& entry : std::filesystem::directory_iterator(destination.c_str()))
        EXPECT_FALSE(isTemporaryCopyName(entry.path().filename().string()))
            << entry.path().filename();
}

// The missing folder is reported once for each file, inside an ordinary summary. The job itself
// does not fail, so there is no alert.
TEST_F(CopyFilesJobTest, ADestinationRemovedAfterItWasChosenFailsEachFile) {
    list->setChecked({row(1), row(2)});
    std::filesystem::remove_all(destination.c_str());
    const auto result = runToEnd();
    ASSERT_TRUE(std::holds_alternative<CopyFilesSummary>(result));
    const CopyFilesSummary& summary = std::get<CopyFilesSummary>(result);
    EXPECT_EQ(summary.copied, 0);
    ASSERT_EQ(summary.failures.size(), 2u);
    EXPECT_EQ(summary.failures[0].name, "a.txt");
    EXPECT_FALSE(summary.failures[0].reason.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(CopyFilesJobTest, AJobRunningRefusesTheCopyWithoutAnAlert) {
    list->setChecked({row(1)});
    // Set by hand: the controller counts as busy with no work behind it.
    controller->setJob(ExportController::Job{"Exporting CSV…"});
    std::optional<ExportController::Result<CopyFilesSummary>> result;
    runCopyFilesJob(*controller, *list, destination,
                    [&](ExportController::Result<CopyFilesSummary> r) { result = r; });
    // The refusal arrives inside the call, so there is nothing to wait for.
    ASSERT_TRUE(result.has_value());
    EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(*result)), ExportBusyError);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace kel
