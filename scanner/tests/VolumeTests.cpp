#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "scanner/VolumeCache.h"
#include "scanner/tests/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

// A block device node whose number is `device`, when /dev has one.
std::optional<std::string> blockDeviceNamed(dev_t device) {
    DIR* d = ::opendir("/dev");
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(d)) {
        std::string p = std::string("/dev/") + e->d_name;
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
            found = p;
            break;
        }
    }
    ::closedir(d);
    return found;
}

void writeText(const FilePath& file, const std::string& text) {
    std::ofstream(file.bytes()) << text;
}

TEST(VolumeCache, ReadsUUIDAndLocalityOncePerDevice) {
    TempTree t;
    FilePath file = t.file("item.txt");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    auto node = blockDeviceNamed(st.st_dev);
    if (!node) GTEST_SKIP() << "no block device node for the temporary folder's device";

    FilePath byUUID = t.dir("by-uuid");
    t.symlink(*node, "by-uuid/1234-ABCD");
    FilePath mountInfo = t.path("mountinfo");
    std::string line = "27 1 " + std::to_string(major(st.st_dev)) + ":" +
                       std::to_string(minor(st.st_dev)) + " / / rw - ext4 " + *node + " rw\n";
    writeText(mountInfo, line);

    VolumeCache cache(mountInfo, byUUID);
    FileIdentity id = cache.identity(42, st.st_dev, file);
    EXPECT_EQ(id, (FileIdentity{42, std::string("1234-ABCD"), true}));

    // Cached: a changed table does not change the answer for the device.
    writeText(mountInfo, "");
    EXPECT_EQ(cache.identity(43, st.st_dev, file),
              (FileIdentity{43, std::string("1234-ABCD"), true}));
}

TEST(VolumeCache, NetworkAndUnknownVolumes) {
    TempTree t;
    FilePath file = t.file("item.txt");
    t.symlink("item.txt", "link");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    FilePath mountInfo = t.path("mountinfo");
    writeText(mountInfo, "41 1 " + std::to_string(major(st.st_dev)) + ":" +
                             std::to_string(minor(st.st_dev)) +
                             " / / rw - nfs4 server:/export rw\n");
    VolumeCache cache(mountInfo, t.dir("empty-by-uuid"));
    // A volume without a UUID link: no UUID, and not local because it is nfs.
    EXPECT_EQ(cache.lookUpVolume(st.st_dev, t.path("link")),
              (VolumeCache::Volume{std::nullopt, false}));
    EXPECT_EQ(cache.identity(7, st.st_dev, file), (FileIdentity{7, std::nullopt, false}));

    // No entry holds the file (no table at all, as in a chroot whose root is
    // no mount point): an unknown local volume without a UUID, cached too.
    VolumeCache unknown(t.path("missing"), t.path("missing"));
    EXPECT_EQ(unknown.identity(1, st.st_dev, file), (FileIdentity{1, std::nullopt, true}));
    FilePath procOnly = t.path("proc-only");
    writeText(procOnly, "22 1 0:21 / /proc rw - proc proc rw\n");
    VolumeCache elsewhere(procOnly, t.dir("no-links"));
    EXPECT_EQ(elsewhere.identity(2, st.st_dev, file), (FileIdentity{2, std::nullopt, true}));
}

TEST(VolumeCache, TheSystemVolumeOfATemporaryFolderIsLocal) {
    TempTree t;
    auto local = volumeIsLocal(t.root());
    ASSERT_TRUE(local.has_value());
    EXPECT_TRUE(*local);
    EXPECT_FALSE(volumeIsLocal(t.path("missing")).has_value());
}

}  // namespace
}  // namespace kel
