// Folder rows read back as nodes, key ranges, and the folder aggregates,
// checked against a recount made by a recursive query.
#include <gtest/gtest.h>

#include <limits>

#include "store/folders/FolderHierarchy.h"
#include "store/folders/FolderTotals.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"
#include "testing/StoreTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::TemporaryFolder;
using testing::testOptions;

// The fixture has the same name as the class under test and hides it here, which is why the tests
// write kel::Folders for the real one.
class Folders : public ::testing::Test {
  protected:
    void SetUp() override { store = FileStore::open(folder.file("Library.sqlite"), testOptions()); }

    // Finds the identifier with plain SQL, so these tests don't depend on the path lookup.
    FolderID folderAt(ListID list, const std::string& path) {
        return store->performRead([&](db::Connection& c) {
            return FolderID(c.fetchValue<int64_t>(
                "SELECT id FROM folder WHERE list_id = ? AND path = ?", list.rawValue, path));
        });
    }
    // Takes the aggregates without checking that they exist, so the list's totals must have been
    // computed before this is called.
    FolderAggregates aggregatesOf(ListID list, const std::string& path) {
        return store->performRead([&](db::Connection& c) {
            return *kel::Folders::fetchFolder(c, folderAt(list, path)).aggregates;
        });
    }
    // The raw stored bytes in hexadecimal, so that a test can check the exact layout and not just
    // what decoding makes of it.
    std::string kindBlob(ListID list, const std::string& path) {
        return store->performRead([&](db::Connection& c) {
            return c.fetchValue<std::string>("SELECT hex(kind_totals) FROM folder WHERE id = ?",
                                             folderAt(list, path).rawValue);
        });
    }

    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

// Gives a record a date in reference seconds; records that don't pass through here have no date in
// these tests' expectations.
FileRecord dated(FileRecord r, double referenceSeconds) {
    r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(referenceSeconds)));
    return r;
}

// One small tree checks files, bytes, folders, dates and kinds together. /r holds f, A, m and
// empty, and A holds B, which holds C; B and C have no record of their own and exist only through
// the path of file x.
TEST_F(Folders, DirectAndTotalAggregates) {
    auto writer = store->lists().makeListWriter("L", std::nullopt, {FilePath("/r")}, std::nullopt,
                                                std::nullopt, TimePoint::now());
    // Sizes can be stored in other forms than whole numbers. These two rows check how a real and a
    // text are summed.
    FileRecord sizedReal = fileRecord(6, "/r/m/real.bin", "/r");
    sizedReal.setValue(ColumnID::size, CellValue::real(10.5));
    FileRecord sizedText = fileRecord(7, "/r/m/text.bin", "/r");
    sizedText.setValue(ColumnID::size, CellValue::text("12"));
    writer->appendBatch({
        folderRecord(0, "/r", "/r"),
        dated(fileRecord(1, "/r/f/a.jpg", "/r", 10, FileKind::image), 100),
        dated(fileRecord(2, "/r/f/b.jpg", "/r", 20, FileKind::image), 300),
        fileRecord(3, "/r/f/c.txt", "/r", 5, FileKind::text),
        folderRecord(4, "/r/A", "/r"),
        fileRecord(5, "/r/A/B/C/x", "/r", 7),
        sizedReal,
        sizedText,
        fileRecord(8, "/r/empty/.keep", "/r", 0),
    });
    ListID list = writer->listID();
    // Computes the totals while the writer is still open; this test never calls finish().
    writer->updateAggregates();

    FolderAggregates f = aggregatesOf(list, "/r/f");
    EXPECT_EQ(f.directFiles, 3);
    EXPECT_EQ(f.totalFiles, 3);
    EXPECT_EQ(f.directFolders, 0);
    EXPECT_EQ(f.totalFolders, 0);
    // 10 + 20 + 5 bytes; with no folder below /r/f, the direct and total sums are the same.
    EXPECT_EQ(f.directBytes, 35);
    EXPECT_EQ(f.totalBytes, 35);
    // c.txt has no date, so it counts as a file but takes no part in the newest and oldest dates.
    EXPECT_EQ(f.newestModified, TimePoint::fromReferenceSeconds(300));
    EXPECT_EQ(f.oldestModified, TimePoint::fromReferenceSeconds(100));
    // Two entries in ascending kind order: kind 1 with 2 files and 30 bytes (hex 1E), then kind 4
    // with 1 file and 5 bytes. Each number is 8 bytes with the lowest byte first.
    EXPECT_EQ(kindBlob(list, "/r/f"),
              "01"
              "0200000000000000"
              "1E00000000000000"
              "04"
              "0100000000000000"
              "0500000000000000");
    ASSERT_TRUE(f.kindTotals.has_value());
    EXPECT_EQ((*f.kindTotals)[FileKind::image], (KindTotals{2, 30}));

    // The only file lies two levels further down, in C, so it appears in the totals of A but not
    // in its direct numbers. In the same way B is the one direct folder, while B and C make two in
    // total.
    FolderAggregates a = aggregatesOf(list, "/r/A");
    EXPECT_EQ(a.directFiles, 0);
    EXPECT_EQ(a.totalFiles, 1);
    EXPECT_EQ(a.directFolders, 1);
    EXPECT_EQ(a.totalFolders, 2);
    EXPECT_EQ(a.directBytes, 0);
    EXPECT_EQ(a.totalBytes, 7);
    // The only file below has no date, so the folder has none either, rather than a zero date.
    EXPECT_FALSE(a.newestModified.has_value());
    EXPECT_EQ(aggregatesOf(list, "/r/A/B").directFolders, 1);
    EXPECT_EQ(aggregatesOf(list, "/r/A/B").totalFolders, 1);
    EXPECT_EQ(aggregatesOf(list, "/r/A/B/C").totalFolders, 0);

    FolderAggregates m = aggregatesOf(list, "/r/m");
    // The row with the text size is still a file, although it adds no bytes.
    EXPECT_EQ(m.totalFiles, 2);
    EXPECT_EQ(m.totalBytes, 11);  // 10.5 rounds to 11; a text size counts nothing

    FolderAggregates root = aggregatesOf(list, "/r");
    // 3 files in f, 1 below A, 2 in m and 1 in empty make 7.
    EXPECT_EQ(root.totalFiles, 7);  // the folder rows never count as files
    EXPECT_EQ(root.directFolders, 4);
    // The 4 direct folders plus B and C. A folder doesn't count itself, so the list's own count
    // below is one higher, with /r included.
    EXPECT_EQ(root.totalFolders, 6);
    EXPECT_EQ(store->lists().info(list).folderCount, 7);
}

// Covers both ends of the range: a folder with nothing in it, and one whose two files each have
// the largest possible size.
TEST_F(Folders, EmptyFoldersAndSaturation) {
    auto writer = store->lists().makeListWriter("L", std::nullopt, {FilePath("/r")}, std::nullopt,
                                                std::nullopt, TimePoint::now());
    writer->appendBatch({folderRecord(0, "/r", "/r"), folderRecord(1, "/r/empty", "/r"),
                         fileRecord(2, "/r/big/a", "/r", std::numeric_limits<int64_t>::max()),
                         fileRecord(3, "/r/big/b", "/r", std::numeric_limits<int64_t>::max())});
    ListID list = writer->listID();
    // Before the first computation no folder has totals.
    EXPECT_FALSE(store
                     ->performRead([&](db::Connection& c) {
                         return kel::Folders::fetchFolder(c, folderAt(list, "/r/empty"));
                     })
                     .aggregates.has_value());
    // Finishing the list computes the totals, so from here on each folder has aggregates.
    writer->finish();
    FolderAggregates empty = aggregatesOf(list, "/r/empty");
    EXPECT_EQ(empty.totalFiles, 0);
    EXPECT_EQ(kindBlob(list, "/r/empty"), "");
    // hex() gives an empty string for NULL too, so the check above can't tell an empty blob from a
    // missing one; typeof() can.
    EXPECT_EQ(store->performRead([&](db::Connection& c) {
        return c.fetchValue<std::string>("SELECT typeof(kind_totals) FROM folder WHERE id = ?",
                                         folderAt(list, "/r/empty").rawValue);
    }),
              "blob");
    // Kind totals that are present but empty mean that there are no files, which differs from kind
    // totals that are not known.
    ASSERT_TRUE(empty.kindTotals.has_value());
    EXPECT_TRUE(empty.kindTotals->empty());
    // The two sizes together pass the 64-bit range, so the sum stays at the largest value instead
    // of wrapping to a negative one. The parent /r takes over that limit unchanged.
    EXPECT_EQ(aggregatesOf(list, "/r/big").totalBytes, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(aggregatesOf(list, "/r").totalBytes, std::numeric_limits<int64_t>::max());
}

// The stored aggregates against a recount by a recursive query over the
// same database, for nested folders, several roots, files chosen one by one
// and two spellings of one folder.
TEST_F(Folders, AggregatesEqualARecursiveRecount) {
    // The last two roots are files, not folders; their parent /u becomes a folder of the list
    // without being a root itself.
    auto writer = store->lists().makeListWriter(
        "L", std::nullopt,
        {FilePath("/r"), FilePath("/s"), FilePath("/u/one.txt"), FilePath("/u/two.txt")},
        std::nullopt, std::nullopt, TimePoint::now());
    std::vector<FileRecord> batch{folderRecord(0, "/r", "/r"), folderRecord(1, "/s", "/s")};
    int64_t id = 2;
    // The accented name appears once as a single character (C3 A9) and once as a plain e with a
    // combining accent (CC 81). Both must lead to one folder, so "deep" ends up below the same
    // folder that holds the files of the first spelling.
    const char* folders[] = {"/r/a", "/r/a/b", "/r/a/b/c", "/r/caf\xC3\xA9", "/r/cafe\xCC\x81/deep",
                             "/s/x", "/s"};
    for (const char* f : folders) {
        // rfind from position 0 tests for a prefix: "/s/x" and "/s" belong to root /s, the others
        // to /r.
        std::string root = std::string(f).rfind("/s", 0) == 0 ? "/s" : "/r";
        // Four files in each of seven folders take the numbers 2 to 29. Sizes and dates follow
        // from the number, so they all differ, and the remainder by 8 goes through every kind.
        for (int k = 0; k < 4; ++k) {
            FileRecord r = fileRecord(id, std::string(f) + "/file" + std::to_string(id), root,
                                      id * 100, static_cast<FileKind>(id % 8));
            batch.push_back(dated(r, double(id)));
            ++id;
        }
    }
    batch.push_back(fileRecord(id++, "/u/one.txt", "/u/one.txt", 1000, FileKind::text));
    batch.push_back(fileRecord(id++, "/u/two.txt", "/u/two.txt", 2000, FileKind::text));
    // Names /r as its root but lies outside it, so its folder /elsewhere stands apart from the
    // tree of /r.
    batch.push_back(fileRecord(id++, "/elsewhere/x.txt", "/r", 3000, FileKind::text));
    writer->appendBatch(batch);
    ListID list = writer->listID();
    writer->finish();

    // The recursive part pairs each folder with itself and everything below it. Files and bytes
    // are then counted over that set, leaving out rows with flag 4, and the folder count takes off
    // one for the folder itself. Columns 1 to 3 hold the stored totals, columns 5 to 7 the recount
    // in the same order.
    const std::string recount =
        "WITH RECURSIVE tree(top, id) AS (SELECT id, id FROM folder WHERE list_id = ?1\n"
        "  UNION ALL SELECT tree.top, folder.id FROM folder JOIN tree ON folder.parent_id = "
        "tree.id)\n"
        "SELECT f.id, f.total_files, f.total_bytes, f.total_folders, 0,\n"
        "  (SELECT count(*) FROM file WHERE file.folder_id IN (SELECT id FROM tree WHERE top = "
        "f.id)\n"
        "     AND file.flags & 4 = 0),\n"
        "  (SELECT total(c_size) FROM file WHERE file.folder_id IN (SELECT id FROM tree WHERE top "
        "= f.id)\n"
        "     AND file.flags & 4 = 0),\n"
        "  (SELECT count(*) - 1 FROM tree WHERE top = f.id)\n"
        "FROM folder f WHERE f.list_id = ?1";
    int checked = store->performRead([&](db::Connection& c) {
        int n = 0;
        // The query uses ?1 in two places, so the list number is bound once.
        db::StatementLease s = c.query(recount, list.rawValue);
        while (s.step()) {
            db::Row r = s.row();
            EXPECT_EQ(r.int64(1), r.int64(5)) << "files of folder " << r.int64(0);
            // total() returns a real. The sums here are a few ten thousand bytes, so turning it
            // into an integer loses nothing.
            EXPECT_EQ(r.int64(2), int64_t(r.real(6))) << "bytes of folder " << r.int64(0);
            EXPECT_EQ(r.int64(3), r.int64(7)) << "folders of folder " << r.int64(0);
            // Counts the rows compared, because a query that returned none would otherwise pass.
            ++n;
        }
        return n;
    });
    // /r, /s, /u, /elsewhere, a, a/b, a/b/c, café (one folder for both
    // spellings), café/deep, /s/x.
    EXPECT_EQ(checked, 10);
    EXPECT_EQ(store->lists().info(list).folderCount, 10);
    store->integrityCheck();
}

// Finishing takes each folder's own totals from what the writer saw; a
// recomputation from the stored rows must find the same, whatever form the
// size and date cells take.
TEST_F(Folders, FinishedTotalsEqualARecomputationFromTheRows) {
    auto writer = store->lists().makeListWriter("L", std::nullopt, {FilePath("/r")}, std::nullopt,
                                                std::nullopt, TimePoint::now());
    const double inf = std::numeric_limits<double>::infinity();
    // Twelve sizes in the forms a cell can take: whole, fractional, negative, infinite and too
    // large numbers, a text, a boolean, a date and no value. Both ways of computing the totals
    // must treat each of them alike.
    const std::vector<std::optional<CellValue>> sizes{
        CellValue::integer(10),
        CellValue::real(10.5),
        CellValue::real(-2.5),
        CellValue::real(-0.0),
        CellValue::real(inf),
        CellValue::real(1e300),
        CellValue::text("12"),
        CellValue::boolean(true),
        std::nullopt,
        CellValue::integer(-7),
        CellValue::date(TimePoint::fromReferenceSeconds(5)),
        CellValue::integer(std::numeric_limits<int64_t>::max())};
    // Seven entries against twelve sizes: the lengths share no factor, so a pair of size and date
    // comes back only after 84 rows, and the 58 files here all have different pairs.
    const std::vector<std::optional<CellValue>> dates{
        CellValue::date(TimePoint::fromReferenceSeconds(100)),
        CellValue::real(50),
        std::nullopt,
        CellValue::integer(1000000),
        CellValue::date(TimePoint::fromReferenceSeconds(-inf)),
        CellValue::date(TimePoint::fromReferenceSeconds(-3)),
        CellValue::text("today")};
    std::vector<FileRecord> batch{folderRecord(0, "/r", "/r"), folderRecord(1, "/r/sub", "/r")};
    for (int64_t id = 2; id < 60; ++id) {
        // The remainder by 3 picks the folder. Since 12 is a multiple of 3, the index of a size
        // also fixes its folder: the infinite size (index 4) goes only to /r, the largest integer
        // (index 11) only to /r/sub/deeper. Changing the length of the size list changes this
        // spread.
        const char* place = id % 3 == 0 ? "/r/sub/" : id % 3 == 1 ? "/r/" : "/r/sub/deeper/";
        FileRecord r =
            fileRecord(id, place + std::to_string(id), "/r", 0, static_cast<FileKind>(id % 8));
        r.setValue(ColumnID::size, sizes[size_t(id) % sizes.size()]);
        r.setValue(ColumnID::date, dates[size_t(id) % dates.size()]);
        batch.push_back(r);
    }
    writer->appendBatch(batch);
    ListID list = writer->listID();
    writer->finish();

    // Turns every stored total of each folder into one line of text, ordered by identifier so that
    // two snapshots line up. quote() writes a missing date as NULL, which keeps it apart from any
    // number.
    auto snapshot = [&] {
        return store->performRead([&](db::Connection& c) {
            std::vector<std::string> rows;
            db::StatementLease s = c.query(
                "SELECT id, direct_files, total_files, direct_folders, total_folders, "
                "direct_bytes, total_bytes, quote(newest_modified), quote(oldest_modified), "
                "hex(kind_totals) FROM folder WHERE list_id = ? ORDER BY id",
                list.rawValue);
            while (s.step()) {
                std::string row;
                for (int i = 0; i < 10; ++i) row += s.row().text(i) + " ";
                rows.push_back(row);
            }
            return rows;
        });
    };
    const std::vector<std::string> finished = snapshot();
    // /r, /r/sub and /r/sub/deeper, the last known only from the paths of its files.
    ASSERT_EQ(finished.size(), 3u);
    // This overload reads the files' rows again and overwrites the totals that finishing stored;
    // the snapshot must come out unchanged.
    store->performWrite([&](db::Connection& c) { kel::Folders::computeFolderAggregates(c, list); });
    EXPECT_EQ(snapshot(), finished);
}

// Two roots with children, so that ranges and parents can be checked against siblings as well as
// against another root.
TEST_F(Folders, NodesRangesAndParents) {
    auto writer = store->lists().makeListWriter("L", std::nullopt, {FilePath("/r"), FilePath("/s")},
                                                std::nullopt, std::nullopt, TimePoint::now());
    writer->appendBatch({folderRecord(0, "/r", "/r"), fileRecord(1, "/r/a/x", "/r"),
                         fileRecord(2, "/r/b/y", "/r"), fileRecord(3, "/r/c/z", "/r"),
                         fileRecord(4, "/s/t/w", "/s")});
    ListID list = writer->listID();
    writer->finish();
    store->performRead([&](db::Connection& c) {
        FolderNode r = kel::Folders::fetchFolder(c, folderAt(list, "/r"));
        EXPECT_TRUE(r.isScanRoot);
        // The folder's node points to the row of its own record, the one appended with number 0.
        EXPECT_EQ(r.rowID, RowID(list, 0));
        EXPECT_FALSE(r.parentID.has_value());
        EXPECT_EQ(r.path, FilePath("/r"));
        FolderNode b = kel::Folders::fetchFolder(c, folderAt(list, "/r/b"));
        // Identifier, relative path, name and depth are all seen from the root: /r/b lies one step
        // below /r, so its relative path is just "b".
        EXPECT_EQ(b.parentID, r.id);
        EXPECT_EQ(b.relativePath, FilePath("b"));
        EXPECT_EQ(b.name, "b");
        EXPECT_EQ(b.depth, 1);

        // The range of /r covers its subtree and nothing of /s; the range of
        // /r/b neither sibling.
        auto [lo, hi] = kel::Folders::folderKeyRange(c, r.id);
        std::vector<std::string> inRoot = c.fetchColumn<std::string>(
            "SELECT path FROM folder WHERE list_id = ? AND order_key >= ? AND order_key < ? ORDER "
            "BY order_key",
            list.rawValue, db::Blob(lo), db::Blob(hi));
        // The lower bound is included and the upper one is not, so the range begins with /r itself
        // and ends before the next root.
        EXPECT_EQ(inRoot, (std::vector<std::string>{"/r", "/r/a", "/r/b", "/r/c"}));
        auto [blo, bhi] = kel::Folders::folderKeyRange(c, b.id);
        EXPECT_EQ(c.fetchValue<int64_t>("SELECT count(*) FROM folder WHERE list_id = ? AND "
                                        "order_key >= ? AND order_key < ?",
                                        list.rawValue, db::Blob(blo), db::Blob(bhi)),
                  1);

        // Three folders are asked for and one doesn't exist; fetching several leaves it out
        // without an error, while fetching it alone, as below, throws.
        auto nodes = kel::Folders::fetchFolders(c, {r.id, b.id, FolderID(list, 999)});
        EXPECT_EQ(nodes.size(), 2u);
        EXPECT_TRUE(kel::Folders::fetchFolders(c, {}).empty());
        EXPECT_THROW(kel::Folders::fetchFolder(c, FolderID(list, 999)), FileStoreError);
        try {
            // The key range of an unknown folder can't be worked out, so this throws with the same
            // message as the other lookups.
            kel::Folders::folderKeyRange(c, FolderID(ListID(7), 3));
            FAIL();
        } catch (const FileStoreError& e) {
            EXPECT_STREQ(e.what(), "No folder 7:3 in the store.");
        }

        Hierarchy::Parents tree = Hierarchy::loadParents(c, list);
        // Six folders in all: /r with a, b and c, and /s with t. The two roots have no entry in
        // the parent map, which leaves four.
        EXPECT_EQ(tree.ids.size(), 6u);
        EXPECT_EQ(tree.parent.size(), 4u);
        EXPECT_EQ(tree.parent.at(b.id.rawValue), r.id.rawValue);
        EXPECT_EQ(tree.depth.at(b.id.rawValue), 1);
    });
}

// Writes stored columns by hand and checks what a node makes of them. The list is never finished,
// so no computation puts other totals in their place.
TEST_F(Folders, DecodingStoredTotals) {
    auto writer = store->lists().makeListWriter("L", std::nullopt, {FilePath("/r")}, std::nullopt,
                                                std::nullopt, TimePoint::now());
    writer->appendBatch({fileRecord(1, "/r/a", "/r")});
    ListID list = writer->listID();
    FolderID r = folderAt(list, "/r");
    KindCounts files{}, bytes{};
    // 3 files of kind 1 and 2 of kind 2: the blob accounts for 5 files, the number the cases below
    // are measured against.
    files[1] = 3, bytes[1] = 30, files[2] = 2, bytes[2] = 20;
    std::string blob = encodeKindTotals(files, bytes);
    // The first four fields are what gets stored, the rest is what the node should then report.
    struct Case {
        std::optional<int64_t> directFiles;
        int64_t totalFiles;
        std::optional<std::string> kinds;
        int64_t flags;
        bool hasAggregates, hasKinds;
        bool package, scanRoot, dropped;
    };
    // Without direct files there are no aggregates, whatever else is stored. Kind totals are given
    // only when their files add up to the total: 5 agrees with the blob, 6 doesn't, though the
    // other aggregates stay. An empty blob with 0 files gives empty kind totals, a NULL none.
    // Flags combine: 6 is 2 (scan root) plus 4 (dropped files' parent), 1 is a package, and 8 sets
    // none of the three.
    const Case cases[] = {
        {std::nullopt, 5, blob, 2, false, false, false, true, false},
        {0, 5, blob, 6, true, true, false, true, true},
        {0, 6, blob, 8, true, false, false, false, false},
        {0, 0, std::string(), 1, true, true, true, false, false},
        {0, 0, std::nullopt, 0, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        store->performWrite([&](db::Connection& conn) {
            // Sets every column that the checks depend on, so no case carries anything over from
            // the one before. The kinds are passed as bytes, not as a string, and a case without a
            // value stores NULL.
            conn.run(
                "UPDATE folder SET direct_files = ?, total_files = ?, direct_folders = 0, "
                "total_folders = 0, "
                "direct_bytes = 0, total_bytes = 0, kind_totals = ?, flags = ? WHERE id = ?",
                c.directFiles, c.totalFiles,
                c.kinds ? std::optional<db::Bytes>(db::Bytes(c.kinds->begin(), c.kinds->end()))
                        : std::nullopt,
                c.flags, r.rawValue);
        });
        FolderNode node = store->performRead(
            [&](db::Connection& conn) { return kel::Folders::fetchFolder(conn, r); });
        EXPECT_EQ(node.aggregates.has_value(), c.hasAggregates);
        // A case without aggregates has nothing more to compare here; its flags are still checked
        // below.
        if (node.aggregates) {
            EXPECT_EQ(node.aggregates->kindTotals.has_value(), c.hasKinds);
            EXPECT_EQ(node.aggregates->totalFiles, c.totalFiles);
        }
        EXPECT_EQ(node.isPackage, c.package);
        EXPECT_EQ(node.isScanRoot, c.scanRoot);
        EXPECT_EQ(node.isDroppedFilesParent, c.dropped);
    }
}

}  // namespace
}  // namespace kel
