// Reading a list's stored duplicate-group numbers back as sets.
#include <gtest/gtest.h>

#include "app/duplicates/SavedGroups.h"
#include "store/format/Schema.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;

class SavedGroupsTest : public testing::ViewStoreTest {
  protected:
    // A file row below /r. Leaving out the time or the inode leaves that part of the record unset,
    // so tests can cover rows that lack it. Every identity names the same volume, which makes
    // equal inodes the same file.
    FileRecord copy(int64_t id, const std::string& path, int64_t size,
                    std::optional<double> modified = std::nullopt,
                    std::optional<uint64_t> inode = std::nullopt) {
        FileRecord r = fileRecord(id, path, "/r", size);
        if (modified)
            r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(*modified)));
        if (inode) r.identity = FileIdentity{*inode, std::string("UUID-1"), true};
        return r;
    }
    // Writes the column directly, so that a test can store decimals, which the whole numbers
    // passed to storeDuplicateGroups can't express. The value goes into the statement as it stands
    // and must be a valid SQL literal.
    void setCell(ListID list, int64_t record, const std::string& sqlValue) {
        const std::string column = schema::storedColumnNames()[index(ColumnID::duplicateGroup)];
        execute("UPDATE file SET " + column + " = " + sqlValue +
                " WHERE id = " + std::to_string(RowID(list, uint32_t(record)).rawValue));
    }
};

TEST_F(SavedGroupsTest, NumbersMakeSetsOfTheirFileRows) {
    // Shares number 7 with a single file below. Folder rows don't count as copies, so that number
    // is left with one member and makes no set.
    FileRecord folderRow = testing::folderRecord(9, "/r/d", "/r");
    const ListID list = testing::writeList(
        store,
        {copy(1, "/r/z.jpg", 500, 100), copy(2, "/r/d/a.jpg", 700, std::nullopt, 40),
         copy(3, "/r/d/b.jpg", 500, 300, 40), copy(4, "/r/m.txt", 20), copy(5, "/r/n.txt", 20),
         copy(6, "/r/alone.txt", 3), copy(7, "/r/x.txt", 1), copy(8, "/r/y.txt", 1), folderRow});
    store->views().storeDuplicateGroups({{RowID(list, 1), 4},
                                         {RowID(list, 2), 4},
                                         {RowID(list, 3), 4},
                                         {RowID(list, 4), 2},
                                         {RowID(list, 5), 2},
                                         {RowID(list, 6), 7},
                                         {RowID(list, 9), 7}});
    // Decimals count as their rounded numbers.
    setCell(list, 7, "5.5");
    // 5.5 rounds up and 6.4 rounds down, so both rows end up with number 6 and form a set
    // together.
    setCell(list, 8, "6.4");

    // 7 holds a file and a folder: no set.
    const std::vector<DuplicateGroup> groups = readSavedGroups(*store, list);
    // Sets come back in order of their numbers, 2, 4 and 6, whatever order the rows were stored
    // in.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[2].number, 6);
    EXPECT_EQ(groups[2].members.size(), 2u);

    EXPECT_EQ(groups[0].number, 2);
    EXPECT_EQ(groups[0].fileSize, 20);
    ASSERT_EQ(groups[0].members.size(), 2u);
    EXPECT_EQ(groups[0].members[0].path, FilePath("/r/m.txt"));
    EXPECT_EQ(groups[0].members[1].path, FilePath("/r/n.txt"));

    const DuplicateGroup& four = groups[1];
    EXPECT_EQ(four.number, 4);
    // Only the numbers are stored, so a set read back has no digest of its contents.
    EXPECT_TRUE(four.digest.empty());
    // Record 2 says 700, but the size is taken before the members are sorted by path, so the
    // lowest record decides and not the first member.
    EXPECT_EQ(four.fileSize, 500);  // the first row met (record 1)
    ASSERT_EQ(four.members.size(), 3u);
    EXPECT_EQ(four.members[0].path, FilePath("/r/d/a.jpg"));  // by path
    EXPECT_EQ(four.members[0].recordID, 2);
    EXPECT_EQ(four.members[0].modified, std::nullopt);
    EXPECT_EQ(four.members[1].path, FilePath("/r/d/b.jpg"));
    EXPECT_EQ(four.members[1].modified, TimePoint::fromReferenceSeconds(300));
    EXPECT_EQ(four.members[2].path, FilePath("/r/z.jpg"));
    EXPECT_EQ(four.members[2].modified, TimePoint::fromReferenceSeconds(100));
    // Records 2 and 3 are one file under two names.
    EXPECT_TRUE(four.members[0].sameFile(four.members[1]));
    // Record 1 was written without an inode, so it has no file identity and counts as a separate
    // file.
    EXPECT_FALSE(four.members[2].file);
    EXPECT_EQ(four.distinctFiles(), 2);
    // Three copies but two files, so one file of 500 bytes is spare.
    EXPECT_EQ(four.wastedBytes(), 500);
}

TEST_F(SavedGroupsTest, DecimalNumbersAreRounded) {
    const ListID list = testing::writeList(
        store, {copy(1, "/r/a", 5), copy(2, "/r/b", 5), copy(3, "/r/c", 5), copy(4, "/r/d", 5)});
    // Halves round away from zero: 2.5 becomes 3 and joins record 2, and -1.5 becomes -2 and joins
    // record 4. Negative numbers make sets like any others and sort first.
    setCell(list, 1, "2.5");
    setCell(list, 2, "3");
    setCell(list, 3, "-1.5");
    setCell(list, 4, "-2");
    const std::vector<DuplicateGroup> groups = readSavedGroups(*store, list);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].number, -2);
    EXPECT_EQ(groups[0].members.size(), 2u);
    EXPECT_EQ(groups[1].number, 3);
    EXPECT_EQ(groups[1].members.size(), 2u);
}

TEST_F(SavedGroupsTest, AListWithoutNumbersHasNoSets) {
    // Two files of equal size still make no set: only a stored number puts rows together.
    const ListID list = testing::writeList(store, {copy(1, "/r/a", 5), copy(2, "/r/b", 5)});
    EXPECT_TRUE(readSavedGroups(*store, list).empty());
}

TEST(SavedGroupMember, FileIdentityNeedsTheRecordsIdentity) {
    EXPECT_EQ(memberFile(std::nullopt), std::nullopt);
    // The device number is derived from the volume's identifier, so the same inode on two volumes
    // gives two different files.
    const auto a = memberFile(FileIdentity{7, std::string("U1"), true});
    const auto b = memberFile(FileIdentity{7, std::string("U2"), true});
    // Without a volume identifier the inode is kept and the device is 0.
    const auto none = memberFile(FileIdentity{7, std::nullopt, false});
    ASSERT_TRUE(a && b && none);
    EXPECT_EQ(a->inode, 7u);
    EXPECT_NE(a->device, b->device);  // another volume, another file
    EXPECT_EQ(none->device, 0u);
    // The last field differs from the one used for `a`, yet the results are equal: only the inode
    // and the volume count.
    EXPECT_EQ(a, memberFile(FileIdentity{7, std::string("U1"), false}));
}

}  // namespace
}  // namespace kel
