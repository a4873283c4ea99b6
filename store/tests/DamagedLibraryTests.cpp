// A library file cut short (a copy interrupted, a full disk) is a damaged
// library, not some other file: the error says so instead of calling it
// "not a Kelvane library".
#include <gtest/gtest.h>
#include <unistd.h>

#include "store/types/FileStoreError.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;

TEST(DamagedLibrary, ATruncatedLibraryIsNotCalledSomethingElse) {
    testing::TemporaryFolder folder;
    const FilePath path = folder.file("Library.sqlite");
    {
        auto store = FileStore::open(path, testing::testOptions());
        std::vector<FileRecord> records;
        for (int i = 1; i <= 3000; ++i)
            records.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r", i));
        testing::writeList(store, records);
    }
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_GT(st.st_size, 64 * 1024);
    ASSERT_EQ(::truncate(path.c_str(), st.st_size / 3), 0);
    bool failed = false;
    try {
        auto store = FileStore::open(path, testing::testOptions());
        store->lists().all();
        for (const KelvaneInfo& info : store->lists().all()) store->views().allRecords(info.id);
        store->integrityCheck();
    } catch (const FileStoreError& e) {
        failed = true;
        EXPECT_NE(e, FileStoreError::notALibrary(path)) << e.what();
    } catch (const std::exception& e) {
        failed = true;
        EXPECT_EQ(std::string(e.what()).find("not a Kelvane library"), std::string::npos);
    }
    EXPECT_TRUE(failed) << "a truncated library read as whole";
}

}  // namespace
}  // namespace kel
