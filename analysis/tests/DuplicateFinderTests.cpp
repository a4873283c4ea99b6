// The duplicate finder over real files in a temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/duplicates/ContentHasher.h"
#include "analysis/duplicates/DuplicateFinder.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using testing::TempTree;
using Phase = DuplicateProgress::Phase;

// The smallest partial chunk the options accept. Files above 8192 bytes then need the second pass,
// which keeps the test files small.
constexpr int64_t kChunk = 4096;

// The same size and seed give the same bytes. Another seed shifts the pattern, so files of equal
// size differ from their first byte on.
std::string patterned(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + size_t(seed) * 13) % 253);
    return bytes;
}

// Records the size as a scan would have seen it, at the moment of the call. Tests that change a
// file later rely on this value going stale. lstat doesn't follow links, so a link gets its own
// size; a path that can't be read gets 0.
FileRecord recordOf(int64_t id, const FilePath& path, std::optional<int64_t> size = {}) {
    FileRecord r;
    r.id = id;
    r.url = path;
    struct stat st;
    int64_t recorded = size ? *size : (::lstat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0);
    r.setValue(ColumnID::size, CellValue::integer(recorded));
    return r;
}

// Keeps the report's order of groups and members, so comparing the result checks the sorting as
// well as the contents.
std::vector<std::vector<std::string>> groupPaths(const DuplicateReport& report) {
    std::vector<std::vector<std::string>> all;
    for (const DuplicateGroup& g : report.groups) {
        std::vector<std::string> paths;
        for (const auto& m : g.members) paths.push_back(m.path.bytes());
        all.push_back(paths);
    }
    return all;
}

DuplicateFinder finder(int reads = 3) {
    return DuplicateFinder(DuplicateFinder::Options(reads, kChunk));
}

TEST(DuplicateFinderTest, OptionsApplyTheirBounds) {
    // Zero reads are raised to 1 and a chunk of 100 to 4096.
    DuplicateFinder::Options o(0, 100);
    EXPECT_EQ(o.maxConcurrentReads, 1);
    EXPECT_EQ(o.partialChunk, 4096);
    // The processor count is held between 2 and 8: 0 and 1 become 2, 3 and 7 pass unchanged, 64
    // becomes 8.
    const std::pair<int, int> table[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {7, 7}, {8, 8}, {64, 8}};
    for (auto [cpus, expected] : table)
        EXPECT_EQ(DuplicateFinder::Options::concurrencyFor(cpus), expected);
    int d = DuplicateFinder::Options::defaultConcurrency();
    EXPECT_GE(d, 2);
    EXPECT_LE(d, 8);
    EXPECT_EQ(DuplicateFinder::Options().partialChunk, 65536);
}

TEST(DuplicateFinderTest, NothingEligibleGivesEmptyReportAndThreeReports) {
    std::vector<DuplicateProgress> seen;
    DuplicateReport r =
        finder().findDuplicates({}, [&](const DuplicateProgress& p) { seen.push_back(p); });
    EXPECT_TRUE(r.groups.empty());
    // Both passes announce themselves even with no work, and the finished report still comes, so a
    // listener can count on seeing the end of a run that succeeds.
    std::vector<DuplicateProgress> expected{
        {Phase::partialHash, 0, 0, 0}, {Phase::fullHash, 0, 0, 0}, {Phase::finished, 0, 0, 0}};
    EXPECT_EQ(seen, expected);
}

TEST(DuplicateFinderTest, GroupsOnlyIdenticalContents) {
    TempTree tree;
    const std::string big = patterned(50000, 1);
    std::string middle = big;
    // Byte 25000 lies outside the head (0 to 4095) and the tail (45904 to 49999), so this file
    // shares its partial digest with the big ones and just the full read tells it apart.
    middle[25000] ^= 1;
    std::string tail = big;
    // The last byte is in the tail, so the first pass already separates this file.
    tail[49999] ^= 1;
    std::vector<FileRecord> records;
    int64_t id = 1;
    records.push_back(recordOf(id++, tree.file("small1", "same small")));
    records.push_back(recordOf(id++, tree.file("small2", "same small")));
    records.push_back(recordOf(id++, tree.file("small3", "other smal")));  // same size
    records.push_back(recordOf(id++, tree.file("big1", big)));
    records.push_back(recordOf(id++, tree.file("big2", big)));
    records.push_back(recordOf(id++, tree.file("big3", big)));
    records.push_back(recordOf(id++, tree.file("middle", middle)));
    records.push_back(recordOf(id++, tree.file("tail", tail)));
    records.push_back(recordOf(id++, tree.file("empty1")));
    records.push_back(recordOf(id++, tree.file("empty2")));
    // Given 10 bytes, the size of the small files, so that it is left out for being a folder and
    // not for its size.
    FileRecord folder = recordOf(id++, tree.dir("folder"), 10);
    folder.isDirectory = true;
    records.push_back(folder);
    // The same contents as small1 and small2: it would join their group if packages were eligible.
    FileRecord package = recordOf(id++, tree.file("package", "same small"));
    package.isPackage = true;
    records.push_back(package);

    std::vector<DuplicateProgress> seen;
    DuplicateReport r =
        finder().findDuplicates(records, [&](const DuplicateProgress& p) { seen.push_back(p); });
    auto groups = groupPaths(r);
    ASSERT_EQ(groups.size(), 2u);
    const std::string root = tree.root().bytes() + "/";
    EXPECT_EQ(groups[0], (std::vector<std::string>{root + "big1", root + "big2", root + "big3"}));
    EXPECT_EQ(groups[1], (std::vector<std::string>{root + "small1", root + "small2"}));
    // One of the three copies has to stay, so two times 50000 bytes could be freed.
    EXPECT_EQ(r.groups[0].wastedBytes(), 100000);
    EXPECT_EQ(r.groups[0].number, 1);
    EXPECT_EQ(r.groups[1].number, 2);
    EXPECT_EQ(r.groups[0].members[0].recordID, 4);
    EXPECT_EQ(r.stats.filesConsidered, 8);  // folder, package and empty files not eligible
    EXPECT_EQ(r.stats.sizeCandidates, 8);
    EXPECT_EQ(r.stats.partialHashed, 8);
    EXPECT_EQ(r.stats.fullHashed, 4);  // big1..3 and middle share head, tail and size
    EXPECT_EQ(r.stats.repeatedPaths, 0);
    EXPECT_TRUE(r.stats.unreadable.empty());
    // The three small files are read whole in the first pass (30 bytes), the five big ones give
    // head and tail (40960), and four of those are read in full (200000): 240990 in all.
    EXPECT_EQ(r.stats.bytesRead, 3 * 10 + 5 * 2 * kChunk + 4 * 50000);

    // Phases in order, done counting up, finished once with the group count.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (DuplicateProgress{Phase::partialHash, 0, 8, 0}));
    // Index 0 was the opening report; from here i walks through the rest, so a missing or extra
    // report shifts the checks that follow.
    size_t i = 1;
    // Three reads may run at once, yet done must rise by exactly one from report to report.
    for (int64_t done = 1; done <= 8; ++done, ++i) {
        EXPECT_EQ(seen[i].phase, Phase::partialHash);
        EXPECT_EQ(seen[i].done, done);
        EXPECT_EQ(seen[i].total, 8);
    }
    EXPECT_EQ(seen[i].phase, Phase::fullHash);
    EXPECT_EQ(seen[i++].done, 0);
    for (int64_t done = 1; done <= 4; ++done, ++i) {
        EXPECT_EQ(seen[i].phase, Phase::fullHash);
        EXPECT_EQ(seen[i].done, done);
    }
    // In the last report done and total hold the number of groups, not of files.
    EXPECT_EQ(seen[i], (DuplicateProgress{Phase::finished, 2, 2, r.stats.bytesRead}));
    EXPECT_EQ(seen.size(), i + 1);
}

TEST(DuplicateFinderTest, FileOfTwiceTheChunkIsHashedWholeInTheFirstPass) {
    TempTree tree;
    // At 8192 bytes head and tail meet without a gap, so the partial read covers the whole file
    // and no second pass is needed. That gives 3 * 8192 = 24576 bytes read and a fullHashed of 0.
    const std::string bytes = patterned(size_t(2 * kChunk), 3);
    std::string other = bytes;
    other[100] ^= 1;  // differs in the head only
    std::vector<FileRecord> records{recordOf(1, tree.file("a", bytes)),
                                    recordOf(2, tree.file("b", bytes)),
                                    recordOf(3, tree.file("c", other))};
    DuplicateReport r = finder().findDuplicates(records);
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].members.size(), 2u);
    EXPECT_EQ(r.stats.fullHashed, 0);
    EXPECT_EQ(r.stats.bytesRead, 3 * 2 * kChunk);
}

TEST(DuplicateFinderTest, RecordsOfOneFileCountOnce) {
    TempTree tree;
    tree.dir("sub");
    FilePath real = tree.file("sub/a", "contents!");
    tree.file("b", "contents!");
    // Makes the folder reachable under a second name, so "linked/a" is the same file as "sub/a"
    // without being a link itself.
    tree.symlink(tree.path("sub").bytes(), "linked");
    tree.symlink(real.bytes(), "link-to-a");
    const std::string root = tree.root().bytes();
    std::vector<FileRecord> records{
        recordOf(1, real),
        recordOf(2, FilePath(root + "/sub/./a")),
        recordOf(3, FilePath(root + "/sub/../sub/a")),
        recordOf(4, FilePath(root + "/linked/a")),
        recordOf(5, tree.path("b")),
        // A link is listed with its own size; give it the target's to show
        // that it is left out for being a link.
        recordOf(6, tree.path("link-to-a"), 9),
    };
    DuplicateReport r = finder().findDuplicates(records);
    ASSERT_EQ(r.groups.size(), 1u);
    auto paths = groupPaths(r)[0];
    // Members are sorted by path, which puts "b" first although its record came later. Of the four
    // spellings of "sub/a" the one from the first record is kept.
    EXPECT_EQ(paths, (std::vector<std::string>{root + "/b", real.bytes()}));
    // Records 2, 3 and 4 repeat the file of record 1. The symbolic link isn't among them, nor
    // among the two size candidates.
    EXPECT_EQ(r.stats.repeatedPaths, 3);
    EXPECT_EQ(r.stats.sizeCandidates, 2);
    EXPECT_TRUE(r.stats.unreadable.empty());
}

// Hard links are one file under two names: they stay in the group, marked
// as one file, and what could be freed is what removing the other copies
// really frees. Names that all reach one file make no group.
TEST(DuplicateFinderTest, HardLinksAreOneFile) {
    for (size_t size : {size_t(9), size_t(3 * kChunk)}) {  // read whole at once, and in two passes
        TempTree tree;
        const std::string copy = patterned(size, 1);
        FilePath a = tree.file("a", copy);
        FilePath b = tree.file("b", copy);
        FilePath a2 = tree.path("a2");
        ASSERT_EQ(::link(a.c_str(), a2.c_str()), 0);
        // Same size as the copies but other contents, and with its hard link the only file of its
        // kind: two names, one file, so no group may come of it.
        FilePath c = tree.file("c", patterned(size, 2));
        FilePath c2 = tree.path("c2");
        ASSERT_EQ(::link(c.c_str(), c2.c_str()), 0);
        std::vector<FileRecord> records{recordOf(1, a), recordOf(2, a2), recordOf(3, b),
                                        recordOf(4, c), recordOf(5, c2)};
        DuplicateReport r = finder().findDuplicates(records);
        ASSERT_EQ(r.groups.size(), 1u) << size;
        const DuplicateGroup& g = r.groups[0];
        ASSERT_EQ(g.members.size(), 3u);
        EXPECT_EQ(g.members[0].path, a);
        EXPECT_EQ(g.members[1].path, a2);
        EXPECT_TRUE(g.members[1].sameFile(g.members[0]));
        EXPECT_FALSE(g.members[2].sameFile(g.members[0]));
        EXPECT_EQ(g.distinctFiles(), 2);
        // Three members but two files: removing one of them frees the size once, not twice.
        EXPECT_EQ(r.wastedBytes(), int64_t(size));
        EXPECT_EQ(r.duplicateFiles(), 2);
    }
}

// Names of one file are read once: a size only they share needs no read,
// and beside another file the linked one is read under one name.
TEST(DuplicateFinderTest, HardLinksAreReadOnce) {
    TempTree tree;
    const std::string bytes = patterned(size_t(5 * kChunk), 4);
    FilePath one = tree.file("one/0", bytes);
    std::vector<FileRecord> alone{recordOf(1, one)};
    // Twelve links and the original make 13 names of one file.
    for (int i = 1; i < 13; ++i) {
        FilePath name = tree.path("one/" + std::to_string(i));
        ASSERT_EQ(::link(one.c_str(), name.c_str()), 0);
        alone.push_back(recordOf(i + 1, name));
    }
    DuplicateReport r = finder().findDuplicates(alone);
    EXPECT_TRUE(r.groups.empty());
    // The names share a size, but there is just one file behind them and so nothing to compare it
    // with.
    EXPECT_EQ(r.stats.bytesRead, 0);
    EXPECT_EQ(r.stats.partialHashed, 0);
    EXPECT_TRUE(r.stats.unreadable.empty());

    std::vector<FileRecord> withCopy = alone;
    // A real second file with the same bytes makes the linked one worth reading.
    withCopy.push_back(recordOf(20, tree.file("copy", bytes)));
    r = finder().findDuplicates(withCopy);
    ASSERT_EQ(r.groups.size(), 1u);
    // The 13 names and the copy are all listed, though just two files were hashed.
    EXPECT_EQ(r.groups[0].members.size(), 14u);
    EXPECT_EQ(r.groups[0].distinctFiles(), 2);
    EXPECT_EQ(r.stats.partialHashed, 2);
    EXPECT_EQ(r.stats.fullHashed, 2);
    // Two files with head and tail (16384 bytes) and then in full (40960): 57344. Reading by name
    // would have cost seven times as much.
    EXPECT_EQ(r.stats.bytesRead, 2 * 2 * kChunk + 2 * 5 * int64_t(kChunk));
}

// A SHA-256 the scan stored stands for the contents while the file keeps
// its size and modification time; a file touched since is read again.
TEST(DuplicateFinderTest, StoredDigestsOfUnchangedFilesAreUsed) {
    const std::string bytes = patterned(size_t(5 * kChunk), 6);
    const int64_t size = int64_t(bytes.size());
    TempTree scratch;
    // The digest comes from a copy in another folder, so making it doesn't touch the files the
    // finder will see.
    const std::string digest = ContentHasher::sha256(scratch.file("x", bytes)).digest;
    // Builds a record as a scan leaves it, with size, modification time and, if asked for, the
    // digest. It has to run before the file is touched, since a later date would match the changed
    // file.
    auto scanned = [&](int64_t id, const FilePath& path, bool withDigest) {
        FileRecord r = recordOf(id, path);
        struct stat st;
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        r.setValue(ColumnID::date, CellValue::date(TimePoint::fromUnixSeconds(
                                       double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9)));
        if (withDigest) r.setValue(ColumnID::sha256, CellValue::text(digest));
        return r;
    };
    // Each case says which records carry a digest and whether the second file is touched
    // afterwards; bytesRead then shows which files were really read.
    struct Case {
        const char* name;
        bool firstHasDigest, secondHasDigest, touchSecond;
        int64_t bytesRead;
        size_t groups;
    };
    // A file of 20480 bytes whose partner has a stored digest is read whole straight away, without
    // a head and tail pass: 20480 bytes. With no digest at all both passes run for both files:
    // 16384 + 40960 = 57344.
    const Case cases[] = {
        {"both stored", true, true, false, 0, 1},
        {"one stored, other read whole", true, false, false, size, 1},
        {"none stored", false, false, false, 2 * 2 * kChunk + 2 * size, 1},
        {"second touched since the scan", true, true, true, size, 1},
    };
    for (const Case& c : cases) {
        TempTree tree;
        FilePath a = tree.file("a", bytes);
        FilePath b = tree.file("b", bytes);
        std::vector<FileRecord> records{scanned(1, a, c.firstHasDigest),
                                        scanned(2, b, c.secondHasDigest)};
        if (c.touchSecond) {
            // UTIME_OMIT leaves the access time alone. The new modification time differs from the
            // recorded date while contents and size stay equal, so the date alone makes the stored
            // digest invalid.
            const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, b.c_str(), times, 0), 0);
        }
        DuplicateReport r = finder().findDuplicates(records);
        EXPECT_EQ(r.groups.size(), c.groups) << c.name;
        EXPECT_EQ(r.stats.bytesRead, c.bytesRead) << c.name;
        // The group's digest is the SHA-256 of the whole contents, the same whether it was stored
        // or computed in this run.
        if (!r.groups.empty()) EXPECT_EQ(r.groups[0].digest, digest) << c.name;
    }

    // A stored digest that is not one (empty, as a scan stores for a file it
    // couldn't read) is no digest.
    TempTree tree;
    FileRecord a = scanned(1, tree.file("a", bytes), true);
    FileRecord b = scanned(2, tree.file("b", bytes), true);
    b.setValue(ColumnID::sha256, CellValue::text(""));
    DuplicateReport r = finder().findDuplicates({a, b});
    ASSERT_EQ(r.groups.size(), 1u);
    // The digest of the first file is used, and the second is read whole as if it had none.
    EXPECT_EQ(r.stats.bytesRead, size);
}

TEST(DuplicateFinderTest, ChangedFilesAreUnreadableAndNotCounted) {
    TempTree tree;
    const std::string big = patterned(30000, 5);
    FilePath fifo = tree.file("fifo", "small same");
    tree.file("small", "small same");
    tree.file("small2", "small same");
    FilePath truncated = tree.file("big-truncated", big);
    FilePath grown = tree.file("big-grown", big);
    tree.file("big1", big);
    tree.file("big2", big);
    FilePath gone = tree.file("gone", "small same");
    std::vector<FileRecord> records;
    for (const char* name :
         {"fifo", "small", "small2", "big-truncated", "big-grown", "big1", "big2", "gone"})
        records.push_back(recordOf(int64_t(records.size() + 1), tree.path(name)));
    // After the scan: a FIFO in place of a file, a truncated file, a grown
    // one, a deleted one.
    ASSERT_EQ(::unlink(fifo.c_str()), 0);
    // The path still exists but no longer names a regular file. A blocking open would hang the
    // test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Both changed files stay well above 8192 bytes, so they would take the two-pass route; the
    // recorded size of 30000 no longer fits either of them.
    ASSERT_EQ(::truncate(truncated.c_str(), 29000), 0);
    ASSERT_EQ(::truncate(grown.c_str(), 31000), 0);
    ASSERT_EQ(::unlink(gone.c_str()), 0);

    // One reader at a time; the results must hold without any parallel reads.
    DuplicateReport r = finder(1).findDuplicates(records);
    auto groups = groupPaths(r);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 2u);  // big1, big2
    EXPECT_EQ(groups[1].size(), 2u);  // small, small2
    std::vector<std::string> unreadable;
    for (const FilePath& p : r.stats.unreadable) unreadable.push_back(p.bytes());
    const std::string root = tree.root().bytes() + "/";
    // The unreadable paths are sorted, not listed in record order: "big-grown" comes before
    // "big-truncated" though its record came later.
    EXPECT_EQ(unreadable, (std::vector<std::string>{root + "big-grown", root + "big-truncated",
                                                    root + "fifo", root + "gone"}));
    // The four changed files add nothing. Two small files give 20 bytes, two big ones 16384 for
    // head and tail and 60000 in full: 76404.
    EXPECT_EQ(r.stats.bytesRead, 2 * 10 + 2 * 2 * kChunk + 2 * 30000);
}

TEST(DuplicateFinderTest, SmallFileChangedInLengthWithinTheRead) {
    TempTree tree;
    FilePath a = tree.file("a", "12345");
    tree.file("b", "12345");
    // The records are made before the truncation, so both say 5 bytes.
    std::vector<FileRecord> records{recordOf(1, a), recordOf(2, tree.path("b"))};
    // The list says 5 bytes; the file now has 4.
    ASSERT_EQ(::truncate(a.c_str(), 4), 0);
    DuplicateReport r = finder().findDuplicates(records);
    // With "a" left out, "b" has no partner, and a group needs at least two files.
    EXPECT_TRUE(r.groups.empty());
    ASSERT_EQ(r.stats.unreadable.size(), 1u);
    EXPECT_EQ(r.stats.unreadable[0], a);
    // These are the 5 bytes of "b"; the 4 bytes still in "a" aren't counted.
    EXPECT_EQ(r.stats.bytesRead, 5);
}

TEST(DuplicateFinderTest, GivenFilesConsideredAndDatesAreKept) {
    TempTree tree;
    FileRecord a = recordOf(7, tree.file("a", "xyz"));
    a.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(100)));
    FileRecord b = recordOf(8, tree.file("b", "xyz"));
    // A date cell that holds text gives a member without a modification time and doesn't keep the
    // file out of the group.
    b.setValue(ColumnID::date, CellValue::text("not a date"));
    DuplicateReport r = finder().findDuplicates({a, b}, 10, {}, {});
    // The count passed in is reported as it is, in place of the 2 that counting the records would
    // give.
    EXPECT_EQ(r.stats.filesConsidered, 10);
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].members[0].modified, TimePoint::fromReferenceSeconds(100));
    EXPECT_FALSE(r.groups[0].members[1].modified.has_value());
}

TEST(DuplicateFinderTest, CancellingDuringTheFullPassGivesNoReport) {
    TempTree tree;
    // Six equal files above 8192 bytes all pass the first stage together, so the run surely
    // reaches the full pass.
    const std::string big = patterned(40000, 9);
    std::vector<FileRecord> records;
    for (int i = 0; i < 6; ++i)
        records.push_back(recordOf(i + 1, tree.file("f" + std::to_string(i), big)));
    CancellationSource source;
    std::vector<Phase> phases;
    // Cancels from inside the progress call once the first full read is done, while others are
    // still to come. The list of phases is filled without a lock, so the test counts on progress
    // calls never overlapping, even with two readers.
    auto onProgress = [&](const DuplicateProgress& p) {
        phases.push_back(p.phase);
        if (p.phase == Phase::fullHash && p.done == 1) source.cancel();
    };
    EXPECT_THROW(finder(2).findDuplicates(records, onProgress, source.token()), CancellationError);
    // Shows that the cancellation really struck in the full pass; without this check a run that
    // stopped earlier would pass as well.
    EXPECT_NE(std::find(phases.begin(), phases.end(), Phase::fullHash), phases.end());
    EXPECT_EQ(std::find(phases.begin(), phases.end(), Phase::finished), phases.end());

    // Cancelled before the run: nothing is read.
    CancellationSource early;
    early.cancel();
    EXPECT_THROW(finder().findDuplicates(records, {}, early.token()), CancellationError);
}

TEST(DuplicateFinderTest, ManyFilesWithFewReaders) {
    TempTree tree;
    std::vector<FileRecord> records;
    // Sizes are 20000 to 20002 and contents come from seed 1 or 2. Each size has 4 files of seed 1
    // and 16 of seed 2, so 3 * (4 + 16) = 60 files in 3 * 2 = 6 groups.
    for (int i = 0; i < 60; ++i)
        records.push_back(recordOf(
            i + 1,
            tree.file("f" + std::to_string(i), patterned(20000 + (i % 3), i % 5 == 0 ? 1 : 2))));
    DuplicateReport r = finder(4).findDuplicates(records);
    // Per size: i%3 picks the size, i%5==0 the contents.
    int64_t files = 0;
    // The sum catches a file lost or listed twice among the parallel reads, which the number of
    // groups alone wouldn't show.
    for (const auto& g : r.groups) files += int64_t(g.members.size());
    EXPECT_EQ(files, 60);
    EXPECT_EQ(r.groups.size(), 6u);
}

}  // namespace
}  // namespace kel
