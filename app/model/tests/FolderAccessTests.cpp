/*
 * Checks how folder bookmarks are kept in the "FolderBookmarks" preference and how a path is led
 * back to the deepest bookmarked folder above it. Folders are first handed to remember; the tests
 * then read the stored dictionary directly or ask for a lookup, so both the stored form and the
 * answer are pinned. The fixture works on real directories and a symbolic link, while the last two
 * tests use a fake environment whose items and mounts can change between calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/model/FolderAccess.h"
#include "platform/tests/FakeBookmarkEnvironment.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::FakeBookmarkEnvironment;

// Real folders: T/A, T/A/B, T/Abc, T/C, and a link T/L → T/A.
class FolderAccessOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        // Normalised first, so that paths built with at() can be compared for plain equality with
        // what the lookups return.
        root = FolderAccess::normalizedPath(FilePath(folder.path().bytes()));
        for (const char* sub : {"A", "A/B", "Abc", "C"})
            std::filesystem::create_directories(at(sub).bytes());
        ASSERT_EQ(::symlink(at("A").c_str(), at("L").c_str()), 0);
    }
    FilePath at(const std::string& relative) const { return root.appending(relative); }
    std::optional<FilePath> resolved(const std::string& relative) {
        return access.resolvedURL(at(relative));
    }

    testing::TemporaryFolder folder;
    FilePath root;
    std::shared_ptr<Preferences> prefs = Preferences::inMemory();
    // Must stay below prefs: members are initialised in declaration order, and this one is built
    // from it.
    FolderAccess access{prefs};
};

TEST_F(FolderAccessOnDisk, AnEntryIsStoredUnderThePathAsChosen) {
    access.remember({FilePath(at("A").bytes() + "/")});
    auto stored = prefs->dictionary("FolderBookmarks");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->begin()->first, at("A").bytes() + "/");
    // Found without the slash, and through a link.
    EXPECT_TRUE(access.bookmarkData(at("A")));
    EXPECT_TRUE(access.bookmarkData(at("L")));
    EXPECT_EQ(access.bookmarkData(at("A")), stored->begin()->second.dataValue()->bytes);
    // An exact match is needed here: the entry for A does not answer for A/B, although resolvedURL
    // below does climb to it.
    EXPECT_FALSE(access.bookmarkData(at("A/B")));
    // L/B leads through the link to A/B, which has no entry, so its parent answers in the stored
    // spelling, slash included.
    EXPECT_EQ(resolved("L/B"), FilePath(at("A").bytes() + "/"));
}

TEST_F(FolderAccessOnDisk, TheDeepestBookmarkedAncestorAtASlashBoundary) {
    access.remember({at("A"), at("A/B")});
    struct Row {
        std::string asked;
        std::optional<std::string> expected;
    };
    // A/B/file.txt lies under both entries and the deeper one wins. Abc begins with the letters of
    // A but not with "A/", so it gets nothing. The files asked for are not on disk, so a lookup
    // may not depend on them existing.
    const Row rows[] = {
        {"A/B/file.txt", "A/B"}, {"A/file.txt", "A"},     {"A", "A"},          {"A/B", "A/B"},
        {"Abc", std::nullopt},   {"Abc/x", std::nullopt}, {"C", std::nullopt}, {"L/B", "A/B"},
    };
    for (const Row& row : rows) {
        auto expected = row.expected ? std::optional(at(*row.expected)) : std::nullopt;
        EXPECT_EQ(resolved(row.asked), expected) << row.asked;
    }
}

TEST_F(FolderAccessOnDisk, AnEntryUnderTheRootLosesToAnyDeeperOne) {
    access.remember({FilePath("/")});
    EXPECT_EQ(resolved("C/x"), FilePath("/"));
    EXPECT_EQ(resolved("A"), FilePath("/"));
    // The second call adds to the dictionary: C still falls back to "/" afterwards, while A/x now
    // has a deeper entry.
    access.remember({at("A")});
    EXPECT_EQ(resolved("A/x"), at("A"));
    EXPECT_EQ(resolved("C"), FilePath("/"));
}

TEST_F(FolderAccessOnDisk, ANonDataValueMakesTheDictionaryCountAsEmpty) {
    access.remember({at("A")});
    auto dictionary = *prefs->dictionary("FolderBookmarks");
    // One text value is enough to hide the valid entry for A as well.
    dictionary["/other"] = PreferenceValue("text");
    prefs->set("FolderBookmarks", PreferenceValue(dictionary));
    EXPECT_FALSE(resolved("A"));
    EXPECT_FALSE(access.bookmarkData(at("A")));
    // Starts from the dictionary that counts as empty, so this write drops both A and "/other" and
    // leaves one entry.
    access.remember({at("C")});
    auto replaced = *prefs->dictionary("FolderBookmarks");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced.begin()->first, at("C").bytes());
}

TEST_F(FolderAccessOnDisk, AVanishedFolderIsSkippedAmongOthers) {
    // "gone" was never created, so no bookmark can be made for it; the folders before and after it
    // must still be stored.
    access.remember({at("A"), at("gone"), at("C")});
    auto stored = *prefs->dictionary("FolderBookmarks");
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored.count(at("A").bytes()));
    EXPECT_TRUE(stored.count(at("C").bytes()));
    // A write happens even when nothing changes.
    int64_t writes = prefs->writeCount("FolderBookmarks");
    access.remember({at("gone")});
    EXPECT_EQ(prefs->writeCount("FolderBookmarks"), writes + 1);
    EXPECT_EQ(prefs->dictionary("FolderBookmarks")->size(), 2u);
}

TEST_F(FolderAccessOnDisk, NothingIsCachedInMemory) {
    access.remember({at("A")});
    // Removed without telling access, so a remembered answer would show up here as a wrong hit.
    prefs->remove("FolderBookmarks");
    EXPECT_FALSE(resolved("A"));
}

TEST(FolderAccess, NonUtf8PathsKeepTheirBytesInTheirKeys) {
    // A lone 0xE9 byte is not valid UTF-8, so the key is encoded behind a "base64:" prefix. A
    // valid UTF-8 path is its own key, trailing slash included.
    FilePath odd("/m/caf\xe9");
    std::string key = FolderAccess::keyForPath(odd);
    EXPECT_EQ(key.rfind("base64:", 0), 0u);
    EXPECT_EQ(FolderAccess::pathForKey(key), odd);
    EXPECT_EQ(FolderAccess::keyForPath(FilePath("/m/café/")), "/m/café/");
    EXPECT_EQ(FolderAccess::pathForKey("/m/café/"), FilePath("/m/café/"));

    FakeBookmarkEnvironment env;
    env.items[odd.bytes()] = {9, std::string("U"), FilePath("/caf\xe9")};
    auto prefs = Preferences::inMemory();
    FolderAccess access(prefs, env);
    access.remember({odd});
    EXPECT_TRUE(prefs->dictionary("FolderBookmarks")->count(key));
    EXPECT_EQ(access.resolve(odd), odd);
}

TEST(FolderAccess, AStaleBookmarkIsStoredAgainBesideTheOldEntry) {
    FakeBookmarkEnvironment env;
    // The same identity is used before and after the move. Only the mount point changes, so
    // "/photos" on volume U goes from /mnt/a/photos to /mnt/b/photos.
    const BookmarkEnvironment::Identity photos{42, std::string("U"), FilePath("/photos")};
    env.items["/mnt/a/photos"] = photos;
    env.mountList = {{FilePath("/mnt/a"), FilePath("/"), "U"}};
    auto prefs = Preferences::inMemory();
    FolderAccess access(prefs, env);
    access.remember({FilePath("/mnt/a/photos")});

    // The volume is mounted elsewhere now.
    env.items.clear();
    env.items["/mnt/b/photos"] = photos;
    env.mountList = {{FilePath("/mnt/b"), FilePath("/"), "U"}};
    EXPECT_EQ(access.resolve(FilePath("/mnt/a/photos")), FilePath("/mnt/b/photos"));
    // Resolving also wrote to the preferences: the new place has its own entry, and the old key
    // stays so that old paths can still be looked up.
    auto stored = *prefs->dictionary("FolderBookmarks");
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored.count("/mnt/a/photos"));
    EXPECT_TRUE(stored.count("/mnt/b/photos"));
    EXPECT_EQ(Bookmark::fromData(stored["/mnt/b/photos"].dataValue()->bytes)->path,
              FilePath("/mnt/b/photos"));

    // bookmarkData answers what is stored under the entry's own path, after
    // the refresh.
    env.items["/mnt/a/photos"] = photos;  // a lookup path that normalises
    auto data = access.bookmarkData(FilePath("/mnt/a/photos"));
    ASSERT_TRUE(data);
    EXPECT_EQ(Bookmark::fromData(*data)->path, FilePath("/mnt/a/photos"));

    // A path below the old place resolves to the bookmarked folder's new URL.
    env.items.erase("/mnt/a/photos");
    EXPECT_EQ(access.resolvedURL(FilePath("/mnt/a/photos/x.jpg")), FilePath("/mnt/b/photos"));
}

}  // namespace
}  // namespace kel
