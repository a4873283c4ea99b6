// The query reads answer exactly what the data model's query gives when it
// is applied to the list's records one by one: the same filter, the same
// order (SQLite's where every sort column is numeric, the model's row
// ordering in memory otherwise), the same slice.
#include <gtest/gtest.h>

#include "model/FileQuery.h"
#include "store/types/FileStoreError.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::test;

// This one fixed time, together with the UTC calendar passed at each call, goes to both the model
// and the store, so the answers do not depend on the machine's clock or time zone.
const TimePoint kReference = TimePoint::fromReferenceSeconds(700000000);

// Holds one list of eleven records, ids 0 to 10, and two ways to answer a query over it.
// expected() applies the query in memory and actual() asks the store, and both reduce the answer
// to record numbers so that order and slice compare directly.
class QueryReads : public testing::ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        std::vector<FileRecord> records = {folderRecord(0, "/r", "/r"),
                                           folderRecord(1, "/r/Docs", "/r")};
        const std::vector<std::string> names = {"file10.txt", "File2.txt", "file9.txt",
                                                "Alpha.jpg",  "Beta.jpg",  "zeta.pdf",
                                                "éclair.txt", "alpha.jpg", "mid.txt"};
        for (size_t i = 0; i < names.size(); ++i) {
            // Ids 0 and 1 belong to the two folders, so the file at index i gets id i + 2 and ids
            // 2 to 10 follow the order of the names.
            const int64_t id = int64_t(i) + 2;
            // Indexes 3 and 7 (ids 5 and 9) get no size. The others repeat in places: ids 3 and 10
            // both come to 600, since 111 % 7 and 370 % 7 are both 6, so a sort by size has a tie
            // to settle.
            const std::optional<int64_t> size =
                i % 4 == 3 ? std::nullopt : std::optional<int64_t>((id * 37) % 7 * 100);
            FileRecord r = fileRecord(id, "/r/Docs/" + names[i], "/r", size);
            // A decimal column mixing integers and reals, and one of whole
            // numbers stored as reals only.
            if (i % 3 != 0) r.setValue(ColumnID::duration, CellValue::real(double(id % 4) + 0.5));
            // Ids 2, 5 and 8 all get the integer 2 here, which has to sort between the reals 1.5
            // (id 9) and 2.5 (ids 6 and 10).
            if (i % 3 == 0) r.setValue(ColumnID::duration, CellValue::integer(id % 3));
            // Index 4 (id 6) is left without a value, so this column has a gap as well as ties.
            if (i != 4) r.setValue(ColumnID::heightDPI, CellValue::real(double(id % 3)));
            // Each file is one day older than the one before it, so ascending date order is the
            // reverse of id order among the files.
            r.setValue(ColumnID::date, CellValue::date(kReference.advanced(-86400.0 * double(i))));
            records.push_back(std::move(r));
        }
        list = testing::writeList(store, records);
    }

    // The model's answer over the stored records.
    std::vector<int64_t> expected(const FileQuery& query) {
        // The records are read back from the store rather than kept from SetUp, so cells that the
        // writer fills in count for the model too.
        std::vector<int64_t> out;
        for (const FileRecord& r :
             query.apply(store->views().allRecords(list), kReference, Calendar::utc()))
            out.push_back(r.id);
        return out;
    }
    std::vector<int64_t> actual(const FileQuery& query) {
        return testing::recordNumbers(
            store->views().queryIDs(query, list, kReference, Calendar::utc()));
    }

    ListID list;
};

FileQuery queryOf(std::optional<QueryFilter> filter, std::vector<QuerySort> sort = {},
                  std::optional<int64_t> limit = std::nullopt,
                  std::optional<int64_t> offset = std::nullopt) {
    FileQuery q;
    q.filter = std::move(filter);
    q.sort = std::move(sort);
    q.limit = limit;
    q.offset = offset;
    return q;
}

TEST_F(QueryReads, MatchTheModelsQueryOverTheRecords) {
    const QuerySort byName{ColumnID::name, true}, byNameDown{ColumnID::name, false};
    const QuerySort bySize{ColumnID::size, true}, bySizeDown{ColumnID::size, false};
    const QuerySort byMixed{ColumnID::duration, true}, byMixedDown{ColumnID::duration, false};
    const QuerySort byReal{ColumnID::heightDPI, false}, byDate{ColumnID::date, true};
    const QueryFilter textTest =
        test(ColumnID::name, QueryOperator::contains, QueryValue::text("A"));
    const QueryFilter sizeTest = test(ColumnID::size, QueryOperator::gte, QueryValue::integer(200));
    // The cut lies half a day between two files: indexes 0 to 4 (ids 2 to 6) are newer than 4.5
    // days before the reference, and no date falls on the boundary itself.
    const QueryFilter recent = test(ColumnID::date, QueryOperator::gt,
                                    QueryValue::date(kReference.advanced(-86400.0 * 4.5)));

    const std::vector<FileQuery> queries = {
        queryOf(std::nullopt),
        queryOf(std::nullopt, {byName}),
        queryOf(std::nullopt, {byNameDown}),
        queryOf(std::nullopt, {bySize}),
        queryOf(std::nullopt, {bySizeDown}),
        queryOf(std::nullopt, {byMixed}),
        queryOf(std::nullopt, {byMixedDown, byName}),
        queryOf(std::nullopt, {byReal, bySizeDown}),
        queryOf(std::nullopt, {byDate}, 3, 2),
        queryOf(textTest, {byName}),
        queryOf(textTest, {bySizeDown}, 2),
        queryOf(sizeTest, {}, std::nullopt, 1),
        queryOf(QueryFilter::orOf({textTest, sizeTest}), {bySize, byName}, 4, 1),
        queryOf(QueryFilter::notOf(recent), {byMixed}),
        queryOf(QueryFilter::kind({FileKind::folder})),
        queryOf(std::nullopt, {bySize}, 100, 3),
    };
    // Each query is checked twice, once through the id read and once through the record read,
    // because both must give the same rows in the same order. The trace names the query, as a
    // failure inside the loop would not show which one it was.
    for (size_t i = 0; i < queries.size(); ++i) {
        SCOPED_TRACE("query " + std::to_string(i) + ": " + queries[i].toJson().dump());
        EXPECT_EQ(actual(queries[i]), expected(queries[i]));
        std::vector<int64_t> records;
        for (const FileRecord& r :
             store->views().queryRecords(queries[i], list, kReference, Calendar::utc()))
            records.push_back(r.id);
        EXPECT_EQ(records, expected(queries[i]));
    }
}

TEST_F(QueryReads, EdgeCases) {
    // Every row, folder rows included, in id order.
    std::vector<int64_t> all;
    // The list holds exactly ids 0 to 10, so an offset of 11 is the first one that leaves nothing.
    for (int64_t i = 0; i <= 10; ++i) all.push_back(i);
    EXPECT_EQ(actual(queryOf(std::nullopt)), all);

    EXPECT_TRUE(actual(queryOf(std::nullopt, {}, std::nullopt, 11)).empty());
    EXPECT_TRUE(actual(queryOf(std::nullopt, {}, std::nullopt, 500)).empty());
    EXPECT_TRUE(actual(queryOf(std::nullopt, {}, 0)).empty());
    // A negative limit gives no rows, just as zero does; it does not mean "no limit", although
    // SQLite's own LIMIT reads it that way.
    EXPECT_TRUE(actual(queryOf(std::nullopt, {}, -3)).empty());
    // A negative offset counts as zero, so the slice starts at the first row.
    EXPECT_EQ(actual(queryOf(std::nullopt, {}, 2, -4)), (std::vector<int64_t>{0, 1}));

    // Sizes are all integers: rows without one come last in both directions.
    for (bool ascending : {true, false}) {
        // The rows without a size are the two folders and ids 5 and 9. They stay in ascending id
        // order among themselves even when the sizes descend.
        std::vector<int64_t> ids = actual(queryOf(std::nullopt, {{ColumnID::size, ascending}}));
        ASSERT_EQ(ids.size(), 11u);
        EXPECT_EQ(std::vector<int64_t>(ids.end() - 4, ids.end()),
                  (std::vector<int64_t>{0, 1, 5, 9}));
    }

    // Names sort by the data model's text order, not by the stored name keys
    // (which break the tie of "Alpha" and "alpha" by case, not by id).
    const FileQuery byName = queryOf(QueryFilter::extensions({"jpg"}), {{ColumnID::name, true}});
    // The view gets the same filter and sort as the query, so the two answers can differ only in
    // how they order the three jpg rows: 5 (Alpha), 6 (Beta) and 9 (alpha).
    ViewSpec view = testing::viewOf(list);
    view.filter = byName.filter;
    view.sort = byName.sort;
    EXPECT_EQ(actual(byName), expected(byName));
    EXPECT_NE(actual(byName), numbers(view));

    // A filter that does not compile gives no rows and no error.
    const FileQuery badRegex =
        queryOf(test(ColumnID::name, QueryOperator::regex, QueryValue::text("([")));
    EXPECT_TRUE(actual(badRegex).empty());
    EXPECT_TRUE(store->views().queryRecords(badRegex, list, kReference, Calendar::utc()).empty());
}

// SetUp writes a single list and 77 is not its id. The error is caught by hand because its value
// is compared, list id included, where EXPECT_THROW would check the type alone.
TEST_F(QueryReads, AnUnknownListIsAnError) {
    for (auto read : {0, 1}) {
        try {
            if (read == 0)
                store->views().queryIDs(FileQuery(), ListID(77), kReference, Calendar::utc());
            else
                store->views().queryRecords(FileQuery(), ListID(77), kReference, Calendar::utc());
            ADD_FAILURE() << "no error";
        } catch (const FileStoreError& e) {
            EXPECT_EQ(e, FileStoreError::listNotFound(ListID(77)));
        }
    }
}

// Looking up the ids one read returns must give the very records the other read returns. Only ten
// different sizes occur among 1203 rows, so the order jumps about in the id range and a chunk
// joined in the wrong place would show.
TEST_F(QueryReads, RecordsComeWholeAndInChunksOfAnyLength) {
    std::vector<FileRecord> records;
    for (int i = 1; i <= 1203; ++i)
        records.push_back(fileRecord(i, "/big/f" + std::to_string(i), "/big", i % 10));
    const ListID big = testing::writeList(store, records, "/big");
    const FileQuery query = queryOf(std::nullopt, {{ColumnID::size, false}});
    const std::vector<RowID> ids = store->views().queryIDs(query, big, kReference, Calendar::utc());
    const std::vector<FileRecord> read =
        store->views().queryRecords(query, big, kReference, Calendar::utc());
    EXPECT_EQ(read, store->views().records(ids));
    EXPECT_EQ(read.size(), 1203u);
}

}  // namespace
}  // namespace kel
