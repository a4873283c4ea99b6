// The rows of a job held as ids give, a page at a time, the same targets a
// whole read of their records gives: path, row, kind and scan root, rows
// gone left out, the order kept.
#include <gtest/gtest.h>

#include "store/FileStore.h"
#include "testing/TemporaryFolder.h"
#include "testing/ViewTestSupport.h"
#include "usecases/RowTargetPages.h"

namespace kel {
namespace {

using namespace kel::testing;

TEST(RowTargetPagesTest, PagesOfIdsGiveTheTargetsTheirRecordsGive) {
    TemporaryFolder folder;
    auto store = FileStore::open(folder.file("Library.sqlite"), testOptions());
    std::vector<FileRecord> records;
    records.push_back(folderRecord(0, "/r/d", "/r"));
    FileRecord package = folderRecord(1, "/r/d/App.app", "/r");
    package.isPackage = true;
    records.push_back(package);
    for (int i = 2; i < 2300; ++i)
        records.push_back(fileRecord(i, "/r/d/f" + std::to_string(i), "/r", i));
    const ListID list = writeList(store, records);

    // Every row but 1500 (gone), then 0 and 1 again at the end.
    std::vector<RowID> ids;
    for (uint32_t i = 2; i < 2300; ++i)
        if (i != 1500) ids.push_back(RowID(list, i));
    ids.push_back(RowID(list, 0));
    ids.push_back(RowID(list, 1));
    ids.push_back(RowID(list, 4000));
    const RowTargetPages pages(list, ids);
    EXPECT_EQ(pages.size(), ids.size());
    EXPECT_EQ(pages.pageCount(), 3u);

    RowTargets read;
    for (size_t page = 0; page < pages.pageCount(); ++page)
        for (RowTarget& target : pages.page(*store, page)) read.push_back(std::move(target));
    ASSERT_EQ(read.size(), ids.size() - 1);
    EXPECT_EQ(read[0].url, FilePath("/r/d/f2"));
    EXPECT_EQ(read[0].rowID, RowID(list, 2));
    EXPECT_EQ(read[0].scanRoot, FilePath("/r"));
    EXPECT_FALSE(read[0].isFolder);
    EXPECT_EQ(read[1497].url, FilePath("/r/d/f1499"));
    EXPECT_EQ(read[1498].url, FilePath("/r/d/f1501"));
    const RowTarget& folderTarget = read[read.size() - 2];
    EXPECT_EQ(folderTarget.url, FilePath("/r/d"));
    EXPECT_TRUE(folderTarget.isFolder);
    // A package is a file to the jobs.
    EXPECT_EQ(read.back().url, FilePath("/r/d/App.app"));
    EXPECT_FALSE(read.back().isFolder);
    EXPECT_TRUE(pages.page(*store, 3).empty());

    // Targets handed over are handed back as they are, a page at a time.
    const RowTargetPages held(RowTargets(read.begin(), read.begin() + 1200));
    EXPECT_EQ(held.pageCount(), 2u);
    const RowTargets second = held.page(*store, 1);
    ASSERT_EQ(second.size(), 200u);
    EXPECT_EQ(second.front(), read[1000]);
}

}  // namespace
}  // namespace kel
