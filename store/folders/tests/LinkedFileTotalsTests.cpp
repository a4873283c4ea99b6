// A file with several names in a list (hard links: one volume and inode)
// counts once in the list's total and in each folder's, as du counts; each
// name still counts as a file and keeps its own size. Finishing, counting
// again from the rows, taking rows out and putting them back, and opening
// a library written before all agree.
#include <gtest/gtest.h>

#include "store/db/Migrator.h"
#include "store/folders/FolderLinks.h"
#include "store/format/Schema.h"
#include "store/types/RemovedRows.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"
#include "testing/StoreTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::listIndexingOptions;
using testing::TemporaryFolder;

FileRecord named(int64_t id, const std::string& path, int64_t size, uint64_t inode,
                 const std::string& volume = "V1", FileKind kind = FileKind::text) {
    FileRecord r = fileRecord(id, path, "/r", size, kind);
    r.identity = FileIdentity{inode, volume, true};
    return r;
}

// One 1000-byte file (inode 100) under four names in three folders, a
// file of 10 bytes, and another volume's file that has inode 100 too.
std::vector<FileRecord> linkedTree() {
    return {
        folderRecord(0, "/r", "/r"),
        folderRecord(1, "/r/a", "/r"),
        named(2, "/r/a/one", 1000, 100),
        named(3, "/r/a/two.jpg", 1000, 100, "V1", FileKind::image),
        named(4, "/r/a/other", 10, 200),
        folderRecord(5, "/r/b", "/r"),
        named(6, "/r/b/three", 1000, 100),
        named(7, "/r/b/elsewhere", 1000, 100, "V2"),
        named(8, "/r/four", 1000, 100),
    };
}

struct Expected {
    const char* path;
    int64_t totalFiles, directBytes, totalBytes;
};

class LinkedFileTotals : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { open(); }
    void open() {
        store.reset();
        store = FileStore::open(folder.file("Library.sqlite"), listIndexingOptions(GetParam()));
    }

    ListID writeTree() {
        auto writer = store->lists().makeListWriter("L", std::nullopt, {FilePath("/r")},
                                                    std::nullopt, std::nullopt, TimePoint::now());
        writer->appendBatch(linkedTree());
        writer->finish();
        return writer->listID();
    }

    FolderAggregates aggregatesOf(ListID list, const std::string& path) {
        return store->performRead([&](db::Connection& c) {
            const FolderID id(c.fetchValue<int64_t>(
                "SELECT id FROM folder WHERE list_id = ? AND path = ?", list.rawValue, path));
            return *kel::Folders::fetchFolder(c, id).aggregates;
        });
    }

    void expectTotals(ListID list, int64_t listBytes, const std::vector<Expected>& folders) {
        EXPECT_EQ(store->lists().info(list).totalBytes, listBytes);
        for (const Expected& e : folders) {
            SCOPED_TRACE(e.path);
            const FolderAggregates a = aggregatesOf(list, e.path);
            EXPECT_EQ(a.totalFiles, e.totalFiles);
            EXPECT_EQ(a.directBytes, e.directBytes);
            EXPECT_EQ(a.totalBytes, e.totalBytes);
            // The kinds still add up to the folder's bytes.
            ASSERT_TRUE(a.kindTotals.has_value());
            int64_t kindBytes = 0;
            for (const auto& [kind, totals] : *a.kindTotals) kindBytes += totals.bytes;
            EXPECT_EQ(kindBytes, e.totalBytes);
        }
    }

    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

// What the whole tree holds: /r has 2010 bytes (the linked file once, the
// small file, the other volume's file), not 5010.
const std::vector<Expected> kWholeTree{
    {"/r", 6, 1000, 2010},
    {"/r/a", 3, 1010, 1010},
    {"/r/b", 2, 2000, 2000},
};

TEST_P(LinkedFileTotals, FinishingCountsEachFileOnce) {
    const ListID list = writeTree();
    expectTotals(list, 2010, kWholeTree);
    // The image name is left out of /r/a's image bytes, not its file count.
    const FolderAggregates a = aggregatesOf(list, "/r/a");
    EXPECT_EQ(a.kindTotals->at(FileKind::image), (KindTotals{1, 0}));
    EXPECT_EQ(a.kindTotals->at(FileKind::text), (KindTotals{2, 1010}));
    // Each name keeps its own size.
    EXPECT_EQ(store->views().record(RowID(list, 3))->size(), 1000);

    // Counting again from the stored rows finds the same.
    store->performWrite([&](db::Connection& c) {
        Lists::recountList(c, list);
        kel::Folders::computeFolderAggregates(c, list);
    });
    expectTotals(list, 2010, kWholeTree);
}

TEST_P(LinkedFileTotals, TakingNamesOutAndPuttingThemBack) {
    const ListID list = writeTree();
    // One name goes: the file is still there under three others.
    RemovedRows one = store->lists().captureRemovedRows(std::vector<RowID>{RowID(list, 2)});
    expectTotals(list, 2010, {{"/r", 5, 1000, 2010}, {"/r/a", 2, 1010, 1010}});
    // The other names go: the file no longer counts.
    RemovedRows rest = store->lists().captureRemovedRows(
        std::vector<RowID>{RowID(list, 3), RowID(list, 6), RowID(list, 8)});
    expectTotals(list, 1010, {{"/r", 2, 0, 1010}, {"/r/a", 1, 10, 10}, {"/r/b", 1, 1000, 1000}});
    store->lists().restoreRemovedRows(rest);
    store->lists().restoreRemovedRows(one);
    expectTotals(list, 2010, kWholeTree);
}

TEST_P(LinkedFileTotals, ALibraryWrittenBeforeIsCountedAgain) {
    const ListID list = writeTree();
    // The totals as they were written when every name counted, and the
    // library without the migration that counts them again.
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET total_bytes = 5010 WHERE id = ?", list.rawValue);
        c.run("UPDATE folder SET total_bytes = 5010, direct_bytes = 1000 WHERE path = '/r'");
        c.run("UPDATE folder SET total_bytes = 2010, direct_bytes = 2010 WHERE path = '/r/a'");
        c.run("DELETE FROM kel_migration WHERE identifier = ?",
              std::string(schema::kMigrationLinkedFileTotals));
    });
    ASSERT_EQ(store->lists().info(list).totalBytes, 5010);
    open();
    expectTotals(list, 2010, kWholeTree);
    const std::vector<std::string> applied =
        store->performRead([](db::Connection& c) { return db::Migrator::appliedIdentifiers(c); });
    EXPECT_EQ(
        std::count(applied.begin(), applied.end(), std::string(schema::kMigrationLinkedFileTotals)),
        1);
}

TEST(LinkedFiles, FoldersCountAFileOnceAmongTheNamesBelowThem) {
    // Folders 1 ⊃ 2 ⊃ 3 and 1 ⊃ 4; one 7-byte file named twice in 3, once
    // in 4 and once in no folder.
    Hierarchy::Parents tree;
    tree.parent = {{2, 1}, {3, 2}, {4, 1}};
    tree.ids = {1, 2, 3, 4};
    const LinkedFiles files{{{10, 3, 4, 7}, {11, 3, 4, 7}, {12, 4, 1, 7}, {13, {}, 4, 7}}};
    std::unordered_map<int64_t, FolderAccumulator> direct, total;
    auto sums = [](int64_t bytes) {
        FolderAccumulator a;
        a.bytes = bytes;
        a.kindBytes[4] = bytes;
        return a;
    };
    direct = {{3, sums(14)}, {4, {}}};
    direct[4].bytes = direct[4].kindBytes[1] = 7;
    total = {{1, sums(14)}, {2, sums(14)}, {3, sums(14)}, {4, {}}};
    total[1].bytes += 7, total[1].kindBytes[1] = 7;
    total[4].bytes = total[4].kindBytes[1] = 7;
    discountLinkedNames(files, tree, direct, total);
    EXPECT_EQ(direct[3].bytes, 7);
    EXPECT_EQ(direct[4].bytes, 7);
    EXPECT_EQ(total[3].bytes, 7);
    EXPECT_EQ(total[2].bytes, 7);
    EXPECT_EQ(total[4].bytes, 7);
    EXPECT_EQ(total[1].bytes, 7);
    EXPECT_EQ(total[1].kindBytes[4], 7);  // the first name's kind keeps the bytes
    EXPECT_EQ(total[1].kindBytes[1], 0);
    EXPECT_EQ(lessLinkedBytes(28, files), 7);
}

INSTANTIATE_TEST_SUITE_P(IndexedOrNot, LinkedFileTotals, ::testing::Bool());

}  // namespace
}  // namespace kel
