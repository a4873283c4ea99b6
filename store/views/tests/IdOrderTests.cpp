// A whole indexed list without a sort shows its rows in ascending id order,
// whether its record numbers are dense, have holes, or are far apart.
#include <gtest/gtest.h>

#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;

// Lists are written through a store whose index threshold is 0, viewed without a sort, and their
// record numbers compared in order with an ascending expectation. One test varies how far apart
// the numbers lie and writes them out of order; the other removes rows after writing, so the holes
// arise in a list already stored.
class IdOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FileStore::Options options = testing::testOptions();
        // At 0 even the list of one record gets its own indexes; unsortedNumbers checks this
        // through isIndexed.
        options.indexThreshold = 0;
        store = FileStore::open(folder.file("Library.sqlite"), options);
    }

    std::vector<int64_t> unsortedNumbers(const std::vector<int64_t>& numbers) {
        std::vector<FileRecord> records;
        for (int64_t n : numbers)
            records.push_back(fileRecord(n, "/r/f" + std::to_string(n), "/r", 1000 - n % 7));
        ListID list = testing::writeList(store, records);
        EXPECT_TRUE(store->lists().info(list).isIndexed);
        return testing::recordNumbers(store->views().viewIDs(testing::viewOf(list)));
    }

    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

TEST_F(IdOrderTest, AscendingForEverySpreadOfNumbers) {
    // 4294967295 is the largest number the 32-bit record part of a RowID takes.
    const struct {
        std::vector<int64_t> numbers, expected;
    } cases[] = {
        {{3, 1, 2, 5, 4}, {1, 2, 3, 4, 5}},
        {{0, 9, 2}, {0, 2, 9}},
        {{40, 1}, {1, 40}},
        {{4000000000, 7, 1000000, 0}, {0, 7, 1000000, 4000000000}},
        {{4294967295, 4294967294}, {4294967294, 4294967295}},
        {{8}, {8}},
    };
    for (const auto& c : cases) EXPECT_EQ(unsortedNumbers(c.numbers), c.expected);
}

TEST_F(IdOrderTest, AscendingAfterRowsAreRemoved) {
    std::vector<FileRecord> records;
    for (int n = 1; n <= 300; ++n)
        records.push_back(fileRecord(n, "/r/f" + std::to_string(n), "/r", n * 37 % 101));
    ListID list = testing::writeList(store, records);
    std::vector<RowID> removed;
    std::vector<int64_t> expected;
    for (int n = 1; n <= 300; ++n) {
        // Leaves 1, 2, 4, 5 and so on up to 250: single holes throughout and a missing tail.
        if (n % 3 == 0 || n > 250)
            removed.push_back(RowID(list, uint32_t(n)));
        else
            expected.push_back(n);
    }
    store->lists().removeRecords(removed);
    EXPECT_EQ(testing::recordNumbers(store->views().viewIDs(testing::viewOf(list))), expected);
}

}  // namespace
}  // namespace kel
