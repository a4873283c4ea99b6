/*
 * Checks that groups of record batches handed to a ScanSessionWriter end up as rows of one list,
 * through normal draining, a failed write and both kinds of stop. Most tests build a store in a
 * temporary folder, make a ListWriter on it, hand over groups encoded by that same writer, and
 * then compare drain(), the writer's counters and the rows read back with SQL. The list writer is
 * used directly again, by finish() or cancel(), only after the ScanSessionWriter has been stopped
 * or destroyed. The last test runs whole scans instead and compares the rows of two lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/ScanSession.h"
#include "kit/ScanSessionWriter.h"
#include "store/types/FileStoreError.h"
#include "testing/StoreTestSupport.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

// The database lives inside the folder, so tests declare the folder first; locals are destroyed in
// reverse order, which lets go of the store before the folder.
std::shared_ptr<FileStore> openStore(const testing::TemporaryFolder& folder) {
    return FileStore::open(folder.file("Library.sqlite"), testing::testOptions());
}

// Makes records with the consecutive ids firstID to firstID + count - 1, so a test can force a
// duplicate simply by overlapping two ranges.
RecordBatch writerBatch(int64_t firstID, int64_t count) {
    RecordBatch batch;
    for (int64_t id = firstID; id < firstID + count; ++id) {
        FileRecord r;
        r.id = id;
        // The id modulo 3 spreads neighbouring records over three folders: id 7 becomes
        // /scan/d1/file7.txt.
        r.url =
            FilePath("/scan/d" + std::to_string(id % 3) + "/file" + std::to_string(id) + ".txt");
        r.scanRoot = FilePath("/scan");
        r.kind = FileKind::text;
        // The size equals the id, so the byte total of records 1 to n must be n * (n + 1) / 2.
        r.values.set(ColumnID::size, CellValue::integer(id));
        batch.push_back(std::move(r));
    }
    return batch;
}

// Each pair is a first id and a count, not a range: {61, 60} means records 61 to 120. Encoding
// happens here, on the calling thread, and rows[i] holds the encoded form of batches[i], so both
// vectors must grow together.
ScanSessionWriter::Group groupOf(const ListWriter& writer,
                                 std::vector<std::pair<int64_t, int64_t>> batches) {
    ScanSessionWriter::Group group;
    for (auto [first, count] : batches) {
        group.batches.push_back(writerBatch(first, count));
        group.rows.push_back(writer.encode(group.batches.back()));
        group.rowCount += static_cast<size_t>(count);
    }
    return group;
}

std::unique_ptr<ListWriter> makeWriter(FileStore& store) {
    return store.lists().makeListWriter("Scan", ScanProfile{}, {FilePath("/scan")}, std::nullopt,
                                        std::nullopt, TimePoint::now());
}

// Every stored row of a list: its record number (the row id within the
// list) and the cells that do not depend on the list's number.
std::vector<std::string> storedRows(FileStore& store, ListID list) {
    return store.pool().read([&](db::Connection& c) {
        std::vector<std::string> rows;
        // The list number fills the high 32 bits of a row id and the record number the low 32.
        // Record 5 of list 3 has the id 3 * 4294967296 + 5, and subtracting low gives back 5.
        const int64_t low = list.rawValue << 32;
        // Two lists with the same content must give equal strings, so the folder id itself is left
        // out; whether it is null and the folder's relative path stand in for it.
        db::Statement s = c.prepare(
            "SELECT id - ?, root, kind, flags, ext, hex(name_key), url, c_name, c_path, c_size, "
            "quote(c_date), c_parentFolder, c_kind, inode, vol, folder_id IS NULL, "
            "(SELECT rel_path FROM folder WHERE folder.id = file.folder_id) "
            "FROM file WHERE id BETWEEN ? AND ? ORDER BY id");
        s.bindInt64(1, low);
        s.bindInt64(2, low);
        s.bindInt64(3, low + int64_t(0xFFFFFFFF));
        while (s.step()) {
            std::string row;
            // The bound must match the 17 selected expressions; a column added to the query is not
            // compared until this number grows too.
            for (int i = 0; i < 17; ++i) {
                row += s.row().isNull(i) ? std::string("NULL") : s.row().text(i);
                row += '|';
            }
            rows.push_back(row);
        }
        return rows;
    });
}

TEST(ScanSessionWriter, WritesTheGroupsInOrderAndCountsTheirRows) {
    testing::TemporaryFolder folder;
    auto store = openStore(folder);
    auto writer = makeWriter(*store);
    {
        ScanSessionWriter writing(*writer, 100);
        // One group may hold several batches, here 120 rows in two of them.
        writing.hand(groupOf(*writer, {{1, 60}, {61, 60}}));
        writing.hand(groupOf(*writer, {{121, 5}}));
        // drain() returns the running total rather than the rows since the last call: 120 + 5 =
        // 125 here, and 125 + 300 = 425 below.
        EXPECT_EQ(writing.drain(), 125);
        writing.hand(groupOf(*writer, {{126, 300}}));
        EXPECT_EQ(writing.drain(), 425);
        writing.stop(false);
    }
    KelvaneInfo info = writer->finish();
    EXPECT_EQ(info.rowCount, 425);
    EXPECT_EQ(info.totalBytes, 425 * 426 / 2);
    std::vector<std::string> rows = storedRows(*store, info.id);
    ASSERT_EQ(rows.size(), 425u);
    // The text before the first bar is the record number, so index 0 must hold record 1; a gap or
    // a record stored under another number shows up here.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(0, rows[i].find('|')), std::to_string(i + 1));
}

TEST(ScanSessionWriter, AFailedWriteIsThrownAndNothingIsWrittenAfterIt) {
    testing::TemporaryFolder folder;
    auto store = openStore(folder);
    auto writer = makeWriter(*store);
    ScanSessionWriter writing(*writer, 100);
    writing.hand(groupOf(*writer, {{1, 10}}));
    EXPECT_EQ(writing.drain(), 10);
    // Record 5 again: the whole write is rolled back.
    writing.hand(groupOf(*writer, {{11, 10}, {5, 1}}));
    EXPECT_THROW(writing.drain(), FileStoreError);
    // The failure sticks: even a group with an unused id is refused once a write has failed.
    EXPECT_THROW(writing.hand(groupOf(*writer, {{30, 1}})), FileStoreError);
    // Asking for waiting groups to be written must neither throw nor store anything after the
    // failure.
    writing.stop(true);
    // The 10 stored rows plus records 11 to 20 of the failed write; the repeated record 5 is not
    // counted.
    EXPECT_EQ(writer->rowCount(), 20);  // the writer's counters keep the failed rows
    EXPECT_THROW(writer->appendBatch(writerBatch(40, 1)), FileStoreError);
    writer->cancel(true);
    // Records 11 to 20 were valid but shared a write with the duplicate, so only the first 10 rows
    // remain.
    EXPECT_EQ(storedRows(*store, writer->listID()).size(), 10u);
}

TEST(ScanSessionWriter, StoppingWritesTheWaitingGroupsWhenAsked) {
    testing::TemporaryFolder folder;
    auto store = openStore(folder);
    auto writer = makeWriter(*store);
    ScanSessionWriter writing(*writer, 1000000);
    // Ten groups of 200 rows, starting at 1, 201 and so on up to 1801, handed over without waiting
    // for any of them.
    for (int64_t first = 1; first <= 2000; first += 200)
        writing.hand(groupOf(*writer, {{first, 200}}));
    writing.stop(true);
    // drain() may still be called after stop() and then reports the final total.
    EXPECT_EQ(writing.drain(), 2000);
    EXPECT_EQ(writer->finish().rowCount, 2000);
}

TEST(ScanSessionWriter, StoppingWithoutWritingKeepsWholeWritesOnly) {
    testing::TemporaryFolder folder;
    auto store = openStore(folder);
    auto writer = makeWriter(*store);
    ScanSessionWriter writing(*writer, 1000000);
    for (int64_t first = 1; first <= 2000; first += 200)
        writing.hand(groupOf(*writer, {{first, 200}}));
    writing.stop(false);
    // Whatever had begun is written whole; the rest is dropped.
    const int64_t written = writing.drain();
    // How many groups were written before the stop depends on timing, so only the bounds are
    // checked. Each group is one batch of 200 rows, and a remainder would mean that a group was
    // written in part.
    EXPECT_EQ(written % 200, 0);
    EXPECT_LE(written, 2000);
    EXPECT_EQ(writer->rowCount(), written);
    EXPECT_EQ(writer->finish().rowCount, written);
}

TEST(ScanSessionWriter, AWriterThatIsNeverHandedAnythingStopsAtOnce) {
    testing::TemporaryFolder folder;
    auto store = openStore(folder);
    auto writer = makeWriter(*store);
    { ScanSessionWriter writing(*writer, 10); }
    EXPECT_EQ(writer->finish().rowCount, 0);
}

// The rows a scan stores do not depend on how its batches reach the list:
// written on the session's writing thread, many batches a write, or one
// batch a write on the scanning thread.
TEST(ScanSessionWriter, APipelinedScanStoresWhatABatchByBatchScanStores) {
    testing::TempTree t;
    for (int d = 0; d < 12; ++d) {
        t.dir("d" + std::to_string(d));
        t.dir("d" + std::to_string(d) + "/inner é");
        for (int f = 0; f < 40; ++f) {
            t.file("d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt",
                   std::string(static_cast<size_t>(f), 'x'));
            t.file("d" + std::to_string(d) + "/inner é/Gé" + std::to_string(f) + ".MD", "y");
        }
    }
    t.file("top.json", "{}");

    testing::TemporaryFolder folder;
    auto store = openStore(folder);
    ScanProfile profile;
    profile.includeFolders = true;
    Scanner scanner(profile, MetadataMode::modern);
    // Small batches make the 985 rows of this tree pass through well over a hundred hand-overs.
    scanner.batchSize = 7;
    scanner.bufferedBatches = 2;

    ScanSession pipelined(store, scanner, {t.root()});
    KelvaneInfo first = pipelined.run(false, false);
    ScanSession batchByBatch(store, scanner, {t.root()});
    size_t batches = 0;
    // The batch callback is the only difference between the two runs, and passing it selects the
    // batch by batch path.
    KelvaneInfo second =
        batchByBatch.run(false, false, {}, [&](const std::vector<FileRecord>&) { ++batches; });

    EXPECT_GT(batches, 100u);
    EXPECT_EQ(first.rowCount, 12 * (40 + 40 + 2) + 1);  // files and both folders
    EXPECT_EQ(first.rowCount, second.rowCount);
    EXPECT_EQ(first.folderRowCount, second.folderRowCount);
    EXPECT_EQ(first.folderCount, second.folderCount);
    EXPECT_EQ(first.totalBytes, second.totalBytes);
    std::vector<std::string> a = storedRows(*store, first.id);
    std::vector<std::string> b = storedRows(*store, second.id);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
    // Every name is found by the name search of both lists.
    for (ListID list : {first.id, second.id}) {
        int64_t found = store->pool().read([&](db::Connection& c) {
            return c.fetchValue<int64_t>(
                "SELECT count(*) FROM file_fts WHERE file_fts MATCH 'inner' AND rowid BETWEEN ? "
                "AND ?",
                list.rawValue << 32, int64_t((list.rawValue << 32) + 0xFFFFFFFFLL));
        });
        // Only the 12 folders named "inner é" match. The 480 files inside them have the word in
        // their path but not in their name, so a larger count would mean that paths were searched
        // as well.
        EXPECT_EQ(found, 12) << list.rawValue;
    }
}

}  // namespace
}  // namespace kel
