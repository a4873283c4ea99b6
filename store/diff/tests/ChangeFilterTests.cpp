// Filtering the entries of a comparison: the default filter, empty type and
// kind sets, folder rows, the folder scope as a byte-wise folder test (a
// sibling sharing the prefix is outside), moved entries in the scope of
// both folders, and the case-insensitive text test.
#include <gtest/gtest.h>

#include "store/diff/ChangeFilter.h"

namespace kel {
namespace {

// The folder argument overrides the kind and also sets the folder detail, so a folder row is
// marked in both places. All entries share one target row, even removed ones, so a test here must
// tell them apart by path.
ChangeEntry entry(ChangeType change, std::string path, FileKind kind = FileKind::text,
                  std::optional<std::string> previous = std::nullopt, bool folder = false) {
    ChangeEntry e;
    e.change = change;
    e.setPath(std::move(path));
    if (previous) e.setPreviousPath(*previous);
    e.kind = folder ? FileKind::folder : kind;
    if (folder) e.detail.insert(ChangeDetail::folder);
    // The 1 is widened before the shift, since shifting a 32-bit int by 32 places is undefined.
    e.setTarget(RowID(int64_t(1) << 32));
    return e;
}

// Only the entries are filled in; the summary and the folder map keep their defaults, so the
// expected counts have to come from the entries themselves.
DiffResult resultOf(std::vector<ChangeEntry> entries) {
    DiffResult r;
    r.entries = std::move(entries);
    return r;
}

std::vector<std::string> paths(const std::vector<ChangeEntry>& entries) {
    std::vector<std::string> out;
    for (const ChangeEntry& e : entries) out.push_back(std::string(e.path()));
    return out;
}

// Built on the first call and then shared read-only by the tests. The seven entries cover six
// change types, with added twice, and stand in path order, because the expected lists compare
// order as well as content.
const DiffResult& sample() {
    static const DiffResult r = resultOf({
        entry(ChangeType::added, "a"),
        entry(ChangeType::added, "a/x.jpg", FileKind::image),
        entry(ChangeType::removed, "ab/y.txt"),
        entry(ChangeType::moved, "b/moved.txt", FileKind::text, "a/old.txt"),
        entry(ChangeType::modified, "c/Report.TXT"),
        entry(ChangeType::unknown, "d", FileKind::other, std::nullopt, true),
        entry(ChangeType::unchanged, "e.txt"),
    });
    return r;
}

// Five of the six types pass, and with one unchanged entry among the seven that leaves 6.
TEST(ChangeFilterTest, DefaultPassesEverythingButUnchanged) {
    const ChangeFilter filter = ChangeFilter::defaultFilter();
    EXPECT_EQ(filter.changes.size(), 5u);
    EXPECT_FALSE(filter.changes.count(ChangeType::unchanged));
    EXPECT_TRUE(filter.includeFolderRows);
    // An absent optional means no restriction, which is different from one that holds an empty
    // set.
    EXPECT_FALSE(filter.folder || filter.kinds || filter.pathContains);
    EXPECT_EQ(filter, ChangeFilter::defaultFilter());
    // Equal filters must hash alike, or a lookup keyed by hash would miss an equal filter.
    EXPECT_EQ(filter.hash(), ChangeFilter::defaultFilter().hash());
    EXPECT_EQ(
        paths(entriesMatching(sample(), filter)),
        (std::vector<std::string>{"a", "a/x.jpg", "ab/y.txt", "b/moved.txt", "c/Report.TXT", "d"}));
    EXPECT_EQ(matchCount(sample(), filter), 6);
}

TEST(ChangeFilterTest, EmptySetsPassNothing) {
    ChangeFilter noTypes = ChangeFilter::defaultFilter();
    noTypes.changes.clear();
    EXPECT_EQ(matchCount(sample(), noTypes), 0);
    EXPECT_TRUE(entriesMatching(sample(), noTypes).empty());

    ChangeFilter noKinds = ChangeFilter::defaultFilter();
    // emplace() without arguments makes the optional hold an empty set, so no kind is allowed;
    // leaving it absent would allow all kinds.
    noKinds.kinds.emplace();
    EXPECT_EQ(matchCount(sample(), noKinds), 0);
    EXPECT_NE(noKinds, ChangeFilter::defaultFilter());
}

TEST(ChangeFilterTest, TypesKindsAndFolderRows) {
    ChangeFilter f = ChangeFilter::defaultFilter();
    // Unchanged entries pass once their type is named, so e.txt appears here although the default
    // filter drops it.
    f.changes = {ChangeType::added, ChangeType::unchanged};
    EXPECT_EQ(paths(entriesMatching(sample(), f)),
              (std::vector<std::string>{"a", "a/x.jpg", "e.txt"}));
    // The criteria combine: of the three entries that pass by type, the image restriction keeps
    // a/x.jpg alone.
    f.kinds = std::set<FileKind>{FileKind::image};
    EXPECT_EQ(paths(entriesMatching(sample(), f)), (std::vector<std::string>{"a/x.jpg"}));

    ChangeFilter rows = ChangeFilter::defaultFilter();
    // The sample has one folder row, d, so the default count of 6 falls to 5.
    rows.includeFolderRows = false;
    EXPECT_EQ(matchCount(sample(), rows), 5);
}

TEST(ChangeFilterTest, FolderScopeIsAFolderTest) {
    struct Case {
        std::string folder;
        std::vector<std::string> passing;
    };
    const std::vector<Case> cases = {
        // "ab/y.txt" shares the prefix but lies in a sibling; the move out
        // of "a" passes by its previous path.
        {"a", {"a", "a/x.jpg", "b/moved.txt"}},
        {"ab", {"ab/y.txt"}},
        {"b", {"b/moved.txt"}},
        {"a/", {}},  // used as given: "a/x.jpg" has no "/" after "a/"
        {"", {"a", "a/x.jpg", "ab/y.txt", "b/moved.txt", "c/Report.TXT", "d"}},
        {"zz", {}},
    };
    for (const Case& c : cases) {
        ChangeFilter f = ChangeFilter::defaultFilter();
        f.folder = c.folder;
        EXPECT_EQ(paths(entriesMatching(sample(), f)), c.passing) << c.folder;
        // The count and the list are separate calls and have to agree for each scope, or a pager
        // would show a wrong total.
        EXPECT_EQ(matchCount(sample(), f), int64_t(c.passing.size())) << c.folder;
    }
    EXPECT_TRUE(pathLiesInFolder("a", "a"));
    EXPECT_TRUE(pathLiesInFolder("a/b", "a"));
    EXPECT_FALSE(pathLiesInFolder("ab", "a"));
    // The test has a direction: a folder does not lie in its own subfolder.
    EXPECT_FALSE(pathLiesInFolder("a", "a/b"));
}

TEST(ChangeFilterTest, FolderScopeUnderCanonicalEquivalence) {
    // The folder typed precomposed, the path stored decomposed.
    DiffResult r = resultOf({entry(ChangeType::added, "Cafe\xCC\x81/menu.txt"),
                             entry(ChangeType::added, "Cafe\xCC\x81s/menu.txt")});
    ChangeFilter f = ChangeFilter::defaultFilter();
    // Folder and path are compared in composed form, yet the result shows the stored spelling. The
    // second entry stays out because its folder name goes on with an s where a slash would have to
    // follow.
    f.folder = "Caf\xC3\xA9";
    EXPECT_EQ(paths(entriesMatching(r, f)), (std::vector<std::string>{"Cafe\xCC\x81/menu.txt"}));
}

TEST(ChangeFilterTest, TextSearch) {
    struct Case {
        std::optional<std::string> text;
        std::vector<std::string> passing;
    };
    // Case is ignored on both sides: an upper-case search finds mixed-case text, and x.JPG finds
    // the lower-case x.jpg.
    const std::vector<Case> cases = {
        {"REPORT", {"c/Report.TXT"}},
        {"old", {"b/moved.txt"}},  // found by the previous path
        {"x.JPG", {"a/x.jpg"}},
        {"", {"a", "a/x.jpg", "ab/y.txt", "b/moved.txt", "c/Report.TXT", "d"}},
        {std::nullopt, {"a", "a/x.jpg", "ab/y.txt", "b/moved.txt", "c/Report.TXT", "d"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        ChangeFilter f = ChangeFilter::defaultFilter();
        f.pathContains = c.text;
        EXPECT_EQ(paths(entriesMatching(sample(), f)), c.passing) << c.text.value_or("(none)");
    }
    // Accents are significant.
    DiffResult r = resultOf({entry(ChangeType::added, "r\xC3\xA9sum\xC3\xA9.txt"),
                             entry(ChangeType::added, "resume.txt")});
    ChangeFilter f = ChangeFilter::defaultFilter();
    // C3 89 is the capital of C3 A9, so case folding has to reach beyond ASCII, while resume.txt
    // without accents must not match.
    f.pathContains = "R\xC3\x89SUM";
    EXPECT_EQ(paths(entriesMatching(r, f)), (std::vector<std::string>{"r\xC3\xA9sum\xC3\xA9.txt"}));
}

TEST(ChangeFilterTest, PathsThatAreNotUTF8) {
    DiffResult r = resultOf(
        {entry(ChangeType::added, "x\xFF/caf\xE9.txt"), entry(ChangeType::added, "x\xFFz/a.txt")});
    ChangeFilter f = ChangeFilter::defaultFilter();
    // The bytes FF and E9 make this path invalid UTF-8, and the ASCII letters around them must
    // still match without regard to case.
    f.pathContains = "CAF";
    EXPECT_EQ(paths(entriesMatching(r, f)), (std::vector<std::string>{"x\xFF/caf\xE9.txt"}));
    // The text test is cleared first; otherwise both criteria would apply and the folder test
    // would not be seen on its own.
    f.pathContains.reset();
    f.folder = "x\xFF";
    EXPECT_EQ(paths(entriesMatching(r, f)), (std::vector<std::string>{"x\xFF/caf\xE9.txt"}));
}

TEST(ChangeFilterTest, NoEntries) {
    EXPECT_TRUE(entriesMatching(DiffResult{}, ChangeFilter::defaultFilter()).empty());
    EXPECT_EQ(matchCount(DiffResult{}, ChangeFilter::defaultFilter()), 0);
}

}  // namespace
}  // namespace kel
