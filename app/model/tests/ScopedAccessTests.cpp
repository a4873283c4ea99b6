/*
 * Checks how ScopedAccess opens and closes bookmarked folders on behalf of a list of files. A
 * fixture makes real folders, remembers some of them in an in-memory FolderAccess, and hands
 * ScopedAccess hooks that write down the paths started and stopped. The tests then compare those
 * two lists with the folders expected: shared folders opened once, refused ones left out, open
 * ones closed by stop() or at the end of the scope, and a replaced folder not opened at all.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/model/ScopedAccess.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

// Bookmarked folders made on disk, and the starts and stops a batch makes.
struct Fixture {
    Fixture() : access(Preferences::inMemory()) {}

    // The result of mkdir is ignored, so a missing parent goes unnoticed here: "chosen" has to be
    // made before "chosen/sub".
    FilePath folder(const std::string& relative) {
        FilePath path = temp.file(relative);
        ::mkdir(path.c_str(), 0755);
        return path;
    }
    ScopedAccess open(const std::vector<FilePath>& urls,
                      const std::vector<std::optional<FilePath>>& roots, bool refuse = false) {
        ScopedAccess::Hooks hooks;
        // The path is recorded before the answer is given, so `starts` counts refused attempts
        // too. Both hooks hold `this`, so the fixture must outlive the ScopedAccess; the tests
        // declare it first for that reason.
        hooks.start = [this, refuse](const FilePath& f) {
            starts.push_back(f);
            return !refuse;
        };
        hooks.stop = [this](const FilePath& f) { stops.push_back(f); };
        return ScopedAccess(urls, roots, access, hooks);
    }

    testing::TemporaryFolder temp;
    FolderAccess access;
    std::vector<FilePath> starts;
    std::vector<FilePath> stops;
};

TEST(ScopedAccess, OpensEachCoveringFolderOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> urls;
        // Matched to `urls` by position and may be shorter or longer. In the last case
        // "other/e.txt" has no entry, so its own path is used; that leads to "other", which is
        // already open, and the result stays {"other", "chosen"}.
        std::vector<std::optional<std::string>> roots;
        std::vector<std::string> started;
    };
    // Bookmarked: "chosen" and "other"; "plain" is not.
    const Case cases[] = {
        {"two files under one scan root",
         {"chosen/a.txt", "chosen/sub/b.txt"},
         {"chosen", "chosen"},
         {"chosen"}},
        {"no root, own path under a bookmark", {"chosen/sub/b.txt"}, {}, {"chosen"}},
        {"root without a bookmark falls back to the own path",
         {"other/c.txt"},
         {"plain"},
         {"other"}},
        {"under no bookmark", {"plain/d.txt"}, {std::nullopt}, {}},
        {"more roots than files", {"chosen/a.txt"}, {"chosen", "other", "other"}, {"chosen"}},
        {"two folders in the order met",
         {"other/c.txt", "chosen/a.txt", "other/e.txt"},
         {std::nullopt, "chosen"},
         {"other", "chosen"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.access.remember({f.folder("chosen"), f.folder("other")});
        f.folder("chosen/sub");
        f.folder("plain");
        std::vector<FilePath> urls;
        for (const std::string& u : c.urls) urls.push_back(f.temp.file(u));
        std::vector<std::optional<FilePath>> roots;
        for (const auto& r : c.roots)
            roots.push_back(r ? std::optional<FilePath>(f.temp.file(*r)) : std::nullopt);
        std::vector<FilePath> expected;
        for (const std::string& s : c.started) expected.push_back(f.temp.file(s));

        ScopedAccess scoped = f.open(urls, roots);
        EXPECT_EQ(scoped.started(), expected) << c.what;
        EXPECT_EQ(f.starts, expected) << c.what;
        scoped.stop();
        // The second call must do nothing: `stops` is compared with the whole expected list, so a
        // repeated close would make it too long.
        scoped.stop();
        EXPECT_TRUE(scoped.started().empty()) << c.what;
        EXPECT_EQ(f.stops, expected) << c.what << ": each closed once, in order";
    }
}

TEST(ScopedAccess, RefusedStartIsNotKeptNorRetried) {
    Fixture f;
    f.access.remember({f.folder("chosen")});
    {
        ScopedAccess scoped =
            f.open({f.temp.file("chosen/a"), f.temp.file("chosen/b")}, {}, /*refuse=*/true);
        EXPECT_TRUE(scoped.started().empty());
        // Both files lie under "chosen", yet there is one attempt: the refusal of the first counts
        // for the second.
        EXPECT_EQ(f.starts.size(), 1u);
    }
    // Checked after the scope has ended, so a stop sent by the destructor would show up here as
    // well.
    EXPECT_TRUE(f.stops.empty());
}

TEST(ScopedAccess, ReleasingClosesWhatIsStillOpen) {
    Fixture f;
    f.access.remember({f.folder("chosen")});
    { ScopedAccess scoped = f.open({f.temp.file("chosen/a")}, {}); }
    // Nothing called stop(), so this close comes from the destructor.
    EXPECT_EQ(f.stops, std::vector<FilePath>{f.temp.file("chosen")});
}

// A folder replaced by another of the same name is not the folder the user
// chose: its bookmark resolves to nothing and nothing opens.
TEST(ScopedAccess, ReplacedFolderOpensNothing) {
    Fixture f;
    const FilePath chosen = f.folder("chosen");
    f.access.remember({chosen});
    // Keep the old folder alive under another name so its inode can't be
    // handed to the new one.
    ASSERT_EQ(std::rename(chosen.c_str(), f.temp.file("moved").c_str()), 0);
    f.folder("chosen");
    // The file's root and its own path both lead to the replaced folder, so neither way may open
    // it.
    ScopedAccess scoped = f.open({f.temp.file("chosen/a.txt")}, {chosen});
    EXPECT_TRUE(scoped.started().empty());
    EXPECT_TRUE(f.starts.empty());
}

}  // namespace
}  // namespace kel
