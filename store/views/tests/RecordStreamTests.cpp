/*
 * Checks a stream that reads records in the background and hands them over in batches. A producer
 * obtains the row ids, reads them chunk by chunk and puts each batch into a buffer of limited
 * size, from which the consumer pulls with next() until it gets nothing. Some tests stream from a
 * real library; others pass made-up functions to RecordStream::start() and count chunk reads to
 * see how far the producer got. Such a count is final only once the producer has stopped. After an
 * end, a cancellation or an error, further pulls give nothing.
 */
#include <gtest/gtest.h>

#include "store/types/FileStoreError.h"
#include "store/views/RecordStream.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::viewOf;

// A stream over made-up records: chunk reads are counted, and the reader
// can be told to fail or to wait at a given chunk.
struct CountingReader {
    // The producer raises this count while the test reads it, hence the atomic. It is shared so
    // that the reader function keeps it alive by itself and does not refer back to this struct.
    std::shared_ptr<std::atomic<int>> chunks = std::make_shared<std::atomic<int>>(0);

    // The hook atChunk gets the number of the chunk, starting at 1, and runs after the chunk is
    // counted but before its batch is built. A chunk whose hook throws or blocks is therefore
    // included in the count.
    RecordStream::ChunkReader reader(std::function<void(int)> atChunk = {}) const {
        return [chunks = chunks, atChunk](const std::vector<RowID>& ids) {
            const int n = ++*chunks;
            if (atChunk) atChunk(n);
            RecordStream::Batch batch;
            for (RowID id : ids) {
                FileRecord r;
                r.id = int64_t(id.record());
                batch.push_back(r);
            }
            return batch;
        };
    }
};

// Gives ids for records 1 to count in ascending order. It does not touch the store, so with a
// made-up reader the list need not exist.
std::vector<RowID> rowsOf(ListID list, int count) {
    std::vector<RowID> ids;
    for (int i = 1; i <= count; ++i) ids.emplace_back(list, uint32_t(i));
    return ids;
}

// Pulls until the stream ends and returns the size of each batch. The record numbers are appended
// to the vector passed in, which is not cleared first.
std::vector<size_t> drainSizes(RecordStream& stream, std::vector<int64_t>* numbers = nullptr) {
    std::vector<size_t> sizes;
    while (std::optional<RecordStream::Batch> batch = stream.next()) {
        sizes.push_back(batch->size());
        if (numbers)
            for (const FileRecord& r : *batch) numbers->push_back(r.id);
    }
    return sizes;
}

class RecordStreams : public testing::ViewStoreTest {};

TEST_F(RecordStreams, DeliversTheGivenRowsInBatchesInTheirOrder) {
    std::vector<FileRecord> records;
    for (int i = 1; i <= 2500; ++i)
        records.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r", i));
    const ListID list = testing::writeList(store, records);

    std::vector<RowID> ids = rowsOf(list, 2500);
    // Reversed ids show that the stream follows the order given and not that of the table. Sorted
    // when read from the back means strictly falling here, as the numbers are all different.
    std::reverse(ids.begin(), ids.end());
    std::vector<int64_t> numbers;
    auto stream = store->views().recordStream(ids, 1000);
    EXPECT_EQ(drainSizes(*stream, &numbers), (std::vector<size_t>{1000, 1000, 500}));
    ASSERT_EQ(numbers.size(), 2500u);
    EXPECT_EQ(numbers.front(), 2500);
    EXPECT_EQ(numbers.back(), 1);
    EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()));
    EXPECT_FALSE(stream->next()) << "the end stays the end";
}

TEST_F(RecordStreams, BatchSizesAndEmptyStreams) {
    const ListID list = testing::writeList(
        store,
        {fileRecord(1, "/r/a", "/r"), fileRecord(2, "/r/b", "/r"), fileRecord(3, "/r/c", "/r")});
    auto empty = store->views().recordStream({}, 1000);
    EXPECT_FALSE(empty->next());

    // A batch size below one is treated as one, so 0 and -5 split three rows just as 1 does.
    for (int64_t size : {0, -5, 1}) {
        auto stream = store->views().recordStream(rowsOf(list, 3), size);
        EXPECT_EQ(drainSizes(*stream), (std::vector<size_t>{1, 1, 1})) << size;
    }
    // Ids without a row are left out of their batch.
    auto gaps = store->views().recordStream({RowID(list, 3), RowID(list, 99), RowID(list, 1)}, 2);
    std::vector<int64_t> numbers;
    // Batches are cut from the ids before missing rows drop out: the first holds 3 and 99 and
    // delivers one record, the second holds 1. Record 1 does not move up to fill the gap.
    EXPECT_EQ(drainSizes(*gaps, &numbers), (std::vector<size_t>{1, 1}));
    EXPECT_EQ(numbers, (std::vector<int64_t>{3, 1}));
}

// Thirty rows share eleven possible sizes, so ties occur: records 3, 14 and 25 all have size 10.
// The stream must settle them just as viewIDs() does.
TEST_F(RecordStreams, ViewStreamsFollowTheViewsOrder) {
    std::vector<FileRecord> records;
    for (int i = 1; i <= 30; ++i)
        records.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r", (i * 7) % 11));
    const ListID list = testing::writeList(store, records);
    ViewSpec view = viewOf(list);
    view.sort = {QuerySort{ColumnID::size, false}};
    view.filter = testing::test(ColumnID::size, QueryOperator::gt, QueryValue::integer(2));

    std::vector<int64_t> numbers;
    auto stream = store->views().viewRecordStream(view, 4);
    drainSizes(*stream, &numbers);
    EXPECT_EQ(numbers, testing::recordNumbers(store->views().viewIDs(view)));
    EXPECT_FALSE(numbers.empty());

    // The producer's failure to read the ids ends the stream with it.
    auto missing = store->views().viewRecordStream(viewOf(ListID(99)), 4);
    try {
        // Making the stream did not throw. The ids are read by the producer, so the unknown list
        // shows only at the first pull, and the stream is over after that.
        missing->next();
        ADD_FAILURE() << "no error";
    } catch (const FileStoreError& e) {
        EXPECT_EQ(e, FileStoreError::listNotFound(ListID(99)));
    }
    EXPECT_FALSE(missing->next());
}

TEST(RecordStream, ASlowConsumerSeesEveryBatchOnceAndInOrder) {
    CountingReader counting;
    auto stream = RecordStream::start([] { return rowsOf(ListID(1), 20); }, 1, counting.reader());
    std::vector<int64_t> numbers;
    // Waiting must also stop when the producer has ended, because the last few batches may never
    // fill the buffer and the loop would then not finish.
    for (;;) {
        // Let the buffer fill, so the producer has batches refused.
        while (stream->waitingBatches() < RecordStream::kCapacity && !stream->producerHasEnded())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_LE(stream->waitingBatches(), RecordStream::kCapacity);
        std::optional<RecordStream::Batch> batch = stream->next();
        if (!batch) break;
        for (const FileRecord& r : *batch) numbers.push_back(r.id);
    }
    std::vector<int64_t> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back(i);
    EXPECT_EQ(numbers, expected);
    // Each of the 20 chunks is read once, so a batch that found the buffer full is held and
    // offered again, not read anew.
    EXPECT_EQ(counting.chunks->load(), 20);
}

TEST(RecordStream, EndingTheConsumptionStopsTheProducer) {
    CountingReader counting;
    auto stream = RecordStream::start([] { return rowsOf(ListID(1), 1000); }, 1, counting.reader());
    ASSERT_TRUE(stream->next());
    stream->cancel();
    // The count may still rise until the producer has stopped, so it is read only after this wait.
    // The batch already taken by next() is the seventh in the limit below.
    stream->waitForProducer();
    // At most the four waiting batches, the one held back and one read
    // under way when the consumer went.
    EXPECT_LE(counting.chunks->load(), 7);
    // Cancelling also discards the batches that were waiting, so nothing is left to pull.
    EXPECT_EQ(stream->waitingBatches(), 0u);
    EXPECT_FALSE(stream->next());

    // Dropping a stream whose buffer is full ends its producer too.
    CountingReader dropped;
    auto full = RecordStream::start([] { return rowsOf(ListID(1), 1000); }, 1, dropped.reader());
    while (full->waitingBatches() < RecordStream::kCapacity) std::this_thread::yield();
    full.reset();
    // No batch was taken from this stream, so the limit is one lower than above: four waiting, one
    // held back and one being read.
    EXPECT_LE(dropped.chunks->load(), 6);
}

TEST(RecordStream, ACancelledConsumerCancelsTheProducer) {
    CountingReader counting;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> secondChunk;
    auto stream = RecordStream::start([] { return rowsOf(ListID(1), 100); }, 10,
                                      counting.reader([&, released](int n) {
                                          if (n == 2) {
                                              secondChunk.set_value();
                                              released.wait();
                                          }
                                      }));
    CancellationSource consumer;
    ASSERT_TRUE(stream->next(consumer.token()));
    // From here on the first batch is taken and the second cannot arrive, so the next pull has
    // nothing to return until it is cancelled.
    secondChunk.get_future().wait();
    // The consumer waits for the second batch while its read is held up.
    std::thread canceller([&] {
        // The pause gives the pull below time to start waiting. Should the cancellation come
        // first, the pull still returns nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        consumer.cancel();
    });
    EXPECT_FALSE(stream->next(consumer.token()));
    canceller.join();
    // The blocked read has to be released before waiting for the producer, or the two would wait
    // for each other forever.
    release.set_value();
    stream->waitForProducer();
    EXPECT_EQ(counting.chunks->load(), 2) << "no chunk is read after the consumer went";

    // A pull with a token that is already cancelled ends the stream at once.
    CountingReader other;
    auto second = RecordStream::start([] { return rowsOf(ListID(1), 100); }, 10, other.reader());
    CancellationSource gone;
    gone.cancel();
    EXPECT_FALSE(second->next(gone.token()));
    // The cancelled token ended the stream itself and not just that one pull, so a pull without a
    // token gets nothing either.
    EXPECT_FALSE(second->next());
}

// With ten rows to a batch, 50 ids would make five chunks and the third one fails. The two good
// batches come first, then the error is thrown once, and then the stream is at its end.
TEST(RecordStream, TheProducersErrorReachesTheConsumerAfterTheBatchesBeforeIt) {
    CountingReader counting;
    auto stream =
        RecordStream::start([] { return rowsOf(ListID(1), 50); }, 10, counting.reader([](int n) {
            if (n == 3) throw std::runtime_error("disk gone");
        }));
    EXPECT_EQ(stream->next()->size(), 10u);
    EXPECT_EQ(stream->next()->size(), 10u);
    try {
        stream->next();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk gone");
    }
    EXPECT_FALSE(stream->next());
    // The failing chunk is counted, and chunks 4 and 5 are never read.
    EXPECT_EQ(counting.chunks->load(), 3);

    // A failure to obtain the ids reaches the consumer in the same way, at the first pull and not
    // from start().
    auto noIDs = RecordStream::start(
        []() -> std::vector<RowID> { throw std::runtime_error("ids"); }, 10, counting.reader());
    EXPECT_THROW(noIDs->next(), std::runtime_error);
}

}  // namespace
}  // namespace kel
