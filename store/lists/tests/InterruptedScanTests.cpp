// Lists whose writer died: the lock holder's clean-up, and a finish that
// fails at commit.
#include <gtest/gtest.h>

#include "store/FileStore.h"
#include "store/types/ListStates.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;

// Leaves lists in the scanning state and checks how the store gets rid of them, once through
// discardInterruptedScans and once through a finish() that throws. startedList appends a batch and
// hands back the writer without finishing it, which is what puts a list into that state. The
// outcome is read from the list records and from the list, file and folder tables.
class InterruptedScans : public testing::ViewStoreTest {
  protected:
    std::unique_ptr<ListWriter> startedList(const std::string& name) {
        auto writer = store->lists().makeListWriter(name, std::nullopt, {FilePath("/r")},
                                                    std::nullopt, std::nullopt, TimePoint::now());
        writer->appendBatch({fileRecord(1, "/r/a", "/r", 10), fileRecord(2, "/r/b/c", "/r", 20)});
        return writer;
    }
    int64_t listsNamed(const std::string& name) {
        return store->performRead([&](db::Connection& c) {
            return *c.fetchOne<int64_t>("SELECT count(*) FROM list WHERE name = ?", name);
        });
    }
};

TEST_F(InterruptedScans, TheLockHolderRemovesListsLeftScanning) {
    const ListID finished = testing::writeList(store, {fileRecord(1, "/r/x", "/r", 1)});
    // Writers that died: their lists stay scanning, with rows and folders.
    std::unique_ptr<ListWriter> dead = startedList("Dead");
    std::unique_ptr<ListWriter> savedDead = startedList("Saved");
    // Being saved is the only difference between the two dead lists, and it decides their fate:
    // the unsaved one is removed with its folders, the saved one stays as cancelled.
    store->lists().setSaved(savedDead->listID(), true);

    const std::vector<ListID> removed = store->lists().discardInterruptedScans();
    // Only the removed list is reported; the saved one, which merely changed state, is not.
    EXPECT_EQ(removed, std::vector<ListID>{dead->listID()});
    EXPECT_EQ(listsNamed("Dead"), 0);
    EXPECT_EQ(value<int64_t>("SELECT count(*) FROM folder WHERE list_id = " +
                             std::to_string(dead->listID().rawValue)),
              0);
    EXPECT_EQ(store->lists().info(savedDead->listID()).state, KelvaneInfo::State::cancelled);
    EXPECT_EQ(store->lists().info(finished).state, KelvaneInfo::State::finished);
    EXPECT_EQ(value<int64_t>("SELECT count(*) FROM list WHERE state = 0"), 0);
    // A second run finds nothing, since the saved list is cancelled by now and no longer counts as
    // interrupted.
    EXPECT_TRUE(store->lists().discardInterruptedScans().empty());
}

TEST_F(InterruptedScans, AFinishThatFailsAtCommitLeavesNoListScanning) {
    std::unique_ptr<ListWriter> writer = startedList("Full");
    // The writer's connection fails the finishing write as a full disk would.
    execute(
        "CREATE TEMP TRIGGER full_disk BEFORE UPDATE OF state ON main.list "
        "WHEN NEW.state = " +
        std::to_string(kListStateFinished) +
        " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    // The trigger fires when the state is set to finished, so the batch appended earlier is
    // already in the list when this throws.
    EXPECT_ANY_THROW(writer->finish());
    EXPECT_EQ(listsNamed("Full"), 0);
    // The whole table can be counted because this test writes no other list.
    EXPECT_EQ(value<int64_t>("SELECT count(*) FROM file"), 0);
    EXPECT_EQ(value<int64_t>("SELECT count(*) FROM folder"), 0);
}

}  // namespace
}  // namespace kel
