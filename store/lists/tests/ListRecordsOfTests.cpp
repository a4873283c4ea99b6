// The records of a few lists and of a folder's lists, read as lists() reads
// every list.
#include <gtest/gtest.h>

#include <algorithm>

#include "store/FileStore.h"
#include "testing/HistoryTestSupport.h"

namespace kel {
namespace {

using testing::HistoryStoreTest;
using testing::ListSpec;

// Compares Lists::recordsOf, which reads chosen lists together with those of one tracked folder,
// with the same records picked out of all(). Because listedOf filters all() and keeps its order,
// the tests require both the content and the order to agree without spelling either out. listAt
// writes the lists with chosen creation times and folders.
class ListRecordsOf : public HistoryStoreTest {
  protected:
    // The records lists() reads of `wanted`, in its order.
    std::vector<KelvaneInfo> listedOf(const std::set<ListID>& wanted) {
        std::vector<KelvaneInfo> all = store->lists().all();
        std::vector<KelvaneInfo> out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                     [&](const KelvaneInfo& info) { return wanted.count(info.id) > 0; });
        return out;
    }
    ListID listAt(double created, std::optional<TrackedFolderID> folder = std::nullopt) {
        ListSpec spec;
        spec.created = created;
        spec.folder = folder;
        return writeList(spec);
    }
};

TEST_F(ListRecordsOf, ChosenListsAndTheFoldersInListsOrder) {
    const TrackedFolderID tracked = insertFolder("/r");
    const TrackedFolderID other = insertFolder("/s");
    const ListID plain = listAt(300);
    const ListID older = listAt(100, tracked);
    const ListID newer = listAt(200, tracked);
    // Created at the same time as `newer`, so the order of these two rests on the tie-break, which
    // must be the same in both reads.
    const ListID tie = listAt(200, tracked);
    const ListID elsewhere = listAt(400, other);
    // Neither chosen nor in a folder, so it must not turn up in any of the results.
    listAt(500);

    // The chosen list, created at 300, is sorted in among the folder's lists of 100 and 200 rather
    // than put before or after them as a group.
    EXPECT_EQ(store->lists().recordsOf({plain}, tracked), listedOf({plain, older, newer, tie}));
    EXPECT_EQ(store->lists().recordsOf({elsewhere, plain}, std::nullopt),
              listedOf({elsewhere, plain}));
    EXPECT_EQ(store->lists().recordsOf({}, other), listedOf({elsewhere}));
    // Asking for nothing gives nothing; it doesn't mean every list.
    EXPECT_TRUE(store->lists().recordsOf({}, std::nullopt).empty());
}

TEST_F(ListRecordsOf, ListsGoneOrBeingDeletedHaveNoRecord) {
    const TrackedFolderID tracked = insertFolder("/r");
    const ListID kept = listAt(100, tracked);
    const ListID deleted = listAt(200, tracked);
    const ListID plain = listAt(300);
    store->lists().deleteList(deleted);
    store->lists().deleteList(plain);

    // A deleted list asked for by id, a deleted list of the folder and an id that never existed
    // are left out without an error, where info() would throw.
    EXPECT_EQ(store->lists().recordsOf({plain, deleted, ListID(999)}, tracked), listedOf({kept}));
}

}  // namespace
}  // namespace kel
