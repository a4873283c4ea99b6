// Metadata read from items deeper than the system takes in one path: they
// open, extract, size and carry attributes as shallow items do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

#include "metadata/ExtendedAttributeNames.h"
#include "metadata/ExtendedAttributes.h"
#include "metadata/FolderSizer.h"
#include "metadata/MetadataExtractor.h"
#include "metadata/RegularFile.h"
#include "model/ReachablePath.h"
#include "testing/DeepTree.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::TemporaryFolder;

// A name of 200 characters stays under the usual limit of 255 for one component, and 21 levels,
// each with a slash, make 4221 characters, past the PATH_MAX of 4096 on Linux.
const std::string kName(200, 'n');  // a long folder name, so few levels pass PATH_MAX

TEST(DeepPathReading, ADeepFileOpensAndReadsLikeAnyOther) {
    TemporaryFolder dir;
    const FilePath deep = testing::makeDeepFolders(dir.path(), 5000, kName);
    const FilePath file = deep.appending("bottom.txt");
    testing::writeDeepFile(file, "hello deep\n");
    // The inode number found here is compared below, so opening another file that happens to have
    // the same contents would not pass.
    struct stat reached {};
    ASSERT_EQ(statPath(file, reached, false), 0);
    // The last component is a regular file, so following links or not must make no difference.
    for (bool follow : {true, false}) {
        auto opened = RegularFile::open(file, follow);
        ASSERT_TRUE(std::holds_alternative<RegularFile>(opened)) << follow;
        const RegularFile& f = std::get<RegularFile>(opened);
        EXPECT_EQ(f.status().st_ino, reached.st_ino);
        EXPECT_EQ(f.readWhole(100), std::optional<std::string>("hello deep\n"));
    }
}

// Long and short paths through the same items give the same answers: a
// folder reached through a symbolic link is followed, a final link is not
// followed when asked so, a missing folder is missing, a file in the middle
// is not a folder.
TEST(DeepPathReading, LongPathsMeetLinksAndFailuresAsShortOnesDo) {
    TemporaryFolder dir;
    const FilePath deep = testing::makeDeepFolders(dir.path(), 4500, kName);
    testing::writeDeepFile(deep.appending("target.txt"), "abc");
    testing::makeDeepFolder(deep.appending("real"));
    testing::writeDeepFile(deep.appending("real").appending("inside.txt"), "12345");
    // Links made next to a short copy of the same layout.
    ASSERT_EQ(::mkdir(dir.file("short").c_str(), 0755), 0);
    // The short copy is built with plain system calls, which accept its path. It serves as the
    // control: each case must give the same answer in both folders.
    const FilePath shortFolder = dir.file("short");
    ASSERT_EQ(::mkdir(shortFolder.appending("real").c_str(), 0755), 0);
    int fd = ::open(shortFolder.appending("real").appending("inside.txt").c_str(),
                    O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    fd = ::open(shortFolder.appending("target.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);

    // The link targets are relative, so the same text leads to the neighbouring item in whichever
    // folder holds the link.
    for (const FilePath& folder : {shortFolder, deep}) {
        testing::makeDeepSymlink("real", folder.appending("linked"));
        testing::makeDeepSymlink("target.txt", folder.appending("file-link"));
    }

    // The follow flag governs only the last component: linked/inside.txt opens with it off, as the
    // link is in the middle, while file-link then gives ELOOP. Following linked ends at a folder,
    // which is no regular file, hence EISDIR.
    struct Case {
        const char* relative;
        bool follow;
        int error;  // 0: opens
    } cases[] = {
        {"linked/inside.txt", false, 0},
        {"file-link", true, 0},
        {"file-link", false, ELOOP},
        {"missing/inside.txt", true, ENOENT},
        {"target.txt/inside.txt", true, ENOTDIR},
        {"linked", true, EISDIR},
    };
    for (const Case& c : cases) {
        for (const FilePath& folder : {shortFolder, deep}) {
            const FilePath path = folder.appending(c.relative);
            auto opened = RegularFile::open(path, c.follow);
            const auto* failure = std::get_if<RegularFile::Failure>(&opened);
            // An opened file holds no Failure and counts as 0, so one comparison covers success
            // and each kind of error.
            EXPECT_EQ(failure ? failure->errorNumber : 0, c.error)
                << c.relative << (ReachablePath::isLong(path) ? " (long)" : " (short)");
        }
    }
}

TEST(DeepPathReading, AFileDeeperThanPathMaxIsExtractedWithItsSizeAndDates) {
    TemporaryFolder dir;
    const FilePath deep = testing::makeDeepFolders(dir.path(), 5000, kName);
    const FilePath file = deep.appending("notes.txt");
    testing::writeDeepFile(file, std::string(1234, 'a'));
    ScanProfile profile;
    profile.calculateChecksums = true;
    const ExtractedItem item =
        extractItem(file, false, dir.path(), extractionOptions(profile, MetadataMode::modern));
    EXPECT_EQ(item.kind, FileKind::text);
    const CellValue* size = item.values.find(ColumnID::size);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->intValue(), 1234);
    EXPECT_TRUE(item.values.find(ColumnID::date));
    // A digest needs the file's contents, so its presence shows that the deep file was opened and
    // read, not only looked up.
    EXPECT_TRUE(item.values.find(ColumnID::md5));
    EXPECT_TRUE(item.fileNumber);
    // A step that failed on the long path could still leave the other values in place, so the
    // absence of recorded issues is checked as well.
    EXPECT_TRUE(item.issues.empty());
}

TEST(DeepPathReading, FolderSizesAndAttributesOfDeepItemsAreRead) {
    TemporaryFolder dir;
    const FilePath deep = testing::makeDeepFolders(dir.path(), 4700, kName);
    testing::makeDeepFolder(deep.appending("sub"));
    testing::writeDeepFile(deep.appending("sub").appending("a.bin"), std::string(100, 'a'));
    testing::writeDeepFile(deep.appending("b.bin"), std::string(50, 'b'));
    FolderSizer sizer(false);
    const FolderSizer::Result measured = sizer.folderSize(deep);
    // The two files count and the folder sub does not. The size is checked only as a lower bound,
    // 100 + 50 bytes.
    EXPECT_EQ(measured.fileCount, 2);
    EXPECT_GE(measured.size, 150);

    const FilePath file = deep.appending("b.bin");
    // The full path is too long for the system call, so reach supplies one that it accepts. It is
    // a named object, so it stays alive while its c_str() is in use.
    const ReachablePath reach(file);
    // The length 4 leaves out the terminating zero, so the value reads back as exactly "deep". The
    // folder sizes were already checked by now; a skip here drops only the attribute checks.
    if (::lsetxattr(reach.c_str(), kXdgCommentAttribute, "deep", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes here";
    EXPECT_EQ(readExtendedAttribute(file, kXdgCommentAttribute),
              std::optional<std::string>("deep"));
    // The complete list is compared, so an additional name would fail the test too.
    EXPECT_EQ(listExtendedAttributeNames(file),
              std::optional<std::vector<std::string>>({kXdgCommentAttribute}));
}

}  // namespace
}  // namespace kel
