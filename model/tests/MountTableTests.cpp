// The mount table: parsing mountinfo, finding a file's mount, and telling
// network and removable volumes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "model/MountTable.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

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
    // A file's mount: by device first, by name for a device no mount names.
    EXPECT_EQ(table.forFile(makedev(254, 0), FilePath("/data/y"))->mountPoint, FilePath("/"));
    EXPECT_EQ(table.forFile(makedev(9, 9), FilePath("/data/y"))->mountPoint, FilePath("/data"));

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

// A folder on a network mount is answered by the mount's name without
// looking at the folder; a local folder whose volume no UUID link names is
// on a volume without a UUID; a path that isn't there tells nothing.
TEST(MountTable, TellsALocalVolumeWithoutUUID) {
    const MountTable named = MountTable::parse(kMountInfo);
    EXPECT_FALSE(isOnLocalVolumeWithoutUUID(FilePath("/mnt/share/never/looked/at"), named));
    testing::TemporaryFolder folder;
    const FilePath noLinks = folder.file("by-uuid");
    ASSERT_EQ(::mkdir(noLinks.c_str(), 0700), 0);
    const FilePath scanned = folder.file("Photos");
    ASSERT_EQ(::mkdir(scanned.c_str(), 0700), 0);
    const MountTable system = MountTable::read();
    struct stat st;
    ASSERT_EQ(::stat(scanned.c_str(), &st), 0);
    const MountEntry* mount = system.forFile(st.st_dev, scanned);
    if (mount && isNetworkFileSystem(mount->fsType))
        GTEST_SKIP() << "the temporary folder is on a network file system";
    EXPECT_TRUE(isOnLocalVolumeWithoutUUID(scanned, system, noLinks));
    EXPECT_FALSE(isOnLocalVolumeWithoutUUID(folder.file("gone"), system, noLinks));
}

// The system table is read as it stands; `/` need not be a mount point (a
// chroot), but the table itself lives on the /proc mount.
TEST(MountTable, ReadsTheSystemTable) {
    MountTable table = MountTable::read();
    ASSERT_FALSE(table.entries().empty());
    const MountEntry* proc = table.containing(FilePath("/proc/self/mountinfo"));
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->fsType, "proc");
    EXPECT_TRUE(MountTable::read(FilePath("/nonexistent/mountinfo")).entries().empty());
}

}  // namespace
}  // namespace kel
