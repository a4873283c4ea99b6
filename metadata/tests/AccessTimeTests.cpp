// Reading a file's contents leaves its access time as it was, for its owner
// and for root; anyone else still reads it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "metadata/FileHasher.h"
#include "metadata/RegularFile.h"
#include "testing/Files.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::TemporaryFolder;

constexpr time_t kPastAccess = 1000000000;  // September 2001, before any modification here

void setAccessTimeInPast(const FilePath& path) {
    const struct timespec times[2] = {{kPastAccess, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

time_t accessTime(const FilePath& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_atim.tv_sec : -1;
}

// Whether a plain read moves the access time on this volume (a volume
// mounted noatime gives these tests nothing to see).
bool volumeRecordsAccess(const FilePath& probe) {
    testing::writeFile(probe, "probe");
    setAccessTimeInPast(probe);
    (void)testing::readFile(probe);
    return accessTime(probe) != kPastAccess;
}

struct Reader {
    const char* name;
    std::function<bool(const FilePath&)> read;  // true when the contents were read
};

const std::vector<Reader>& readers() {
    static const std::vector<Reader> all = {
        {"open and read whole",
         [](const FilePath& path) {
             auto file = RegularFile::openIfRegular(path);
             return file && file->readWhole(1 << 20) == std::optional<std::string>("contents");
         }},
        {"digests",
         [](const FilePath& path) {
             return FileHasher::digestsOfFile(path, true, true).sha256.has_value();
         }},
        {"checksum",
         [](const FilePath& path) {
             return !FileHasher::checksumOfFile(path, ChecksumAlgorithm::sha1, 4096, {}, {})
                         .empty();
         }},
        {"sampled fingerprint",
         [](const FilePath& path) { return !FileHasher::sampledFingerprint(path, 4).empty(); }},
    };
    return all;
}

TEST(AccessTime, ReadingContentsLeavesTheOwnersAccessTime) {
    TemporaryFolder dir;
    if (!volumeRecordsAccess(dir.file("probe")))
        GTEST_SKIP() << "this volume does not record access times";
    const FilePath file = dir.file("owned.txt");
    testing::writeFile(file, "contents");
    for (const Reader& reader : readers()) {
        setAccessTimeInPast(file);
        EXPECT_TRUE(reader.read(file)) << reader.name;
        EXPECT_EQ(accessTime(file), kPastAccess) << reader.name;
    }
}

TEST(AccessTime, RootReadingAnotherUsersFileLeavesItsAccessTime) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TemporaryFolder dir;
    if (!volumeRecordsAccess(dir.file("probe")))
        GTEST_SKIP() << "this volume does not record access times";
    const FilePath file = dir.file("theirs.txt");
    testing::writeFile(file, "contents");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    for (const Reader& reader : readers()) {
        setAccessTimeInPast(file);
        EXPECT_TRUE(reader.read(file)) << reader.name;
        EXPECT_EQ(accessTime(file), kPastAccess) << reader.name;
    }
}

// The kernel refuses O_NOATIME to a reader who does not own the file; the
// reader still gets the contents.
TEST(AccessTime, AReaderWhoDoesNotOwnTheFileStillReadsIt) {
    TemporaryFolder dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const FilePath file = dir.file("shared.txt");
    testing::writeFile(file, "contents");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    // Owned by root when the tests run as root (then read as user 65534),
    // else by the user and handed to root where the system allows it.
    if (::geteuid() != 0 && ::chown(file.c_str(), 0, 0) != 0)
        GTEST_SKIP() << "cannot give the file to another owner";
    const std::optional<bool> passed = testing::checkAsOrdinaryUser([&] {
        for (const Reader& reader : readers())
            if (!reader.read(file)) return false;
        return true;
    });
    if (!passed) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_TRUE(*passed);
}

}  // namespace
}  // namespace kel
