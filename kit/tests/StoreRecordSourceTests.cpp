/*
 * Checks how a StoreRecordSource turns row ids, or a view, into batches of file records read from
 * the store. Each test writes small lists with predictable names, sizes and kinds, then pulls a
 * stream until it yields nothing and compares what came out. The cases cover batch sizes and
 * order, rows or lists removed after the ids were taken, and cancellation between pulls.
 */
#include <gtest/gtest.h>

#include "export/ExportError.h"
#include "kit/StoreRecordSource.h"
#include "testing/StoreTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;

// Ids start at 0, the size equals the id, and even ids are text while odd ones are images; the
// expected names, sort order and kind counts below all follow from this.
std::vector<FileRecord> recordsOf(int64_t count, const std::string& prefix) {
    std::vector<FileRecord> records;
    for (int64_t i = 0; i < count; ++i)
        records.push_back(fileRecord(i, "/r/" + prefix + std::to_string(i), "/r", i,
                                     i % 2 ? FileKind::image : FileKind::text));
    return records;
}

// Numbers rows from 0 as recordsOf does, so the ids match a list written from the same count.
std::vector<RowID> idsOf(ListID list, int64_t count) {
    std::vector<RowID> ids;
    for (int64_t i = 0; i < count; ++i) ids.push_back(RowID(list, uint32_t(i)));
    return ids;
}

struct Pass {
    std::vector<size_t> sizes;
    std::vector<std::string> names;
};

// Opens a new stream on each call, so one source can be read repeatedly. Sizes and names are kept
// apart so that tests can check the batch limits and the record order separately.
Pass readAll(const ExportRecordSource& source) {
    Pass pass;
    auto stream = source.batches();
    while (auto batch = stream->next({})) {
        pass.sizes.push_back(batch->size());
        for (const FileRecord& r : *batch) pass.names.push_back(r.name());
    }
    return pass;
}

class StoreRecordSourceTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder;
    // The initializer uses folder, which must therefore stay declared above this member.
    std::shared_ptr<FileStore> store =
        FileStore::open(folder.file("Library.sqlite"), testing::testOptions());
};

TEST_F(StoreRecordSourceTest, BatchesInIdOrder) {
    ListID list = testing::writeList(store, recordsOf(2500, "f"));
    StoreRecordSource source(store, idsOf(list, 2500), 1000);
    EXPECT_EQ(source.count(), 2500);
    Pass pass = readAll(source);
    // 2500 ids at 1000 a batch leave a short last batch of 500.
    EXPECT_EQ(pass.sizes, (std::vector<size_t>{1000, 1000, 500}));
    ASSERT_EQ(pass.names.size(), 2500u);
    for (size_t i = 0; i < pass.names.size(); ++i)
        EXPECT_EQ(pass.names[i], "f" + std::to_string(i));
    // A second pass is independent of the first.
    EXPECT_EQ(readAll(source).names, pass.names);
}

TEST_F(StoreRecordSourceTest, IdsOfTwoListsInTheGivenOrder) {
    ListID a = testing::writeList(store, recordsOf(3, "a"));
    ListID b = testing::writeList(store, recordsOf(3, "b"));
    std::vector<RowID> ids{RowID(b, 2), RowID(a, 0), RowID(b, 0), RowID(a, 2)};
    // With two ids a batch, both batches mix the lists: b2 with a0, then b0 with a2. Grouping the
    // rows by list or sorting them by id would break the expected order.
    StoreRecordSource source(store, ids, 2);
    EXPECT_EQ(readAll(source).names, (std::vector<std::string>{"b2", "a0", "b0", "a2"}));
}

TEST_F(StoreRecordSourceTest, RemovedRowIsCountedButNotDelivered) {
    ListID list = testing::writeList(store, recordsOf(10, "f"));
    std::vector<RowID> ids = idsOf(list, 10);
    store->lists().removeRecords(std::vector<RowID>{ids[4]});
    StoreRecordSource source(store, ids, 3);
    // count() reflects the ids that were given, so it may exceed the number of records delivered;
    // kindCounts() covers only rows that still exist.
    EXPECT_EQ(source.count(), 10);
    EXPECT_EQ(readAll(source).names.size(), 9u);
    ExportKindCounts counts = source.kindCounts();
    int64_t total = 0;
    for (const auto& [kind, n] : counts) total += n;
    EXPECT_EQ(total, 9);
    EXPECT_EQ(counts[FileKind::text], 4);  // 0, 2, 6, 8
    EXPECT_EQ(counts[FileKind::image], 5);
}

TEST_F(StoreRecordSourceTest, AListDeletedWhileReadEndsTheStreamWithThatError) {
    ListID list = testing::writeList(store, recordsOf(10, "f"));
    StoreRecordSource source(store, idsOf(list, 10), 3);
    auto stream = source.batches();
    // The first pull takes 3 of the 10 rows, so the list is deleted with 7 still to be read.
    ASSERT_TRUE(stream->next({}));
    // Marked deleted: its rows may all still be read before the purge.
    store->lists().deleteList(list);
    try {
        while (stream->next({})) {
        }
        // Reached only if the stream ends normally, which would let a partial export pass for a
        // full one.
        FAIL() << "the stream ended as if complete";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::listDeleted);
        EXPECT_STREQ(e.what(), "The list was deleted while it was exported.");
    }
}

TEST_F(StoreRecordSourceTest, ViewOrder) {
    ListID list = testing::writeList(store, recordsOf(5, "f"));
    ViewSpec view = testing::viewOf(list);
    // The false asks for descending order, so f4 with size 4 comes first.
    view.sort.push_back(QuerySort{ColumnID::size, false});
    StoreRecordSource source = StoreRecordSource::forView(store, view, 2);
    EXPECT_EQ(readAll(source).names, (std::vector<std::string>{"f4", "f3", "f2", "f1", "f0"}));
}

TEST_F(StoreRecordSourceTest, CancelledPullIsACancellation) {
    ListID list = testing::writeList(store, recordsOf(10, "f"));
    StoreRecordSource source(store, idsOf(list, 10), 3);
    CancellationSource cancel;
    auto stream = source.batches();
    ASSERT_TRUE(stream->next(cancel.token()));
    cancel.cancel();
    // Seven rows are still unread, so the pull has to throw rather than report a normal end. The
    // token is given to each call, and the earlier pull with the same token succeeded because it
    // was not yet cancelled.
    EXPECT_THROW(stream->next(cancel.token()), CancellationError);
    EXPECT_THROW(source.kindCounts(cancel.token()), CancellationError);
}

}  // namespace
}  // namespace kel
