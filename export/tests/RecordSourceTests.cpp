/*
 * Checks how RecordArraySource cuts a list of records into batches and counts them by kind. A
 * source hands out streams, each stream yields batches until it returns nothing, and batchSizes()
 * walks one such pass for the tests to compare. FailingSource stands in where a batch has to throw
 * or where the inherited kind count is wanted.
 */
#include <gtest/gtest.h>

#include "export/RecordArraySource.h"
#include "export/tests/ExportTestRecords.h"

namespace kel {
namespace {

using testing::FailingSource;
using testing::fileRecord;
using testing::numberedRecords;

std::vector<size_t> batchSizes(const ExportRecordSource& source) {
    std::vector<size_t> sizes;
    auto stream = source.batches();
    while (auto batch = stream->next({})) sizes.push_back(batch->size());
    // The end must be lasting: asking again after it still yields nothing.
    EXPECT_FALSE(stream->next({}));
    return sizes;
}

TEST(RecordArraySource, BatchesOfTheGivenSize) {
    RecordArraySource source(numberedRecords(2500), 1000);
    EXPECT_EQ(source.count(), 2500);
    EXPECT_EQ(batchSizes(source), (std::vector<size_t>{1000, 1000, 500}));
}

TEST(RecordArraySource, BatchSizeBelowOneIsOne) {
    for (int64_t size : {0, -5}) {
        RecordArraySource source(numberedRecords(3), size);
        EXPECT_EQ(source.batchSize(), 1);
        EXPECT_EQ(batchSizes(source), (std::vector<size_t>{1, 1, 1}));
    }
}

// The batch must point into the caller's vector, not at a copy, so that vector has to outlive the
// source and its batches.
TEST(RecordArraySource, OneBatchIsTheListItself) {
    std::vector<FileRecord> records = numberedRecords(3);
    RecordArraySource source = RecordArraySource::viewing(records, 1000);
    auto stream = source.batches();
    std::optional<ExportBatch> batch = stream->next({});
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->data(), records.data());
    EXPECT_EQ(batch->size(), 3u);
    EXPECT_FALSE(stream->next({}));
}

TEST(RecordArraySource, NoRecords) {
    RecordArraySource source(std::vector<FileRecord>{}, 10);
    EXPECT_EQ(source.count(), 0);
    EXPECT_TRUE(source.kindCounts().empty());
    // An empty list gives no batch at all; a single empty batch would show up here as a size of 0.
    EXPECT_TRUE(batchSizes(source).empty());
}

TEST(RecordArraySource, KindCountsOwnAndDefault) {
    std::vector<FileRecord> records{fileRecord("/a", 1, FileKind::image),
                                    fileRecord("/b", 1, FileKind::image),
                                    fileRecord("/c", 1, FileKind::folder)};
    ExportKindCounts expected{{FileKind::image, 2}, {FileKind::folder, 1}};
    // Batches of two split the records 2 + 1, so the counts have to add up across batches.
    RecordArraySource source(records, 2);
    EXPECT_EQ(source.kindCounts(), expected);
    // The qualified call bypasses the override and runs the base class's default, which must agree
    // with it.
    EXPECT_EQ(source.ExportRecordSource::kindCounts({}), expected);
    FailingSource plain(records, 1, 0);
    EXPECT_EQ(plain.kindCounts({}), expected);
}

// Each stream keeps its own position: the first moves on to id 2 while the second still starts at
// id 0.
TEST(RecordArraySource, PassesAreIndependent) {
    RecordArraySource source(numberedRecords(5), 2);
    auto first = source.batches();
    auto second = source.batches();
    EXPECT_EQ(first->next({})->front().id, 0);
    EXPECT_EQ(first->next({})->front().id, 2);
    EXPECT_EQ(second->next({})->front().id, 0);
    EXPECT_EQ(batchSizes(source), (std::vector<size_t>{2, 2, 1}));
}

TEST(RecordArraySource, DefaultKindCountsPassOnAFailure) {
    // The second batch throws, and the default count must let that exception through instead of
    // returning a partial result.
    FailingSource source(numberedRecords(5), 2, 2);
    EXPECT_THROW(source.kindCounts({}), std::runtime_error);
}

}  // namespace
}  // namespace kel
