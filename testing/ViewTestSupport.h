// Helpers shared by the view tests: a store with a list written through
// the list writer, and quick ways to make filters and views.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/CompiledQueryFilter.h"
#include "store/types/StoredBytes.h"
#include "store/views/ViewSpec.h"
#include "store/write/ListWriter.h"
#include "testing/StoreTestSupport.h"

namespace kel::testing {

// Writes `records` as one finished list with root `root`.
inline ListID writeList(const std::shared_ptr<FileStore>& store,
                        const std::vector<FileRecord>& records, const std::string& root = "/r",
                        size_t batch = 500) {
    auto writer = store->lists().makeListWriter("List", std::nullopt, {FilePath(root)},
                                                std::nullopt, std::nullopt, TimePoint::now());
    for (size_t start = 0; start < records.size(); start += batch) {
        std::vector<FileRecord> slice(
            records.begin() + long(start),
            records.begin() + long(std::min(records.size(), start + batch)));
        writer->appendBatch(slice);
    }
    ListID id = writer->listID();
    writer->finish();
    return id;
}

inline ViewSpec viewOf(ListID list) {
    ViewSpec v;
    v.list = list;
    v.now = TimePoint::fromReferenceSeconds(700000000);
    return v;
}

inline QueryFilter test(ColumnID column, QueryOperator op, QueryValue value,
                        std::optional<QueryValue> upper = std::nullopt) {
    return QueryFilter::predicate(column, op, std::move(value), std::move(upper));
}

inline std::vector<int64_t> recordNumbers(const std::vector<RowID>& ids) {
    std::vector<int64_t> out;
    for (RowID id : ids) out.push_back(int64_t(id.record()));
    return out;
}

}  // namespace kel::testing

namespace kel::testing {

// A library in a temporary folder, for tests that write lists and read
// views of them.
class ViewStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { store = FileStore::open(folder.file("Library.sqlite"), testOptions()); }

    template <class T>
    T value(const std::string& sql) {
        return store->performRead([&](db::Connection& c) { return c.fetchValue<T>(sql); });
    }
    void execute(const std::string& sql) {
        store->performWrite([&](db::Connection& c) { c.execute(sql); });
    }
    std::vector<int64_t> numbers(const ViewSpec& view) {
        return recordNumbers(store->views().viewIDs(view));
    }

    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

}  // namespace kel::testing
