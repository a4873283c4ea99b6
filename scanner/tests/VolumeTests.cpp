#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "scanner/MountTable.h"
#include "scanner/VolumeCache.h"
#include "scanner/tests/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;

const char* kMountInfo =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
    "40 27 8:17 / /media/me/My\\040Disk rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
    "41 27 0:50 / /mnt/share rw - nfs4 server:/export rw,vers=4.2\n"
    "42 27 254:0 /srv/data /data rw - ext4 /dev/vda rw\n"
    "garbage line\n"
    "43 27 0:51 / /run/media/me/stick rw - exfat /dev/sdc1 rw\n";

TEST(MountTable, ParsesMountInfoWithEscapesAndOptionalFields) {
    MountTable table = MountTable::parse(kMountInfo);
    ASSERT_EQ(table.entries().size(), 6u);  // the garbage line is skipped
    const MountEntry& disk = table.entries()[2];
    EXPECT_EQ(disk.mountID, 40);
    EXPECT_EQ(disk.parentID, 27);
    EXPECT_EQ(disk.device, makedev(8, 17));
    EXPECT_EQ(disk.mountPoint, FilePath("/media/me/My Disk"));
    EXPECT_EQ(disk.fsType, "vfat");
    EXPECT_EQ(disk.source, "/dev/sdb1");
    EXPECT_EQ(table.entries()[4].root, FilePath("/srv/data"));
}

TEST(MountTable, FindsMountsByDeviceAndByPath) {
    MountTable table = MountTable::parse(kMountInfo);
    // The mount of the whole file system wins over a bind mount of a part.
    ASSERT_NE(table.forDevice(makedev(254, 0)), nullptr);
    EXPECT_EQ(table.forDevice(makedev(254, 0))->mountPoint, FilePath("/"));
    EXPECT_EQ(table.forDevice(makedev(9, 9)), nullptr);

    struct Case {
        const char* path;
        const char* mountPoint;
    };
    for (Case c :
         {Case{"/home/me/a", "/"}, Case{"/media/me/My Disk/x", "/media/me/My Disk"},
          Case{"/mnt/share", "/mnt/share"}, Case{"/mnt/shared", "/"}, Case{"/data/y", "/data"}}) {
        const MountEntry* m = table.containing(FilePath(c.path));
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(m->mountPoint, FilePath(c.mountPoint)) << c.path;
    }
}

TEST(MountTable, TellsNetworkAndRemovableVolumes) {
    EXPECT_TRUE(isNetworkFileSystem("nfs4"));
    EXPECT_TRUE(isNetworkFileSystem("cifs"));
    EXPECT_TRUE(isNetworkFileSystem("fuse.sshfs"));
    EXPECT_FALSE(isNetworkFileSystem("ext4"));
    EXPECT_FALSE(isNetworkFileSystem("vfat"));
    EXPECT_TRUE(isRemovableMountPoint(FilePath("/media/me/My Disk")));
    EXPECT_TRUE(isRemovableMountPoint(FilePath("/run/media/me/stick")));
    EXPECT_TRUE(isRemovableMountPoint(FilePath("/mnt/usb")));
    EXPECT_FALSE(isRemovableMountPoint(FilePath("/mnt")));
    EXPECT_FALSE(isRemovableMountPoint(FilePath("/mediafiles/x")));
    EXPECT_FALSE(isRemovableMountPoint(FilePath("/")));
}

TEST(MountTable, ReadsTheSystemTable) {
    MountTable table = MountTable::read();
    ASSERT_FALSE(table.entries().empty());
    struct stat st;
    ASSERT_EQ(::stat("/", &st), 0);
    EXPECT_NE(table.containing(FilePath("/")), nullptr);
    EXPECT_TRUE(MountTable::read(FilePath("/nonexistent/mountinfo")).entries().empty());
}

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

    // No table at all: no UUID, not local, and the answer is cached too.
    VolumeCache unknown(t.path("missing"), t.path("missing"));
    EXPECT_EQ(unknown.identity(1, st.st_dev, file), (FileIdentity{1, std::nullopt, false}));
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
