// The lists after a few were read again: the records read again take their
// places in the held lists' order, and an unchanged read makes no copy.
#include <gtest/gtest.h>

#include "app/model/PatchedLists.h"

namespace kel {
namespace {

KelvaneInfo record(int64_t id, double created, const std::string& name = "List") {
    KelvaneInfo info;
    info.id = ListID(id);
    info.created = TimePoint::fromReferenceSeconds(created);
    info.name = name;
    return info;
}

std::vector<int64_t> ids(const std::vector<KelvaneInfo>& lists) {
    std::vector<int64_t> out;
    for (const KelvaneInfo& info : lists) out.push_back(info.id.rawValue);
    return out;
}

// Newest first; 3 and 2 share a date.
std::vector<KelvaneInfo> held() {
    return {record(5, 50), record(4, 40), record(3, 30), record(2, 30), record(1, 10)};
}

TEST(PatchedLists, RecordsReadAsHeldMakeNoCopy) {
    EXPECT_FALSE(patchedLists(held(), {ListID(4), ListID(2)}, {record(4, 40), record(2, 30)}));
    EXPECT_FALSE(patchedLists(held(), {}, {}));
}

TEST(PatchedLists, AChangedRecordTakesItsPlace) {
    std::optional<std::vector<KelvaneInfo>> lists =
        patchedLists(held(), {ListID(3)}, {record(3, 30, "Renamed")});
    ASSERT_TRUE(lists);
    EXPECT_EQ(ids(*lists), (std::vector<int64_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ((*lists)[2].name, "Renamed");
    EXPECT_EQ((*lists)[3], held()[3]);
}

TEST(PatchedLists, ANewRecordGoesWhereTheStoreListsIt) {
    // Equal dates put the higher id first.
    std::optional<std::vector<KelvaneInfo>> lists =
        patchedLists(held(), {ListID(6)}, {record(6, 30)});
    ASSERT_TRUE(lists);
    EXPECT_EQ(ids(*lists), (std::vector<int64_t>{5, 4, 6, 3, 2, 1}));
    lists = patchedLists(held(), {ListID(7)}, {record(7, 60)});
    ASSERT_TRUE(lists);
    EXPECT_EQ(ids(*lists), (std::vector<int64_t>{7, 5, 4, 3, 2, 1}));
    lists = patchedLists(held(), {ListID(0)}, {record(0, 5)});
    ASSERT_TRUE(lists);
    EXPECT_EQ(ids(*lists), (std::vector<int64_t>{5, 4, 3, 2, 1, 0}));
}

TEST(PatchedLists, AListReadAgainWithoutARecordIsGone) {
    std::optional<std::vector<KelvaneInfo>> lists =
        patchedLists(held(), {ListID(4), ListID(1)}, {record(4, 40)});
    ASSERT_TRUE(lists);
    EXPECT_EQ(ids(*lists), (std::vector<int64_t>{5, 4, 3, 2}));
}

TEST(PatchedLists, AFreshRecordOfAListNotAskedForReplacesItsHeldOne) {
    // A list that joined the folder read again: its held record goes.
    KelvaneInfo adopted = record(2, 30);
    adopted.trackedFolderID = TrackedFolderID(9);
    std::optional<std::vector<KelvaneInfo>> lists = patchedLists(held(), {}, {adopted});
    ASSERT_TRUE(lists);
    EXPECT_EQ(ids(*lists), (std::vector<int64_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ((*lists)[3].trackedFolderID, TrackedFolderID(9));
}

TEST(PatchedLists, ARecordWhoseDateChangedMoves) {
    std::optional<std::vector<KelvaneInfo>> lists =
        patchedLists(held(), {ListID(1)}, {record(1, 45)});
    ASSERT_TRUE(lists);
    EXPECT_EQ(ids(*lists), (std::vector<int64_t>{5, 1, 4, 3, 2}));
}

TEST(PatchedLists, RecordsReadInAnotherOrderAreAChange) {
    // Two records that swapped dates: the same records, other places.
    std::optional<std::vector<KelvaneInfo>> lists =
        patchedLists(held(), {ListID(5), ListID(4)}, {record(4, 50), record(5, 40)});
    ASSERT_TRUE(lists);
    EXPECT_EQ(ids(*lists), (std::vector<int64_t>{4, 5, 3, 2, 1}));
}

}  // namespace
}  // namespace kel
