// Moving listed rows to the Trash: each item goes as the list recorded it,
// a folder with the rows below it, and an item that changed since the scan
// stays with its reason; the page's access is held while its items move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/FileStore.h"
#include "testing/TempTree.h"
#include "testing/ViewTestSupport.h"
#include "usecases/BinTargets.h"
#include "usecases/ListedTrash.h"

namespace kel {
namespace {

using namespace kel::testing;

TEST(ListedTrash, RowsGoAsListedAFolderWithWhatItHolds) {
    TempTree tree;
    tree.dir("d");
    tree.file("d/in.txt", "i");
    tree.file("a.txt", "a");
    tree.file("changed.txt", "c");
    const std::string root = tree.root().bytes();
    auto store = FileStore::open(tree.path("Library.sqlite"), testOptions());
    const std::vector<FileRecord> records = {
        folderRecord(0, root + "/d", root),
        fileRecord(1, root + "/d/in.txt", root, 1),
        fileRecord(2, root + "/a.txt", root, 1),
        // Recorded bigger than it is now: no longer what the scan saw.
        fileRecord(3, root + "/changed.txt", root, 99),
    };
    const ListID list = writeList(store, records, root);
    RowTargets targets;
    for (const FileRecord& record : records) targets.push_back(rowTargetOf(record, list));

    std::vector<std::string> trashed;
    const ListedTrash trash(*store, list, {tree.root()},
                            [&](int, const std::string& name, const FilePath&) {
                                trashed.push_back(name);
                                return std::optional<FilePath>();
                            });
    std::vector<size_t> pages;
    const ListedTrash::Moved moved = trash.moveRows(
        binTargetsOf(targets),
        [&](const RowTargets& page) -> std::shared_ptr<void> {
            pages.push_back(page.size());
            return nullptr;
        },
        10);

    // The file inside the chosen folder goes with it, not on its own.
    EXPECT_EQ(trashed, (std::vector<std::string>{"d", "a.txt"}));
    EXPECT_EQ(pages, std::vector<size_t>{3});
    EXPECT_EQ(moved.ids, (std::vector<RowID>{RowID(list, 0), RowID(list, 1), RowID(list, 2)}));
    ASSERT_EQ(moved.refused, 1u);
    ASSERT_EQ(moved.refusals.size(), 1u);
    EXPECT_EQ(moved.refusals[0].first, "changed.txt");
    EXPECT_FALSE(moved.refusals[0].second.empty());

    // Refusals past the limit are counted, not listed.
    const ListedTrash::Moved none = trash.moveRows(binTargetsOf({targets[3]}), {}, 0);
    EXPECT_TRUE(none.ids.empty());
    EXPECT_EQ(none.refused, 1u);
    EXPECT_TRUE(none.refusals.empty());
}

}  // namespace
}  // namespace kel
