// The result builder: totals per change type, kinds of modification, entry
// order, and the direct and total changes of folders for every kind of
// record and move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "store/diff/ResultBuilder.h"
#include "store/diff/tests/DiffTestSupport.h"

namespace kel {
namespace {

using testing::diffItem;
using testing::ItemSpec;
using D = ChangeDetail;
using Item = DiffEngine::Item;

// The arguments are positional and seven of them are plain counts, so their order matters; the
// last is a signed byte difference, negative when a folder shrinks.
FolderChange change(int64_t added, int64_t removed, int64_t modified, int64_t movedIn,
                    int64_t movedOut, int64_t renamed, int64_t unknown, int64_t bytes) {
    return FolderChange{added, removed, modified, movedIn, movedOut, renamed, unknown, bytes};
}

// For tests that need neither list ids nor warnings: both list infos stay at their defaults and
// the warning list is empty.
DiffResultPtr finished(ResultBuilder& b) {
    return b.finish({}, {}, {});
}

TEST(ChangeRecording, RemovedFileRollsUpToEveryFolder) {
    // The constructor flag tells whether unchanged pairs get entries of their own; false leaves
    // them in the summary alone.
    ResultBuilder b(false);
    Item x = diffItem({7, "a/b/x", 100});
    b.record(ChangeType::removed, {}, &x, nullptr);
    DiffResultPtr r = finished(b);
    // The three totals are count, bytes and delta: one file of 100 bytes, and 100 bytes less on
    // the target side.
    EXPECT_EQ(r->summary.removed(), (ChangeTotals{1, 100, -100}));
    ASSERT_EQ(r->entries.size(), 1u);
    EXPECT_EQ(r->entries[0].base(), RowID(7));
    EXPECT_EQ(r->entries[0].target(), std::nullopt);
    EXPECT_EQ(r->entries[0].baseSize(), 100);
    EXPECT_EQ(r->entries[0].path(), std::string("a/b/x"));
    // Direct changes belong to the folder that holds the file, totals to that folder and each one
    // above it up to the root, whose path is empty. So a/b has both parts, while a and the root
    // have a total and an empty direct part.
    const FolderChange one = change(0, 1, 0, 0, 0, 0, 0, -100);
    EXPECT_EQ(r->folderChanges("a/b"), (FolderChanges{one, one}));
    EXPECT_EQ(r->folderChanges("a"), (FolderChanges{FolderChange{}, one}));
    EXPECT_EQ(r->folderChanges(""), (FolderChanges{FolderChange{}, one}));
    EXPECT_EQ(r->folders.size(), 3u);
}

TEST(ChangeRecording, TotalsPerType) {
    ResultBuilder b(false);
    Item base = diffItem({1, "m", 100}), target = diffItem({2, "m", 150});
    Item added = diffItem({3, "n", 40});
    Item unknownTarget = diffItem({4, "u", 30}), unknownBase = diffItem({5, "v", 20});
    b.record(ChangeType::modified, D::content, &base, &target);
    b.record(ChangeType::added, {}, nullptr, &added);
    b.record(ChangeType::unknown, D::folderUnreadable, nullptr, &unknownTarget);
    b.record(ChangeType::unknown, D::scanStopped, &unknownBase, nullptr);
    b.record(ChangeType::unchanged, {}, &base, &target);
    // With the same item on both sides the size difference is 0, so these two records raise the
    // modified count and bytes but not the delta. The detail alone picks the counter: touchedOnly
    // counts as touched, a bare modificationDate as unverified.
    b.record(ChangeType::modified, D::touchedOnly, &base, &base);
    b.record(ChangeType::modified, D::modificationDate, &base, &base);
    // These two sums are set by the caller and carried into the summary, not added up from the
    // recorded items.
    b.baseBytes = 11;
    b.targetBytes = 22;
    DiffResultPtr r = finished(b);
    const DiffSummary& s = r->summary;
    // A modified pair counts its target size: 150 + 100 + 100 = 350, with a delta of 50 + 0 + 0 =
    // 50.
    EXPECT_EQ(s.modified(), (ChangeTotals{3, 350, 50}));
    EXPECT_EQ(s.added(), (ChangeTotals{1, 40, 40}));
    EXPECT_EQ(s.unknown(), (ChangeTotals{2, 50, 0}));
    EXPECT_EQ(s.unchanged(), (ChangeTotals{1, 150, 0}));
    // A type that was not recorded has no key in the map at all, rather than a zero total.
    EXPECT_EQ(s.totals.count(ChangeType::removed), 0u);
    EXPECT_EQ(s.modifiedContent, 1);
    EXPECT_EQ(s.modifiedTouched, 1);
    EXPECT_EQ(s.modifiedUnverified, 1);
    EXPECT_EQ(s.baseBytes, 11);
    EXPECT_EQ(s.targetBytes, 22);
    // Three modified, one added and two unknown make 6; the unchanged pair is left out.
    EXPECT_EQ(s.changedCount(), 6);
    // The unchanged pair has no entry; unknowns add nothing to the delta.
    EXPECT_EQ(r->entries.size(), 6u);
    // The 90 bytes are 40 for the added file plus 50 of growth. The unknown items raise their
    // count to 2 but leave the bytes alone, since their real change is not known.
    EXPECT_EQ(r->folderChanges("")->direct, change(1, 0, 3, 0, 0, 0, 2, 90));
}

TEST(ChangeRecording, UnchangedEntriesOnlyOnRequestAndNeverInFolders) {
    Item base = diffItem({1, "a/x", 10}), target = diffItem({2, "a/x", 10});
    ResultBuilder without(false);
    without.record(ChangeType::unchanged, {}, &base, &target);
    DiffResultPtr r = finished(without);
    EXPECT_TRUE(r->entries.empty());
    EXPECT_EQ(r->summary.unchanged(), (ChangeTotals{1, 10, 0}));
    EXPECT_TRUE(r->folders.empty());

    // Asking for unchanged entries adds the entry with its detail, but the folder map must stay
    // empty, or folders without changes would appear as changed.
    ResultBuilder with(true);
    with.record(ChangeType::unchanged, D::identityChanged, &base, &target);
    r = finished(with);
    ASSERT_EQ(r->entries.size(), 1u);
    EXPECT_EQ(r->entries[0].detail, D::identityChanged);
    EXPECT_TRUE(r->folders.empty());
}

TEST(ChangeRecording, RenameInsideOneFolderTouchesOnlyIt) {
    ResultBuilder b(false);
    Item base = diffItem({1, "a/b/old.txt", 10}), target = diffItem({2, "a/b/new.txt", 10});
    // The caller passes how the pair was matched; the renamed and folderChanged flags are worked
    // out from the two paths and added to it.
    b.recordMove(base, target, {}, D::matchedByIdentity);
    DiffResultPtr r = finished(b);
    ASSERT_EQ(r->entries.size(), 1u);
    const ChangeEntry& e = r->entries[0];
    EXPECT_EQ(e.change, ChangeType::moved);
    EXPECT_EQ(e.detail, (ChangeDetail{D::matchedByIdentity, D::renamed}));
    EXPECT_EQ(e.path(), std::string("a/b/new.txt"));
    EXPECT_EQ(e.previousPath(), std::string("a/b/old.txt"));
    EXPECT_EQ(r->summary.moved(), (ChangeTotals{1, 10, 0}));
    // A rename inside one folder is counted there, both directly and in the total, and goes no
    // further: seen from a or the root nothing entered, left or changed size.
    const FolderChange renamed = change(0, 0, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(r->folderChanges("a/b"), (FolderChanges{renamed, renamed}));
    // A folder without changes has no record, so the lookup gives nullopt and not a record of
    // zeros.
    EXPECT_EQ(r->folderChanges("a"), std::nullopt);
    EXPECT_EQ(r->folderChanges(""), std::nullopt);
    EXPECT_EQ(r->folders.size(), 1u);
}

TEST(ChangeRecording, RenameWithSizeChangePassesBytesUp) {
    ResultBuilder b(false);
    Item base = diffItem({1, "a/b/old.txt", 10}), target = diffItem({2, "a/b/new.txt", 25});
    b.recordMove(base, target, D::size, D::matchedByIdentity);
    DiffResultPtr r = finished(b);
    // The growth is 25 - 10 = 15 bytes. The rename count stays in a/b while the bytes travel on to
    // the root.
    EXPECT_EQ(r->folderChanges("a/b")->direct, change(0, 0, 0, 0, 0, 1, 0, 15));
    EXPECT_EQ(r->folderChanges("a/b")->total, change(0, 0, 0, 0, 0, 1, 0, 15));
    // Zero counts, but a size change passed up: kept.
    EXPECT_EQ(r->folderChanges("a"), (FolderChanges{{}, change(0, 0, 0, 0, 0, 0, 0, 15)}));
    EXPECT_EQ(r->folderChanges(""), (FolderChanges{{}, change(0, 0, 0, 0, 0, 0, 0, 15)}));
}

TEST(ChangeRecording, MoveUpOneFolder) {
    // The first size leaves the file as large as before, so nothing reaches the common folders;
    // the second adds 30 bytes that must.
    for (int64_t targetSize : {100, 130}) {
        ResultBuilder b(false);
        Item base = diffItem({1, "a/b/x", 100}), target = diffItem({2, "a/x", targetSize});
        b.recordMove(base, target, {}, D::matchedByContent);
        DiffResultPtr r = finished(b);
        EXPECT_EQ(r->entries[0].detail, (ChangeDetail{D::matchedByContent, D::folderChanged}));
        // The direct part counts the arrival with its full size, 100 or 130, while the total of
        // the same folder has only the difference, 0 or 30, because the file was already somewhere
        // below a. For moves a total is therefore not the sum of the direct parts beneath it.
        EXPECT_EQ(r->folderChanges("a")->direct, change(0, 0, 0, 1, 0, 0, 0, targetSize));
        EXPECT_EQ(r->folderChanges("a/b")->direct, change(0, 0, 0, 0, 1, 0, 0, -100));
        EXPECT_EQ(r->folderChanges("a/b")->total, change(0, 0, 0, 0, 1, 0, 0, -100));
        // a and "" are common to both chains: only a size change reaches them.
        const FolderChange common = change(0, 0, 0, 0, 0, 0, 0, targetSize - 100);
        EXPECT_EQ(r->folderChanges("a")->total, common);
        if (targetSize == 100)
            EXPECT_EQ(r->folderChanges(""), std::nullopt);
        else
            EXPECT_EQ(r->folderChanges(""), (FolderChanges{{}, common}));
    }
}

TEST(ChangeRecording, MoveAcrossBranches) {
    ResultBuilder b(false);
    Item base = diffItem({1, "a/b/x", 10}), target = diffItem({2, "c/x", 10});
    // The chains a/b, a and c meet only at the root, where 10 bytes out and 10 bytes in cancel, so
    // the root gets no record.
    b.recordMove(base, target, {}, D::matchedByIdentity);
    DiffResultPtr r = finished(b);
    EXPECT_EQ(r->folderChanges("c"),
              (FolderChanges{change(0, 0, 0, 1, 0, 0, 0, 10), change(0, 0, 0, 1, 0, 0, 0, 10)}));
    EXPECT_EQ(r->folderChanges("a")->total, change(0, 0, 0, 0, 1, 0, 0, -10));
    EXPECT_EQ(r->folderChanges("a/b")->total, change(0, 0, 0, 0, 1, 0, 0, -10));
    EXPECT_EQ(r->folderChanges(""), std::nullopt);
}

TEST(ChangeRecording, RenameFlagsFromKeysUnderCanonicalEquivalence) {
    ResultBuilder b(false);
    // The name is the same in two spellings and the folder differs; in the second pair below it is
    // the other way round. Comparing raw bytes would set both flags on both moves.
    Item base = diffItem({1, "d/caf\xC3\xA9", 1}), target = diffItem({2, "e/cafe\xCC\x81", 1});
    b.recordMove(base, target, {}, D::matchedByContent);
    Item base2 = diffItem({3, "caf\xC3\xA9/x", 1}), target2 = diffItem({4, "cafe\xCC\x81/y", 1});
    b.recordMove(base2, target2, {}, D::matchedByContent);
    DiffResultPtr r = finished(b);
    ASSERT_EQ(r->entries.size(), 2u);
    // The entries come sorted by their new path, so the second move, into café, stands before the
    // first, into e.
    EXPECT_EQ(r->entries[0].detail, (ChangeDetail{D::matchedByContent, D::renamed}));
    EXPECT_EQ(r->entries[1].detail, (ChangeDetail{D::matchedByContent, D::folderChanged}));
    // The two spellings of the folder are one folder.
    EXPECT_EQ(r->folderChanges("caf\xC3\xA9")->direct.renamed, 1);
}

TEST(ChangeRecording, EntriesWithOnePathSortByChangeType) {
    // Unchanged entries are kept so that all six types can be compared. They are recorded in the
    // exact reverse of the expected order, so a sort that ignored the type and kept recording
    // order would fail.
    ResultBuilder b(true);
    Item base = diffItem({1, "p", 1}), target = diffItem({2, "p", 2});
    b.record(ChangeType::unchanged, {}, &base, &target);
    b.record(ChangeType::unknown, {}, &base, nullptr);
    b.recordMove(base, target, {}, D::matchedByContent);
    b.record(ChangeType::modified, {}, &base, &target);
    b.record(ChangeType::removed, {}, &base, nullptr);
    b.record(ChangeType::added, {}, nullptr, &target);
    DiffResultPtr r = finished(b);
    std::vector<ChangeType> order;
    for (const ChangeEntry& e : r->entries) order.push_back(e.change);
    EXPECT_EQ(order, (std::vector<ChangeType>{ChangeType::added, ChangeType::removed,
                                              ChangeType::modified, ChangeType::moved,
                                              ChangeType::unknown, ChangeType::unchanged}));
}

TEST(ChangeRecording, EntryOrderByComposedPathBytes) {
    ResultBuilder b(false);
    std::vector<Item> items;
    const char* paths[] = {"b", "cafe\xCC\x81", "a/z", "\xE9t\xE9", "caf\xC3\xA9", "B",
                           "a", "caf\xC3\xA9-"};
    int64_t row = 0;
    // The rows number the paths from 1 in recording order, which makes the expected list readable.
    // Recording waits for a second loop because a growing vector may move its items and invalidate
    // pointers taken earlier.
    for (const char* p : paths) items.push_back(diffItem({++row, p, 1}));
    for (const Item& item : items) b.record(ChangeType::added, {}, nullptr, &item);
    DiffResultPtr r = finished(b);
    std::vector<int64_t> rows;
    for (const ChangeEntry& e : r->entries) rows.push_back(e.target()->rawValue);
    // "B" < "a" < "a/z" < "b" < café (NFD first: recording order) < "café-" < Latin-1 byte.
    EXPECT_EQ(rows, (std::vector<int64_t>{6, 7, 3, 1, 2, 5, 8, 4}));
    // Neighbours are tested in reverse, which allows equal keys: an entry must not precede the one
    // before it.
    for (size_t i = 0; i + 1 < r->entries.size(); ++i)
        EXPECT_FALSE(ResultBuilder::entryPrecedes(r->entries[i + 1], r->entries[i]));
    // These are rows 2 and 5, two spellings of one path with one change type. Neither may precede
    // the other, as a strict ordering demands, so recording order decides between them.
    EXPECT_FALSE(ResultBuilder::entryPrecedes(r->entries[4], r->entries[5]));
    EXPECT_FALSE(ResultBuilder::entryPrecedes(r->entries[5], r->entries[4]));
}

TEST(ChangeRecording, SortingInPlaceKeepsEveryEntryWhole) {
    // 500 paths recorded in a scrambled order (a permutation of many
    // cycles), moves among them with their earlier paths: each entry must
    // reach its place with all of its own values.
    ResultBuilder b(false);
    // Far more room than the 500 entries need, so that the capacity check at the end can tell
    // whether finish() gave the surplus back.
    b.reserve(4000);
    constexpr int64_t kCount = 500;
    // Each seventh number goes into café and the rest into d. Padding to three digits makes byte
    // order match number order inside a folder, as in f002 before f010.
    auto pathOf = [](int64_t n) {
        char text[32];
        std::snprintf(text, sizeof text, "%s/f%03lld", n % 7 == 0 ? "caf\xC3\xA9" : "d",
                      static_cast<long long>(n));
        return std::string(text);
    };
    for (int64_t k = 0; k < kCount; ++k) {
        // 211 and 500 share no factor, so each number from 0 to 499 comes up once: k = 0, 1, 2, 3
        // give 37, 248, 459, 170.
        const int64_t n = (k * 211 + 37) % kCount;
        // All values of an entry derive from n, so a field that ended up in the wrong entry shows.
        // For n = 12 the result is a move from old/d/f012 with base row 1012, base size 12 and no
        // target size.
        Item base = diffItem({1000 + n, "old/" + pathOf(n), n});
        Item target =
            diffItem({2000 + n, pathOf(n), n % 3 == 0 ? std::nullopt : std::optional(n * 2)});
        if (n % 4 == 0)
            b.recordMove(base, target, {}, D::matchedByIdentity);
        else
            b.record(ChangeType::modified, D::size, &base, &target);
    }
    DiffResultPtr r = finished(b);
    ASSERT_EQ(r->entries.size(), size_t(kCount));
    std::vector<int64_t> seen;
    for (const ChangeEntry& e : r->entries) {
        ASSERT_TRUE(e.target());
        // The target row gives n back, and the remaining fields are then checked against it.
        const int64_t n = e.target()->rawValue - 2000;
        seen.push_back(n);
        EXPECT_EQ(e.path(), pathOf(n));
        EXPECT_EQ(e.base(), RowID(1000 + n));
        EXPECT_EQ(e.baseSize(), n);
        EXPECT_EQ(e.targetSize(), n % 3 == 0 ? std::nullopt : std::optional<int64_t>(n * 2));
        EXPECT_EQ(e.change, n % 4 == 0 ? ChangeType::moved : ChangeType::modified);
        if (n % 4 == 0)
            EXPECT_EQ(e.previousPath(), std::string("old/" + pathOf(n)));
        else
            EXPECT_EQ(e.previousPath(), std::nullopt);
    }
    std::vector<int64_t> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, duplicates stand side by side. The size check alone would miss an entry lost
    // while another was doubled, since the count would still be 500.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // All paths differ here, so each entry must strictly precede the next.
    for (size_t i = 0; i + 1 < r->entries.size(); ++i)
        EXPECT_TRUE(ResultBuilder::entryPrecedes(r->entries[i], r->entries[i + 1]));
    EXPECT_LT(r->entries.capacity(), size_t(1000));
}

TEST(ChangeRecording, FolderChain) {
    // The chain starts with the folder itself and goes up parent by parent, ending with the root
    // as an empty path.
    EXPECT_EQ(ResultBuilder::folderChain("a/b"), (std::vector<std::string>{"a/b", "a", ""}));
    EXPECT_EQ(ResultBuilder::folderChain(""), (std::vector<std::string>{""}));
}

TEST(ChangeRecording, ResultJson) {
    ResultBuilder b(false);
    // The lone E9 is not valid UTF-8, which JSON text has to be, so the expected output below has
    // the replacement character EF BF BD in its place.
    Item x = diffItem({7, "a/x\xE9", 100});
    b.record(ChangeType::removed, D::sharedIdentity, &x, nullptr);
    KelvaneInfo base, target;
    base.id = ListID(3);
    target.id = ListID(4);
    DiffResultPtr r = b.finish(base, target, {DiffWarning::of(DiffWarning::Kind::noChecksums)});
    Json j = toJson(*r, true);
    EXPECT_EQ(j["base"], 3);
    EXPECT_EQ(j["target"], 4);
    EXPECT_EQ(j["changedCount"], 1);
    EXPECT_EQ(j["summary"]["totals"]["removed"]["delta"], -100);
    EXPECT_EQ(j["summary"]["warnings"][0].dump(), R"({"noChecksums":{}})");
    // Comparing the dumped text fixes the order of the keys as well as their values, and absent
    // sides must appear as null rather than be left out. The literal is split because escapes such
    // as \xEF have no effect inside a raw string.
    EXPECT_EQ(j["entries"][0].dump(),
              R"({"change":"removed","detail":512,"base":7,"target":null,"path":"a/x)"
              "\xEF\xBF\xBD"
              R"(","previousPath":null,"kind":0,"baseSize":100,"targetSize":null})");
    EXPECT_EQ(j["folders"]["a"]["direct"]["removed"], 1);
    // Without entries the key is missing altogether; it is not an empty array.
    EXPECT_FALSE(toJson(*r, false).contains("entries"));
}

}  // namespace
}  // namespace kel
