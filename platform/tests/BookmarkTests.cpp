/*
 * Tests how a bookmark finds its item again from a stored path, volume, inode and path inside the
 * volume. One test uses a real folder; the resolution tests use an in-memory environment, so
 * mounts and identities can be changed between making a bookmark and resolving it. The record's
 * text form is tested separately, with paths that are not UTF-8.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/Bookmark.h"
#include "platform/tests/FakeBookmarkEnvironment.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::FakeBookmarkEnvironment;
using Identity = BookmarkEnvironment::Identity;
using Mount = BookmarkEnvironment::Mount;

TEST(Bookmark, RecordRoundTripsNonUtf8Paths) {
    Bookmark b{FilePath("/m/caf\xe9/"), std::string("1234-ABCD"), 77, FilePath("/caf\xe9")};
    auto back = Bookmark::fromData(b.data());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, b);
    Bookmark noVolume{FilePath("/x"), std::nullopt, 1, FilePath("/x")};
    EXPECT_EQ(Bookmark::fromData(noVolume.data()), noVolume);
    EXPECT_FALSE(Bookmark::fromData("not json"));
    // The "!" is outside the Base64 alphabet, so this path cannot be decoded; the next record has
    // no inode. Both must be refused as a whole.
    EXPECT_FALSE(Bookmark::fromData(R"({"path":"!!","inode":1,"pathInVolume":"Lw=="})"));
    EXPECT_FALSE(Bookmark::fromData(R"({"path":"L3g=","pathInVolume":"Lw=="})"));
}

TEST(Bookmark, ResolvesOnARealFolderAndFailsWhenItIsGone) {
    testing::TemporaryFolder folder;
    FilePath path = folder.file("chosen");
    std::filesystem::create_directory(path.bytes());
    auto bookmark = Bookmark::make(path);
    ASSERT_TRUE(bookmark);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(bookmark->inode, static_cast<uint64_t>(st.st_ino));
    // The flag is false because the item was found at its stored path; it is true when the item
    // turns up under another mount point.
    EXPECT_EQ(bookmark->resolve(), (Bookmark::Resolution{path, false}));
    std::filesystem::remove(path.bytes());
    // With the folder gone, neither an old bookmark resolves nor can a new one be made.
    EXPECT_FALSE(bookmark->resolve());
    EXPECT_FALSE(Bookmark::make(path));
}

TEST(Bookmark, ResolutionOverMounts) {
    // Inode 42 on volume U, at /photos counted from the volume's root.
    const Identity photos{42, std::string("U"), FilePath("/photos")};
    // `items` and `mounts` describe the machine at the time of resolving; the bookmark itself is
    // the same for each row.
    struct Row {
        const char* name;
        std::map<std::string, Identity> items;
        std::vector<Mount> mounts;
        std::optional<Bookmark::Resolution> expected;
    };
    // A new location is the mount point joined with the path inside the volume: U mounted at
    // /mnt/b gives /mnt/b/photos. The mount must show the volume from its root, so /srv, which
    // shows /sub, is passed over although the item listed there would match. The rows with volume
    // V and with inode 43 each differ from the bookmark in one part of the identity, and that is
    // enough to fail.
    const std::vector<Row> rows = {
        {"in place",
         {{"/mnt/a/photos", photos}},
         {{FilePath("/mnt/a"), FilePath("/"), "U"}},
         Bookmark::Resolution{FilePath("/mnt/a/photos"), false}},
        {"moved to another mount point",
         {{"/mnt/b/photos", photos}},
         {{FilePath("/"), FilePath("/"), "R"}, {FilePath("/mnt/b"), FilePath("/"), "U"}},
         Bookmark::Resolution{FilePath("/mnt/b/photos"), true}},
        {"a bind mount of a part is no candidate",
         {{"/srv/photos", photos}},
         {{FilePath("/srv"), FilePath("/sub"), "U"}},
         std::nullopt},
        {"another file system at the old place",
         {{"/mnt/a/photos", Identity{42, std::string("V"), FilePath("/photos")}}},
         {{FilePath("/mnt/a"), FilePath("/"), "V"}},
         std::nullopt},
        {"same inode number elsewhere on the volume is checked by inode",
         {{"/mnt/c/photos", Identity{43, std::string("U"), FilePath("/photos")}}},
         {{FilePath("/mnt/c"), FilePath("/"), "U"}},
         std::nullopt},
        {"first mount in table order wins",
         {{"/mnt/c/photos", photos}, {"/mnt/d/photos", photos}},
         {{FilePath("/mnt/c"), FilePath("/"), "U"}, {FilePath("/mnt/d"), FilePath("/"), "U"}},
         Bookmark::Resolution{FilePath("/mnt/c/photos"), true}},
    };
    for (const Row& row : rows) {
        FakeBookmarkEnvironment made;
        made.items["/mnt/a/photos"] = photos;
        auto bookmark = Bookmark::make(FilePath("/mnt/a/photos"), made);
        ASSERT_TRUE(bookmark);
        // A second environment, so nothing from the time of making can help the resolution.
        FakeBookmarkEnvironment now;
        now.items = row.items;
        now.mountList = row.mounts;
        EXPECT_EQ(bookmark->resolve(now), row.expected) << row.name;
    }
}

// There is no mount table here and no volume to search for, so the stored path is the one place to
// look, and the inode found there must still agree.
TEST(Bookmark, WithoutAVolumeUuidOnlyThePathCounts) {
    FakeBookmarkEnvironment env;
    env.items["/data/x"] = Identity{5, std::nullopt, FilePath("/data/x")};
    auto bookmark = Bookmark::make(FilePath("/data/x"), env);
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(bookmark->resolve(env), (Bookmark::Resolution{FilePath("/data/x"), false}));
    // Stands for another item put in the old one's place: same path, inode 6 instead of 5.
    env.items["/data/x"].inode = 6;
    EXPECT_FALSE(bookmark->resolve(env));
}

}  // namespace
}  // namespace kel
