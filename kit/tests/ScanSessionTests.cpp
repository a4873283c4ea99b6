/*
 * Runs scan sessions against a new store in a temporary folder and checks the stored list, the
 * reported progress and what is left after a failure or a cancellation. Many tests use feed to
 * replace the scanner's stream with a fixed list of events, which makes batch sizes and row counts
 * exact; others scan a real tree built with TempTree. Events pass through ScanSession::run into
 * the list, and the tests then read it back through the store or by SQL. Where two ways of writing
 * must agree, both are run on the same input and their stored rows compared.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "kit/ScanSession.h"
#include "kit/ScanSessionFolders.h"
#include "store/history/TrackedFolder.h"
#include "store/types/FileStoreError.h"
#include "store/types/HistoryError.h"
#include "testing/StoreTestSupport.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

std::shared_ptr<FileStore> makeStore(const testing::TemporaryFolder& folder) {
    return FileStore::open(folder.file("Library.sqlite"), testing::testOptions());
}

ScanProgress progressAt(ScanProgress::Phase phase, int64_t processed) {
    ScanProgress p;
    p.phase = phase;
    // 522 is the sum of the batches of 256, 256 and 10 rows that several tests feed. It stays the
    // same whatever `processed` says.
    p.matched = 522;
    p.processed = processed;
    return p;
}

// Makes `count` records with consecutive ids from firstID. batchOf(257, 256) therefore follows
// batchOf(1, 256) without a gap, and overlapping ranges make duplicate ids. Each record has a size
// of 10, so 522 rows add up to 5220 bytes.
RecordBatch batchOf(int64_t firstID, int64_t count) {
    RecordBatch batch;
    for (int64_t id = firstID; id < firstID + count; ++id) {
        FileRecord r;
        r.id = id;
        r.url = FilePath("/scan/file" + std::to_string(id) + ".txt");
        r.scanRoot = FilePath("/scan");
        r.kind = FileKind::text;
        r.values.set(ColumnID::size, CellValue::integer(10));
        batch.push_back(std::move(r));
    }
    return batch;
}

// A structure with the single root that the records of batchOf name as their scanRoot, and no
// folders of its own.
ScanStructure structureOfScan() {
    ScanStructure s;
    s.roots.push_back(ScanStructure::Root{FilePath("/scan"), true});
    return s;
}

// A session whose stream hands out `events` and then ends (or fails).
void feed(ScanSession& session, std::vector<ScanTreeEvent> events,
          std::exception_ptr failure = nullptr) {
    // The replacement source ignores the scanner and the roots it is given. It offers the events
    // and finishes the buffer before returning the stream, so there is no producer to run and the
    // stream gets an empty thread. A null failure ends the stream normally.
    session.setEventSource(
        [events = std::move(events), failure](const Scanner&, const std::vector<FilePath>&) {
            auto buffer = std::make_shared<EventBuffer>(1000);
            for (const ScanTreeEvent& e : events) buffer->offer(e);
            buffer->finish(failure);
            return ScanTreeStream(buffer, std::thread());
        });
}

Scanner plainScanner() {
    return Scanner(ScanProfile{}, MetadataMode::modern);
}

// Searches the whole list of lists, because asking for the info of a deleted id throws instead of
// answering no.
bool listExists(FileStore& store, ListID id) {
    for (const KelvaneInfo& info : store.lists().all())
        if (info.id == id) return true;
    return false;
}

TEST(ScanSession, NamesTheListAfterTheFirstRoot) {
    struct Case {
        std::optional<std::string> name;
        std::vector<FilePath> roots;
        std::string expected;
    };
    // A given name is taken over the roots. Without one the last component of the first root
    // counts, with a trailing slash ignored; the root folder itself yields "/", and no roots at
    // all yield "Scan".
    const std::vector<Case> cases = {
        {std::nullopt, {FilePath("/home/me/Photos")}, "Photos"},
        {std::nullopt, {FilePath("/home/me/Photos/"), FilePath("/tmp")}, "Photos"},
        {std::nullopt, {}, "Scan"},
        {std::nullopt, {FilePath("/")}, "/"},
        {std::string("Mine"), {FilePath("/home/me/Photos")}, "Mine"},
        {std::string(""), {FilePath("/home/me/Photos")}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanSession::listName(c.name, c.roots), c.expected) << c.expected;
}

// run is not called here: the constructor alone has to create the list, in the scanning state and
// with the profile stored. The roots are still empty because they come with the structure during
// the run.
TEST(ScanSession, MakesTheListAtOnceWithTheGeneratorAndNoRoots) {
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    ScanSession session(store, plainScanner(), {FilePath("/home/me/Photos/")}, std::nullopt,
                        std::string(kScanGeneratorLabel));
    KelvaneInfo info = store->lists().info(session.listID());
    EXPECT_EQ(info.name, "Photos");
    EXPECT_EQ(info.state, KelvaneInfo::State::scanning);
    EXPECT_EQ(info.generator, std::optional<std::string>("Kelvane 4"));
    EXPECT_TRUE(info.roots.empty());
    EXPECT_EQ(info.profile, std::optional<ScanProfile>(ScanProfile{}));
    EXPECT_FALSE(session.trackedFolderID());
}

TEST(ScanSession, ReportsProgressWithTheRowsWrittenSoFar) {
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    ScanSession session(store, plainScanner(), {FilePath("/scan")});
    ScanProgress finished = progressAt(ScanProgress::Phase::finished, 522);
    // Each reading event follows the batches it counts, so the row counts expected below are 256
    // and then 512.
    feed(session,
         {progressAt(ScanProgress::Phase::searching, 0), structureOfScan(), batchOf(1, 256),
          progressAt(ScanProgress::Phase::reading, 256), batchOf(257, 256),
          progressAt(ScanProgress::Phase::reading, 512), batchOf(513, 10), finished});
    std::vector<ScanSession::Progress> reports;
    std::vector<size_t> batches;
    KelvaneInfo info = session.run(
        false, true, [&](const ScanSession::Progress& p) { reports.push_back(p); },
        [&](const std::vector<FileRecord>& b) { batches.push_back(b.size()); });

    // The finished progress is expected twice: once for the event itself and once as the closing
    // report that run makes after the list is finished, with the same 522 rows.
    std::vector<ScanSession::Progress> expected = {
        {progressAt(ScanProgress::Phase::searching, 0), 0},
        {progressAt(ScanProgress::Phase::reading, 256), 256},
        {progressAt(ScanProgress::Phase::reading, 512), 512},
        {finished, 522},
        {finished, 522},
    };
    EXPECT_EQ(reports, expected);
    // The callback sees the batches as the stream delivers them, neither joined nor split.
    EXPECT_EQ(batches, (std::vector<size_t>{256, 256, 10}));
    EXPECT_EQ(info.state, KelvaneInfo::State::finished);
    EXPECT_EQ(info.rowCount, 522);
    EXPECT_EQ(info.totalBytes, 5220);
    EXPECT_EQ(info.roots, std::vector<FilePath>{FilePath("/scan")});
}

TEST(ScanSession, BatchesWaitingForTheWriterGoInOneWrite) {
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    ScanSession session(store, plainScanner(), {FilePath("/scan")});
    feed(session, {structureOfScan(), batchOf(1, 256), batchOf(257, 256),
                   progressAt(ScanProgress::Phase::reading, 512), batchOf(513, 10)});
    // The trace starts after the session is built, so the statements that created the list are not
    // counted.
    testing::WriterTrace trace(*store);
    std::vector<ScanSession::Progress> reports;
    KelvaneInfo info =
        session.run(false, false, [&](const ScanSession::Progress& p) { reports.push_back(p); });
    EXPECT_EQ(info.rowCount, 522);
    // The counters are saved by the structure, by each write and by the
    // finish: the first two batches waited together; the progress between
    // them and the third holds nothing up, so the third goes with them
    // when the writing thread has not begun yet, else in a write of its own.
    EXPECT_GE(trace.count("UPDATE list SET file_count"), 3u);
    // Three updates are the structure, one joint write and the finish; four are the same with the
    // third batch written separately.
    EXPECT_LE(trace.count("UPDATE list SET file_count"), 4u);
    // The progress counts the rows that came before it, whichever write
    // carried them.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].rowsWritten, 512);
    // The stream has no finished event, so this second report is the closing one. It repeats the
    // last progress but counts all rows, the 10 after that progress included.
    EXPECT_EQ(reports[1].rowsWritten, 522);
}

TEST(ScanSession, AStreamWithoutProgressEndsWithTheZeroProgress) {
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    ScanSession session(store, plainScanner(), {FilePath("/scan")});
    feed(session, {structureOfScan(), batchOf(1, 3)});
    std::vector<ScanSession::Progress> reports;
    session.run(false, false, [&](const ScanSession::Progress& p) { reports.push_back(p); });
    ASSERT_EQ(reports.size(), 1u);
    // With no progress event to repeat, the closing report carries a default ScanProgress next to
    // the real count of 3 rows.
    EXPECT_EQ(reports[0], (ScanSession::Progress{ScanProgress{}, 3}));
}

TEST(ScanSession, CancellingAfterTwoBatchesKeepsOrDeletesTheList) {
    // The same run is made twice, because only the fate of the list depends on keep; the exception
    // and the silence after cancelling are the same for both.
    for (bool keep : {false, true}) {
        testing::TemporaryFolder folder;
        auto store = makeStore(folder);
        ScanSession session(store, plainScanner(), {FilePath("/scan")});
        feed(session, {structureOfScan(), batchOf(1, 256), batchOf(257, 256), batchOf(513, 10),
                       progressAt(ScanProgress::Phase::finished, 522)});
        CancellationSource task;
        int seen = 0;
        int reportsAfterCancel = 0;
        EXPECT_THROW(session.run(
                         keep, false,
                         [&](const ScanSession::Progress&) {
                             // The finished progress still waits in the stream when the second
                             // batch cancels. Reporting it would tell the caller that a cancelled
                             // scan was complete.
                             if (task.isCancelled()) ++reportsAfterCancel;
                         },
                         [&](const std::vector<FileRecord>&) {
                             if (++seen == 2) task.cancel();
                         },
                         task.token()),
                     CancellationError)
            << keep;
        EXPECT_EQ(reportsAfterCancel, 0);
        if (keep) {
            KelvaneInfo info = store->lists().info(session.listID());
            EXPECT_EQ(info.state, KelvaneInfo::State::cancelled);
            // The batch whose callback cancelled is still stored, so 2 × 256 = 512 rows remain,
            // and the third batch of 10 is not among them.
            EXPECT_EQ(info.rowCount, 512);
        } else {
            EXPECT_FALSE(listExists(*store, session.listID()));
        }
    }
}

TEST(ScanSession, AWriterErrorDeletesTheListEvenWhenPartialListsAreKept) {
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    ScanSession session(store, plainScanner(), {FilePath("/scan")});
    // The first batch has the ids 1 to 5 and the second 5 to 9, so the write of the second one
    // fails on id 5.
    feed(session, {structureOfScan(), batchOf(1, 5), batchOf(5, 5)});  // 5 twice
    try {
        // The first argument asks to keep a partial list. That holds for cancellation only: after
        // a failed write the list must go.
        session.run(true, false);
        FAIL() << "the duplicate record went through";
    } catch (const FileStoreError& e) {
        EXPECT_EQ(e.kind(), FileStoreError::Kind::duplicateRecordID);
    }
    EXPECT_FALSE(listExists(*store, session.listID()));
}

TEST(ScanSession, AScannerFailureDeletesTheListAndIsThrown) {
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    ScanSession session(store, plainScanner(), {FilePath("/scan")});
    // The failure comes after the events, so the structure and five rows have been handed out when
    // the stream throws. The list is deleted although run is told to keep partial ones.
    feed(session, {structureOfScan(), batchOf(1, 5)},
         std::make_exception_ptr(std::runtime_error("disk gone")));
    EXPECT_THROW(session.run(true, false), std::runtime_error);
    EXPECT_FALSE(listExists(*store, session.listID()));
}

TEST(ScanSession, CancellationJustBeforeTheEndDoesNotFinishTheList) {
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    ScanSession session(store, plainScanner(), {FilePath("/scan")});
    feed(session, {structureOfScan(), batchOf(1, 5), progressAt(ScanProgress::Phase::finished, 5)});
    CancellationSource task;
    EXPECT_THROW(session.run(
                     true, false,
                     [&](const ScanSession::Progress& p) {
                         // Cancels from inside the report of the last event. No further event
                         // follows, so run has to look at the token again after the stream has
                         // ended, or it would finish the list. As keep is true, the five rows stay
                         // in a list marked as cancelled.
                         if (p.scan.phase == ScanProgress::Phase::finished) task.cancel();
                     },
                     {}, task.token()),
                 CancellationError);
    KelvaneInfo info = store->lists().info(session.listID());
    EXPECT_EQ(info.state, KelvaneInfo::State::cancelled);
    EXPECT_EQ(info.rowCount, 5);
}

// What the shell says about a tree, for comparison with the stored list.
int64_t shellNumber(const std::string& command) {
    // The command goes through the shell, so pipes work in it. If it cannot be started or prints
    // no number the result is -1, which no row count or byte total equals, and the comparison
    // fails instead of passing by accident.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    long long value = -1;
    if (std::fscanf(pipe, "%lld", &value) != 1) value = -1;
    ::pclose(pipe);
    return value;
}

TEST(ScanSession, AScannedTreeMatchesFindAndDu) {
    // The tree has the cases where counts tend to differ: an empty folder, an empty file, nested
    // folders, a name with spaces and a symbolic link. That makes seven entries that are not
    // folders and five folders with the root.
    TempTree t;
    t.dir("docs");
    t.dir("docs/deep");
    t.dir("docs/deep/deeper");
    t.dir("empty");
    t.file("readme.txt", "hello\n");
    t.file("docs/a.md", std::string(1500, 'a'));
    t.file("docs/deep/b.c", "int main(void) { return 0; }\n");
    t.file("docs/deep/deeper/c.json", "{\"k\": [1, 2, 3]}");
    t.file("docs/deep/deeper/empty.dat");
    t.file("name with spaces.txt", std::string(70000, 'z'));
    t.symlink("readme.txt", "link.txt");

    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    Scanner scanner = plainScanner();
    std::vector<ScanSession::Progress> reports;
    KelvaneInfo info = scan(scanner, {t.root()}, store, std::nullopt,
                            [&](const ScanSession::Progress& p) { reports.push_back(p); });

    // Quoted because the path is pasted into shell commands.
    const std::string root = "'" + t.root().bytes() + "'";
    EXPECT_EQ(info.name, t.root().name());
    EXPECT_EQ(info.state, KelvaneInfo::State::finished);
    // The link counts as a row, since find does not follow it and sees something other than a
    // directory.
    EXPECT_EQ(info.rowCount, shellNumber("find " + root + " -mindepth 1 ! -type d | wc -l"));
    EXPECT_EQ(info.folderRowCount, 0);
    // There is no -mindepth here, so the scanned root is counted as a folder as well.
    EXPECT_EQ(info.folderCount, shellNumber("find " + root + " -type d | wc -l"));
    // Names are passed with null bytes between them, so spaces do not split them. du counts bytes
    // of content instead of disk blocks, and -c adds a total as the last line, which tail picks.
    // The link adds the length of its own target text, not the size of the file it points to.
    EXPECT_EQ(info.totalBytes,
              shellNumber("find " + root +
                          " ! -type d -print0 | du -cb --apparent-size --files0-from=- | tail -1"));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().scan.phase, ScanProgress::Phase::finished);
    EXPECT_EQ(reports.back().rowsWritten, info.rowCount);
    EXPECT_EQ(info.roots, std::vector<FilePath>{t.root()});
}

// The rows and events of one scan's stream, stored by the writing thread
// (progress waiting for its rows while later batches are taken) and one
// write a batch (progress handled at once): the same rows, with the same
// numbers and values, and the same progress with the same row counts.
TEST(ScanSession, TheWritingThreadStoresWhatOneWriteABatchStores) {
    TempTree t;
    // The names differ in ways that matter for sorting and storing: upper and lower case, numbers
    // of different length, "é" as one character and as a letter with a combining accent, bytes
    // that are not valid UTF-8, and letters outside Latin.
    for (const std::string& name :
         {"B.txt", "a.txt", "file10", "file2", "file-1", "file.1", "caf\xC3\xA9", "cafe\xCC\x81 2",
          "bad\xFF\xFEname", "\xE6\x97\xA5\xE6\x9C\xAC.md"})
        t.file(name, name);
    std::string deep = "d";
    // Forty nested folders whose names repeat after seven levels, so the same name occurs at
    // several depths and only its parent tells it apart.
    for (int i = 0; i < 40; ++i) deep += "/" + std::to_string(i % 7) + "x";
    t.file(deep + "/leaf.txt", "leaf");
    for (int i = 0; i < 60; ++i) t.file("many/" + std::to_string(i) + ".dat", "x");
    t.dir("empty");

    Scanner scanner = plainScanner();
    scanner.batchSize = 3;
    scanner.progressInterval = 0;  // a progress event between most batches
    // The scan is recorded once and replayed into both sessions. Two scans of their own could cut
    // the batches or place the progress events differently, and the reports could not be compared.
    std::vector<ScanTreeEvent> events;
    {
        ScanTreeStream stream = scanner.scanTreeEvents({t.root()});
        while (std::optional<ScanTreeEvent> event = stream.next()) events.push_back(*event);
    }
    size_t progressEvents = 0;
    for (const ScanTreeEvent& e : events) progressEvents += std::holds_alternative<ScanProgress>(e);
    // Makes sure that the comparison is worth something: with few progress events, hardly any
    // would have to wait for rows.
    ASSERT_GT(progressEvents, 10u);

    struct Stored {
        std::vector<ScanSession::Progress> reports;
        std::vector<std::string> rows;
        KelvaneInfo info;
    };
    auto store = [&](bool byBatch) {
        testing::TemporaryFolder folder;
        auto library = makeStore(folder);
        ScanSession session(library, scanner, {t.root()});
        feed(session, events);
        Stored stored;
        auto report = [&](const ScanSession::Progress& p) { stored.reports.push_back(p); };
        // The empty batch callback does nothing itself; passing one is what makes run handle each
        // batch at once.
        stored.info = byBatch ? session.run(false, false, report, [](const RecordBatch&) {})
                              : session.run(false, false, report);
        // The columns are joined to one text per row. Joining with NULL would make the whole text
        // NULL, hence ifnull, and hex shows names byte for byte even where they are not valid
        // text.
        stored.rows = library->performRead([](db::Connection& c) {
            return c.fetchColumn<std::string>(
                "SELECT id || '|' || root || '|' || kind || '|' || flags || '|' || "
                "ifnull(folder_id, '') || '|' || hex(name_key) || '|' || hex(c_name) || '|' || "
                "hex(c_path) || '|' || ifnull(c_size, '') || '|' || ifnull(c_date, '') FROM file "
                "ORDER BY id");
        });
        return stored;
    };
    const Stored byThread = store(false);
    const Stored byBatch = store(true);
    EXPECT_EQ(byThread.rows, byBatch.rows);
    EXPECT_EQ(byThread.reports, byBatch.reports);
    EXPECT_EQ(byThread.info.rowCount, byBatch.info.rowCount);
    EXPECT_EQ(byThread.info.folderCount, byBatch.info.folderCount);
    EXPECT_EQ(byThread.info.totalBytes, byBatch.info.totalBytes);
    // One report for each progress event and the closing one.
    EXPECT_EQ(byThread.reports.size(), progressEvents + 1);
    // The rows are numbered 1… in the stream's order.
    ASSERT_EQ(byThread.rows.size(), static_cast<size_t>(byThread.info.rowCount));
}

// Everything a list of `store` keeps of its folders, and its own row's
// structure columns.
std::vector<std::string> storedFolders(FileStore& store, ListID list) {
    // Returns one text per folder in id order, so differing numbers show up as well as differing
    // contents. As above, ifnull keeps one missing value from blanking a row.
    return store.performRead([&](db::Connection& c) {
        std::vector<std::string> rows = c.fetchColumn<std::string>(
            "SELECT id || '|' || ifnull(parent_id, '') || '|' || ifnull(row_id, '') || '|' || root "
            "|| '|' || hex(name) || '|' || hex(name_key) || '|' || depth || '|' || hex(path) || "
            "'|' "
            "|| hex(rel_path) || '|' || hex(order_key) || '|' || flags || '|' || "
            "ifnull(total_files, '') || '|' || ifnull(total_folders, '') || '|' || "
            "ifnull(total_bytes, '') FROM folder WHERE list_id = " +
            std::to_string(list.rawValue) + " ORDER BY id");
        // The list's own row goes last, so the result has one element more than there are folders.
        rows.push_back(*c.fetchOne<std::string>(
            "SELECT roots || '|' || ifnull(unreadable, '') || '|' || file_count || '|' || "
            "folder_count || '|' || folder_row_count FROM list WHERE id = ?",
            list.rawValue));
        return rows;
    });
}

// The scanner's own scan writes its folders while it walks (more than one
// write's worth of them here); a scan of the same events handed in whole
// writes them when the structure arrives. Both store the same folders with
// the same numbers, and the same rows.
TEST(ScanSession, FoldersWrittenDuringTheWalkAreThoseTheStructureMakes) {
    TempTree t;
    t.dir("wide");
    // 4096 + 300 folders: the count that starts a write is reached during the walk, and a
    // remainder is left for the end. The number in front, i modulo 97, keeps the name order
    // different from the order of creation.
    for (size_t i = 0; i < ScanSessionFolders::kFoldersPerWrite + 300; ++i)
        t.dir("wide/" + std::to_string(i % 97) + "-" + std::to_string(i));
    std::string deep = "deep";
    for (int i = 0; i < 30; ++i) deep += "/" + std::to_string(i % 5) + ".d";
    t.file(deep + "/leaf.txt", "leaf");
    // "lib-2" and "lib.so" stand beside the folder "lib" because '-' and '.' sort before '/'.
    // Comparing whole paths byte by byte puts both before "lib/x.so", while comparing folder by
    // folder puts "lib" first, so a mix of the two orders would give different numbers.
    for (const std::string& name : {"caf\xC3\xA9/a.txt", "cafe\xCC\x81 2/b.txt", "bad\xFF\xFE/c",
                                    "Tool.app/Contents/x", "lib/x.so", "lib.so", "lib-2/y"})
        t.file(name, "x");
    ScanProfile profile;
    // Folders then get rows in the file table too, so the row comparison covers them.
    profile.includeFolders = true;
    const Scanner scanner(profile, MetadataMode::modern);

    struct Stored {
        std::vector<std::string> folders;
        std::vector<std::string> rows;
    };
    auto storeOnce = [&](bool whileWalking) {
        testing::TemporaryFolder folder;
        auto library = makeStore(folder);
        ScanSession session(library, scanner, {t.root()});
        // Without feed the session runs the scanner itself and can write folders during the walk.
        // With feed it gets the recorded events, in which the folders arrive only with the
        // structure.
        if (!whileWalking) {
            std::vector<ScanTreeEvent> events;
            ScanTreeStream stream = scanner.scanTreeEvents({t.root()});
            while (std::optional<ScanTreeEvent> event = stream.next()) events.push_back(*event);
            feed(session, events);
        }
        session.run(false, false);
        Stored stored;
        stored.folders = storedFolders(*library, session.listID());
        stored.rows = library->performRead([](db::Connection& c) {
            return c.fetchColumn<std::string>(
                "SELECT id || '|' || flags || '|' || ifnull(folder_id, '') || '|' || hex(c_path) "
                "FROM file ORDER BY id");
        });
        return stored;
    };
    const Stored walking = storeOnce(true);
    const Stored whole = storeOnce(false);
    // Guards the test's premise: if the tree had fewer folders, both ways might store everything
    // in one go and agree trivially.
    ASSERT_GT(walking.folders.size(), ScanSessionFolders::kFoldersPerWrite + 300);
    EXPECT_EQ(walking.folders, whole.folders);
    EXPECT_EQ(walking.rows, whole.rows);
}

// A scan cancelled during its walk and kept has no folders and no roots,
// though some of its folders were written already.
TEST(ScanSession, AListKeptWhenCancelledDuringTheWalkHasNoFolders) {
    TempTree t;
    for (int i = 0; i < 3000; ++i) t.dir("f" + std::to_string(i));
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    Scanner scanner = plainScanner();
    scanner.progressInterval = 0;
    CancellationSource task;
    ScanSession session(store, scanner, {t.root()});
    // Taken before the run, so the later comparison covers the roots and counters in the list's
    // row as well as the absence of folders.
    const std::vector<std::string> before = storedFolders(*store, session.listID());
    auto foldersWritten = [&] {
        return store->performRead([&](db::Connection& c) {
            return *c.fetchOne<int64_t>("SELECT count(*) FROM folder WHERE list_id = ?",
                                        session.listID().rawValue);
        });
    };
    bool sawFolders = false;
    auto progress = [&](const ScanSession::Progress& p) {
        // Only the searching phase belongs to the walk. After cancelling, further reports return
        // at once instead of polling again.
        if (p.scan.phase != ScanProgress::Phase::searching || task.token().isCancelled()) return;
        // Cancelled once the walk's first folders are in the list.
        for (int i = 0; i < 400 && !sawFolders; ++i) {
            // The folders are written on another thread, so the callback looks repeatedly, for at
            // most 400 × 5 ms, or about two seconds. It holds the run back until then, so that
            // cancelling comes after the first folders are stored.
            sawFolders = foldersWritten() > 0;
            if (!sawFolders) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        task.cancel();
    };
    EXPECT_THROW(session.run(true, false, progress, {}, task.token()), CancellationError);
    // Without this check the zero below would also be met by a run that had not written a single
    // folder, and nothing would have been shown about removing them.
    EXPECT_TRUE(sawFolders);
    EXPECT_EQ(foldersWritten(), 0);
    EXPECT_EQ(storedFolders(*store, session.listID()), before);
    EXPECT_EQ(store->lists().info(session.listID()).folderCount, 0);
}

TEST(ScanSession, ACancelledRealScanLeavesNoList) {
    TempTree t;
    for (int i = 0; i < 300; ++i) t.file("f" + std::to_string(i) + ".txt", "x");
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    Scanner scanner = plainScanner();
    // 300 files in batches of 10 make 30 batches, and a small buffer keeps the scanner from
    // running far ahead, so the cancellation on the first batch falls into a scan that is still
    // going on.
    scanner.batchSize = 10;
    scanner.bufferedBatches = 1;
    CancellationSource task;
    ScanSession session(store, scanner, {t.root()});
    EXPECT_THROW(
        session.run(
            false, false, {}, [&](const std::vector<FileRecord>&) { task.cancel(); }, task.token()),
        CancellationError);
    // keep is false and the store held no other list, so it must be empty again.
    EXPECT_TRUE(store->lists().all().empty());
}

// A tracked folder's scan: the settings that decide which files are listed
// must match the folder's; the others may differ.
TEST(ScanSession, ATrackedFolderRefusesAProfileThatListsOtherFiles) {
    TempTree t;
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    // The folder is tracked with the default profile; each case below changes one setting of that
    // same default, so a refusal can be traced to that setting alone.
    TrackedFolder tracked = store->history().trackFolder(t.root(), ScanProfile{},
                                                         std::string("Docs"), std::nullopt, 10);
    struct Case {
        void (*change)(ScanProfile&);
        bool refused;
    };
    const std::vector<Case> cases = {
        {[](ScanProfile& p) { p.calculateChecksums = true; }, false},
        {[](ScanProfile& p) { p.calculateFolderSizes = true; }, false},
        {[](ScanProfile& p) { p.includeFolders = !p.includeFolders; }, false},
        {[](ScanProfile& p) { p.includeHidden = true; }, true},
        {[](ScanProfile& p) { p.quickScan = true; }, true},
        {[](ScanProfile& p) { p.kindFilter = KindFilter::image; }, true},
    };
    for (const Case& c : cases) {
        ScanProfile profile;
        c.change(profile);
        // The accepted cases leave their lists in the store, so a refusal is checked against the
        // count just before it and not against zero.
        size_t before = store->lists().all().size();
        if (c.refused) {
            EXPECT_THROW(ScanSession(store, Scanner(profile, MetadataMode::modern), tracked),
                         HistoryError);
            EXPECT_EQ(store->lists().all().size(), before);
        } else {
            // The session is given no roots or name: it takes both from the tracked folder, and
            // links the new list to it.
            ScanSession session(store, Scanner(profile, MetadataMode::modern), tracked);
            EXPECT_EQ(session.trackedFolderID(), std::optional<TrackedFolderID>(tracked.id));
            EXPECT_EQ(session.roots(), std::vector<FilePath>{tracked.url()});
            KelvaneInfo info = store->lists().info(session.listID());
            EXPECT_EQ(info.name, "Docs");
            EXPECT_EQ(info.trackedFolderID, std::optional<TrackedFolderID>(tracked.id));
        }
    }
    try {
        ScanProfile hidden;
        hidden.includeHidden = true;
        // Two settings differ, but checksums do not change which files are listed, so the message
        // may name only the hidden files.
        hidden.calculateChecksums = true;
        ScanSession(store, Scanner(hidden, MetadataMode::modern), tracked);
        FAIL();
    } catch (const HistoryError& e) {
        EXPECT_STREQ(e.what(),
                     "The scans used different settings (hidden files), so they list different "
                     "files.");
    }
}

TEST(ScanSession, ATrackedFolderScanKeepsTheFolderWithinItsRetention) {
    TempTree t;
    t.file("a.txt", "aa");
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    // The last argument is the retention: at most two snapshots are to be kept.
    TrackedFolder tracked =
        store->history().trackFolder(t.root(), ScanProfile{}, std::nullopt, std::nullopt, 2);
    std::vector<ListID> scans;
    for (int i = 0; i < 4; ++i) {
        ScanSession session(store, plainScanner(), tracked, std::nullopt,
                            std::string(kScanGeneratorLabel));
        // The second argument applies retention. Runs 0 and 1 leave two snapshots, run 2 passes
        // false and leaves three, and run 3 makes a fourth and prunes the oldest two, so runs 3
        // and 2 remain, newest first.
        KelvaneInfo info = session.run(false, i != 2);
        EXPECT_EQ(info.rowCount, 1);
        scans.push_back(info.id);
    }
    // The third scan did not apply retention; the fourth pruned down to two.
    std::vector<KelvaneInfo> kept = store->history().snapshots(tracked.id);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, scans[3]);
    EXPECT_EQ(kept[1].id, scans[2]);
    // Pruned lists are purged in the background; waiting lets that work end before the store and
    // its temporary folder go away.
    store->lists().waitForBackgroundPurge();
}

TEST(ScanSession, AListThatCannotBeLinkedIsDeleted) {
    TempTree t;
    testing::TemporaryFolder folder;
    auto store = makeStore(folder);
    TrackedFolder tracked =
        store->history().trackFolder(t.root(), ScanProfile{}, std::nullopt, std::nullopt, 10);
    // The local `tracked` still carries the id of the folder just deleted, so the session has a
    // folder to link to that the store no longer knows. Construction must throw and leave no list
    // behind, since no session object exists that could remove it later.
    store->history().deleteTrackedFolder(tracked.id, false, false);
    EXPECT_THROW(ScanSession(store, plainScanner(), tracked), HistoryError);
    EXPECT_TRUE(store->lists().all().empty());
}

}  // namespace
}  // namespace kel
