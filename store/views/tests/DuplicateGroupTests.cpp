// The duplicateGroup column: storing and clearing group numbers, and the
// list's column types that let comparisons on it run in SQL.
#include <gtest/gtest.h>

#include "store/types/FileStoreError.h"
#include "store/views/ViewSQL.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::viewOf;

class DuplicateGroupTest : public testing::ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        first = testing::writeList(store,
                                   {fileRecord(1, "/r/a", "/r", 5), fileRecord(2, "/r/b", "/r", 5),
                                    fileRecord(3, "/r/c", "/r", 7)});
        second = testing::writeList(store, {fileRecord(1, "/s/a", "/s", 5)});
    }
    uint8_t groupType(ListID list) {
        return store->performRead([&](db::Connection& c) {
            return Views::columnTypes(c, list)[ColumnID::duplicateGroup];
        });
    }
    std::vector<int64_t> duplicatesOnly(ListID list) {
        ViewSpec view = viewOf(list);
        view.filter = QueryFilter::duplicatesOnly();
        return numbers(view);
    }
    std::string conditionOf(const ViewSpec& view) {
        return store->performRead([&](db::Connection& c) {
            return ViewSQL::make(c, view, Calendar::current()).condition;
        });
    }
    ListID first{0}, second{0};
};

TEST_F(DuplicateGroupTest, StoredGroupsSelectTheirRowsAndRunInSQL) {
    EXPECT_EQ(groupType(first), 0);  // the column held nothing
    store->views().storeDuplicateGroups(
        {{RowID(first, 1), 4}, {RowID(first, 2), 4}, {RowID(second, 1), std::nullopt}});
    EXPECT_EQ(duplicatesOnly(first), (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(duplicatesOnly(second).empty());
    EXPECT_EQ(groupType(first), 1);
    EXPECT_EQ(groupType(second), 1);  // only absent groups: integers all the same

    ViewSpec view = viewOf(first);
    view.filter = QueryFilter::predicate(ColumnID::duplicateGroup, QueryOperator::equals,
                                         QueryValue::integer(4));
    EXPECT_EQ(conditionOf(view).find("kel_leaf"), std::string::npos);
    EXPECT_EQ(numbers(view), (std::vector<int64_t>{1, 2}));
}

TEST_F(DuplicateGroupTest, ClearingAListLeavesOtherListsAlone) {
    store->views().storeDuplicateGroups(
        {{RowID(first, 1), 1}, {RowID(first, 3), 2}, {RowID(second, 1), 1}});
    store->views().clearDuplicateGroups(first);
    EXPECT_TRUE(duplicatesOnly(first).empty());
    EXPECT_EQ(duplicatesOnly(second), (std::vector<int64_t>{1}));
    EXPECT_EQ(groupType(first), 1);
}

TEST_F(DuplicateGroupTest, NothingOrAnUnknownList) {
    testing::WriterTrace trace(*store);
    store->views().storeDuplicateGroups({});
    EXPECT_TRUE(trace.statements().empty());

    // A row of an unknown list fails the whole write: no group is stored.
    EXPECT_THROW(
        store->views().storeDuplicateGroups({{RowID(first, 1), 9}, {RowID(ListID(999), 1), 9}}),
        FileStoreError);
    EXPECT_TRUE(duplicatesOnly(first).empty());
    EXPECT_EQ(groupType(first), 0);
    // A row that does not exist stores nothing but still marks its list.
    store->views().storeDuplicateGroups({{RowID(first, 42), 9}});
    EXPECT_EQ(groupType(first), 1);
}

}  // namespace
}  // namespace kel
