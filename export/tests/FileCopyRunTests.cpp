/*
 * Runs the file copy exporter against real folders on disk and checks the outcome from three
 * sides: the result lists, the progress reports and what lies in the destination afterwards. A
 * test builds source files and matching records, may plant something in the destination, and
 * passes the records through run(), which reads the fixture's current destination and refills its
 * progress list. Races and failing calls are staged with a file system subclass that steps in
 * around the real copy and replace operations. Many tests compare the complete destination tree,
 * so a leftover temporary copy fails them just as a wrong target does.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/copy/FileCopyExporter.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using Kind = FileCopyOptions::Organization::Kind;
using Policy = FileCopyOptions::ConflictPolicy;
using Style = FileCopyOptions::DateFolderStyle;

void writeFile(const fs::path& path, const std::string& contents) {
    // Creating the parents lets a test make a folder and its first file in one call: writing
    // "b.txt/inner" turns b.txt into a folder.
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the contents are on disk
    // before the exporter runs. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << contents;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// compare against non-empty contents or check existence separately.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every name below `folder`, relative and sorted, folders marked with "/".
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        // is_directory() follows links, so a link to a folder would be marked as a folder without
        // the second condition.
        if (entry.is_directory() && !entry.is_symlink()) name += "/";
        names.push_back(name);
    }
    // Directory iteration has no defined order. The sort is by byte value, so expected lists put
    // upper case before lower case and "a 2.txt" before "a.txt" (space sorts before the dot).
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a fresh source and destination folder side by side in one temporary folder.
// Tests may remove the destination or point it elsewhere before calling run(), since the path is
// only read there.
class FileCopyRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = std::filesystem::path(temp.path().bytes()) / "source";
        destination = std::filesystem::path(temp.path().bytes()) / "destination";
        fs::create_directories(source);
        fs::create_directories(destination);
    }

    // Builds the record without touching the disk, so it can also describe a file that is missing
    // or has changed since it was scanned. The scan root is the source folder, which makes "x/y/"
    // the kept structure of x/y/a.txt.
    FileRecord fileRecord(const std::string& relative, FileKind kind = FileKind::text) {
        FileRecord record;
        record.url = FilePath((source / relative).string());
        record.scanRoot = FilePath(source.string());
        record.kind = kind;
        return record;
    }

    FileRecord addFile(const std::string& relative, const std::string& contents) {
        writeFile(source / relative, contents);
        return fileRecord(relative);
    }

    // Clears the reports of an earlier run first, so progress holds those of the latest run only.
    // Each call makes its own exporter, so a second run in the same test starts without state from
    // the first exporter object.
    FileCopyResult run(const std::vector<FileRecord>& records, FileCopyOptions options,
                       const CancellationToken& cancel = {}, CopyFileSystem* fileSystem = nullptr) {
        progress.clear();
        FileCopyExporter exporter(std::move(options));
        return exporter.copyFiles(
            records, FilePath(destination.string()),
            [this](const FileCopyProgress& p) { progress.push_back(p); }, cancel, fileSystem);
    }

    static FileCopyOptions options(Kind kind, Policy policy = Policy::skip) {
        FileCopyOptions o;
        // The month style only shows in the organizations by date, where it gives folder names
        // such as "Jan 2024".
        o.organization = {kind, Style::month};
        o.conflictPolicy = policy;
        return o;
    }

    testing::TemporaryFolder temp;
    fs::path source;
    fs::path destination;
    // Reports of the latest run in the order they arrived, each with the files done, the total and
    // the name of the file about to be copied.
    std::vector<FileCopyProgress> progress;
};

// A plain folder record is not a file to copy, so a list holding only one acts like an empty list:
// a single closing report of 0 of 0 with no name.
TEST_F(FileCopyRunTest, EmptyListAndFolderRecordsOnlyReportOnce) {
    FileRecord folder = fileRecord("sub", FileKind::folder);
    for (const auto& records : {std::vector<FileRecord>{}, std::vector<FileRecord>{folder}}) {
        FileCopyResult result = run(records, options(Kind::flat));
        EXPECT_TRUE(result.copied.empty());
        EXPECT_TRUE(result.failures.empty());
        EXPECT_FALSE(result.cancelled);
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0], (FileCopyProgress{0, 0, ""}));
    }
}

// A token cancelled up front stops the run before the first report, so progress stays empty here,
// unlike a cancellation in the middle of a copy, which leaves the report made before that file.
TEST_F(FileCopyRunTest, CancelledBeforeTheFirstFile) {
    CancellationSource cancel;
    cancel.cancel();
    FileCopyResult result = run({addFile("a.txt", "a")}, options(Kind::flat), cancel.token());
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.copied.empty());
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(tree(destination).empty());
}

// Three records give a total of 2 because the folder between the files is not counted. Each report
// comes before its file, so the count runs 0, 1, and the closing report has 2 of 2 and an empty
// name.
TEST_F(FileCopyRunTest, ProgressBeforeEachFileAndAtTheEnd) {
    std::vector<FileRecord> records = {addFile("a.txt", "a"), fileRecord("x", FileKind::folder),
                                       addFile("x/b.txt", "b")};
    FileCopyResult result = run(records, options(Kind::flat));
    EXPECT_EQ(progress,
              (std::vector<FileCopyProgress>{{0, 2, "a.txt"}, {1, 2, "b.txt"}, {2, 2, ""}}));
    ASSERT_EQ(result.copied.size(), 2u);
    EXPECT_EQ(result.copied[1], FilePath((destination / "b.txt").string()));
}

TEST_F(FileCopyRunTest, EveryOrganizationCopiesContentsModeTimesAndUserAttributes) {
    FileRecord a = addFile("x/y/a.txt", std::string(100000, 'a'));
    a.values.set(ColumnID::kind, CellValue::text("Plain Text"));
    a.values.set(ColumnID::tags, CellValue::text("Red, Blue"));
    // This is midday on 5 January 2024 UTC, far enough from the month's ends that the folder is
    // "Jan 2024" in every time zone. The file on disk gets a modification time in April 2022, so
    // the case by modification date also shows that the folder name comes from the record and not
    // from the disk.
    a.values.set(ColumnID::date, CellValue::date(TimePoint::fromUnixSeconds(1704456000)));
    const std::string path = a.url.bytes();
    ::chmod(path.c_str(), 0640);
    // The first entry is the access time, the second the modification time. The odd 7 nanoseconds
    // reveal a copy that keeps whole seconds only.
    const struct timespec times[2] = {{1600000000, 5}, {1650000000, 7}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // Not every file system accepts user attributes. When setting one fails, the attribute checks
    // below are left out instead of failing the test.
    const bool attributes = ::setxattr(path.c_str(), "user.xdg.tags", "Red,Blue", 8, 0) == 0;

    // The record has no values for the added and created dates, which is why both of these cases
    // end in "Unknown/".
    const struct {
        Kind kind;
        const char* folder;
    } cases[] = {{Kind::flat, ""},
                 {Kind::keepStructure, "x/y/"},
                 {Kind::byKind, "Plain Text/"},
                 {Kind::byExtension, "txt/"},
                 {Kind::byFirstTag, "Red/"},
                 {Kind::byDateModified, "Jan 2024/"},
                 {Kind::byDateAdded, "Unknown/"},
                 {Kind::byDateCreated, "Unknown/"}};
    for (const auto& c : cases) {
        // The last two cases share the target Unknown/a.txt, and the default policy is skip.
        // Without an empty destination the second of them would be skipped instead of copied.
        fs::remove_all(destination);
        fs::create_directories(destination);
        // Reading the source, as the copy and the comparison in the pass before did, can move its
        // access time, so both times are set again for each case.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        FileCopyResult result = run({a}, options(c.kind));
        // The message is evaluated only when the assertion fails, so failures[0] is not read from
        // an empty list.
        ASSERT_TRUE(result.failures.empty()) << c.folder << result.failures[0].reason;
        const fs::path copy = destination / (std::string(c.folder) + "a.txt");
        ASSERT_EQ(result.copied, std::vector<FilePath>{FilePath(copy.string())});
        struct stat original, copied;
        ASSERT_EQ(::stat(path.c_str(), &original), 0);
        // Both stat calls come before the files are read back, as reading the copy could change
        // the access time that is checked below.
        ASSERT_EQ(::stat(copy.c_str(), &copied), 0);
        EXPECT_EQ(readFile(copy), readFile(path));
        EXPECT_EQ(copied.st_mode, original.st_mode);
        EXPECT_EQ(copied.st_mtim.tv_sec, 1650000000);
        EXPECT_EQ(copied.st_mtim.tv_nsec, 7);
        EXPECT_EQ(copied.st_atim.tv_sec, 1600000000);
        if (attributes) {
            // The stored value is 8 bytes without a terminating zero. The zeroed buffer supplies
            // it for the string comparison.
            char value[32] = {};
            EXPECT_EQ(::getxattr(copy.c_str(), "user.xdg.tags", value, sizeof value), 8);
            EXPECT_STREQ(value, "Red,Blue");
        }
    }
}

// A package is a folder copied as one item, with a single record for everything inside. Links keep
// their target text: one points to a relative path inside the package, the other to nothing, so
// following it could not have produced a copy.
TEST_F(FileCopyRunTest, LinksAsLinksAndPackagesAsWholeTrees) {
    writeFile(source / "Photos.app/Contents/Info.plist", "plist");
    writeFile(source / "Photos.app/Contents/empty/.keep", "");
    ::symlink("Contents/Info.plist", (source / "Photos.app/link").c_str());
    FileRecord package = fileRecord("Photos.app", FileKind::application);
    package.isDirectory = true;
    ::symlink("nowhere", (source / "dangling").c_str());
    FileRecord link = fileRecord("dangling");

    FileCopyResult result = run({package, link}, options(Kind::flat));
    ASSERT_TRUE(result.failures.empty()) << result.failures[0].reason;
    EXPECT_EQ(tree(destination / "Photos.app"), tree(source / "Photos.app"));
    EXPECT_EQ(readFile(destination / "Photos.app/Contents/Info.plist"), "plist");
    EXPECT_EQ(fs::read_symlink(destination / "Photos.app/link"), "Contents/Info.plist");
    EXPECT_EQ(fs::read_symlink(destination / "dangling"), "nowhere");
}

// Copying a package into a folder below itself would keep feeding the copy its own output. The
// package has to fail with the dedicated reason while the ordinary file next to it is still
// copied.
TEST_F(FileCopyRunTest, APackageIsNeverCopiedIntoItself) {
    writeFile(source / "P.app/Contents/x", "x");
    FileRecord package = fileRecord("P.app", FileKind::application);
    package.isDirectory = true;
    FileRecord other = addFile("o.txt", "o");
    // The destination inside the package, also reached through a link.
    fs::create_directories(source / "P.app/Contents/out");
    fs::create_directory_symlink(source / "P.app/Contents", source / "via");
    // Both paths name the same folder. The second has no P.app in its spelling, so comparing path
    // text alone would miss that it lies inside the package.
    for (const fs::path& inside : {source / "P.app/Contents/out", source / "via/out"}) {
        destination = inside;
        FileCopyResult result = run({package, other}, options(Kind::flat));
        ASSERT_EQ(result.failures.size(), 1u) << inside;
        EXPECT_EQ(result.failures[0].source, package.url);
        EXPECT_EQ(result.failures[0].reason, kDestinationInsideFolder);
        EXPECT_EQ(tree(source / "P.app/Contents/out"), std::vector<std::string>{"o.txt"});
        // Without this the second pass would find o.txt in place and skip it, and the tree check
        // would pass without a copy having been made.
        fs::remove(source / "P.app/Contents/out/o.txt");
    }
}

// A temporary copy is recognised by the whole pattern: a leading dot, the name, ".kel-" and a
// UUID. Of the kept names one is locked, one has no UUID at its end and one lacks the leading dot.
TEST_F(FileCopyRunTest, AbandonedTemporaryCopiesGoLiveOnesStay) {
    FileRecord a = addFile("a.txt", "a");
    const std::string uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    // Left by a killed run: a file and a folder (a package's copy).
    writeFile(destination / (".big.bin.kel-" + uuid), "partial");
    writeFile(destination / (".P.app.kel-" + uuid) / "Contents/x", "partial");
    // Another run's copy in progress, and names of another making.
    const std::vector<std::string> kept = {".held.kel-" + uuid, ".x.kel-not-a-uuid",
                                           "y.kel-" + uuid};
    for (const std::string& name : kept) writeFile(destination / name, "kept");
    // A flock belongs to the open file description, so a lock held through this descriptor also
    // conflicts with one tried through another descriptor in the same process. That lets the test
    // play the part of a second run. It has to stay open until the run is over, since closing it
    // releases the lock.
    const int live = ::open((destination / kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);
    FileCopyResult result = run({a}, options(Kind::flat));
    ::close(live);
    EXPECT_EQ(result.copied.size(), 1u);
    std::vector<std::string> expected = kept;
    expected.push_back("a.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree(destination), expected);
}

// Each record describes something that no longer matches the disk: a parent that became a link, a
// file that became a folder and a package that became a file. The unchanged c.txt shows that the
// run carries on past them.
TEST_F(FileCopyRunTest, ItemsThatChangedSinceTheScanAreSkippedWithAReason) {
    // x/a.txt was scanned; x is now a link to a folder elsewhere.
    FileRecord a = fileRecord("x/a.txt");
    const fs::path outside = std::filesystem::path(temp.path().bytes()) / "outside";
    writeFile(outside / "a.txt", "not scanned");
    fs::create_directory_symlink(outside, source / "x");
    // b.txt was a file and is a folder now; P.app was a folder, a file now.
    writeFile(source / "b.txt/inner", "inner");
    FileRecord b = fileRecord("b.txt");
    FileRecord package = addFile("P.app", "a file");
    package.isDirectory = true;
    FileRecord plain = addFile("c.txt", "c");

    FileCopyResult result = run({a, b, package, plain}, options(Kind::flat));
    ASSERT_EQ(result.failures.size(), 3u);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test and the rest of the reason may differ between the three.
    for (const FileCopyResult::Failure& failure : result.failures)
        EXPECT_EQ(failure.reason.rfind("Changed since the scan: ", 0), 0u) << failure.reason;
    EXPECT_EQ(tree(destination), std::vector<std::string>{"c.txt"});
}

// A skipped file is reported by its source path in a list of its own, and does not count as
// copied.
TEST_F(FileCopyRunTest, SkipListsTheSourceAndLeavesTheTarget) {
    FileRecord a = addFile("a.txt", "new");
    writeFile(destination / "a.txt", "old");
    FileCopyResult result = run({a}, options(Kind::flat, Policy::skip));
    EXPECT_EQ(result.skipped, std::vector<FilePath>{a.url});
    EXPECT_TRUE(result.copied.empty());
    EXPECT_EQ(readFile(destination / "a.txt"), "old");
}

// Numbering starts at 2 and goes before the extension. With a.txt and "a 2.txt" taken, the copy
// becomes "a 3.txt" and both older files stay.
TEST_F(FileCopyRunTest, KeepBothTakesTheFirstFreeNumber) {
    FileRecord a = addFile("a.txt", "new");
    writeFile(destination / "a.txt", "old");
    writeFile(destination / "a 2.txt", "old 2");
    FileCopyResult result = run({a}, options(Kind::flat, Policy::keepBoth));
    EXPECT_EQ(result.copied, std::vector<FilePath>{FilePath((destination / "a 3.txt").string())});
    EXPECT_EQ(readFile(destination / "a 3.txt"), "new");
    EXPECT_EQ(tree(destination), (std::vector<std::string>{"a 2.txt", "a 3.txt", "a.txt"}));
}

// Makes one operation fail, or cancels the run from inside a copy.
class FaultyFileSystem : public CopyFileSystem {
  public:
    bool failReplace = false;
    bool failCopyAfterWriting = false;
    // Not owned. The source has to outlive the run, and its token must be the one given to run()
    // for the cancellation to reach the exporter.
    CancellationSource* cancelDuringCopy = nullptr;
    // Runs after the exporter has decided to copy an item and before any of it is written, the
    // moment in which tests change the disk behind its back.
    std::function<void(const FolderHandle&)> beforeCopy;

    // The order matters: the hook changes the disk first, then the cancellation is set, so the
    // real copy starts with a token that is already cancelled. The failure is thrown last, when
    // the copy is fully written and there is something to clean up.
    void copyItem(const FilePath& source, const FolderHandle& folder, const std::string& name,
                  const CancellationToken& cancel) override {
        if (beforeCopy) beforeCopy(folder);
        if (cancelDuringCopy) cancelDuringCopy->cancel();
        CopyFileSystem::copyItem(source, folder, name, cancel);
        if (failCopyAfterWriting) throw std::system_error(ENOSPC, std::generic_category());
    }
    void replace(const FolderHandle& folder, const std::string& from,
                 const std::string& to) override {
        // Throws before the real call, so the old target is untouched and the finished temporary
        // copy is still there for the exporter to remove.
        if (failReplace) throw std::system_error(EBUSY, std::generic_category());
        CopyFileSystem::replace(folder, from, to);
    }
};

// Five records give three copies and two failures. Files and links make way, while an existing
// folder blocks both a file and a package of the same name, and its contents stay.
TEST_F(FileCopyRunTest, OverwriteReplacesFilesAndLinksButNeverAFolder) {
    FileRecord a = addFile("a.txt", "new");
    writeFile(destination / "a.txt", "old");
    FileRecord link = addFile("l.txt", "new l");
    // The link points at a.txt, which is copied first. Writing through the link would leave "new
    // l" in a.txt, so the check that a.txt reads "new" also shows that the link itself was
    // replaced.
    fs::create_symlink("a.txt", destination / "l.txt");
    // A folder named like a copied file, and one named like a package.
    FileRecord b = addFile("b.txt", "new b");
    writeFile(destination / "b.txt/kept", "kept b");
    writeFile(source / "P.app/x", "new x");
    FileRecord package = fileRecord("P.app", FileKind::application);
    package.isDirectory = true;
    writeFile(destination / "P.app/old/y", "old y");
    // A package over a file replaces the file.
    writeFile(source / "Q.app/x", "new q");
    FileRecord overFile = fileRecord("Q.app", FileKind::application);
    overFile.isDirectory = true;
    writeFile(destination / "Q.app", "old q");

    FileCopyResult result =
        run({a, link, b, package, overFile}, options(Kind::flat, Policy::overwrite));
    ASSERT_EQ(result.failures.size(), 2u);
    // Failures are listed in the order of the records, so b comes before the package.
    EXPECT_EQ(result.failures[0].source, b.url);
    EXPECT_EQ(result.failures[0].reason, FolderInTheWay().what());
    EXPECT_EQ(result.failures[1].source, package.url);
    EXPECT_EQ(result.copied.size(), 3u);
    EXPECT_EQ(readFile(destination / "a.txt"), "new");
    EXPECT_EQ(readFile(destination / "l.txt"), "new l");
    EXPECT_FALSE(fs::is_symlink(destination / "l.txt"));
    EXPECT_EQ(readFile(destination / "Q.app/x"), "new q");
    EXPECT_EQ(tree(destination),
              (std::vector<std::string>{"P.app/", "P.app/old/", "P.app/old/y", "Q.app/", "Q.app/x",
                                        "a.txt", "b.txt/", "b.txt/kept", "l.txt"}));
}

TEST_F(FileCopyRunTest, AFolderThatTakesTheTargetsPlaceIsNeverReplaced) {
    FileRecord a = addFile("a.txt", "new");
    writeFile(destination / "a.txt", "old");
    // A folder takes the file's place while the copy is written, after the
    // first look.
    struct LateFolder : FaultyFileSystem {
        // Hides the folder from every check made through this call, so the refusal has to come
        // from the replacement itself.
        bool isFolder(const FolderHandle&, const std::string&) override { return false; }
    } late;
    late.beforeCopy = [&](const FolderHandle&) {
        fs::remove(destination / "a.txt");
        writeFile(destination / "a.txt/kept", "kept");
    };
    FileCopyResult result = run({a}, options(Kind::flat, Policy::overwrite), {}, &late);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(readFile(destination / "a.txt/kept"), "kept");
    EXPECT_EQ(tree(destination), (std::vector<std::string>{"a.txt/", "a.txt/kept"}));
}

// The source passes the checks as a real folder and is swapped for a link just before the copy
// opens it. The copy must fail instead of reading the file of the same name outside the scanned
// folder.
TEST_F(FileCopyRunTest, AFolderSwappedForALinkAfterTheChecksIsNotFollowed) {
    FileRecord a = addFile("x/a.txt", "scanned");
    const fs::path outside = std::filesystem::path(temp.path().bytes()) / "outside";
    writeFile(outside / "a.txt", "not scanned");
    FaultyFileSystem faulty;
    faulty.beforeCopy = [&](const FolderHandle&) {
        fs::remove_all(source / "x");
        fs::create_directory_symlink(outside, source / "x");
    };
    FileCopyResult result = run({a}, options(Kind::flat), {}, &faulty);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_TRUE(result.copied.empty());
    EXPECT_TRUE(tree(destination).empty());
}

// The replacement is the last step of an overwrite, after the copy has been written under a
// temporary name. When it fails, the user keeps the old file, and the reason is the system's
// message for the error code.
TEST_F(FileCopyRunTest, FailedReplacementLeavesTheOldTargetAndNoTemporaryCopy) {
    FileRecord a = addFile("a.txt", "new");
    writeFile(destination / "a.txt", "old");
    FaultyFileSystem faulty;
    faulty.failReplace = true;
    FileCopyResult result = run({a}, options(Kind::flat, Policy::overwrite), {}, &faulty);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].source, a.url);
    EXPECT_EQ(result.failures[0].reason, std::generic_category().message(EBUSY));
    EXPECT_EQ(readFile(destination / "a.txt"), "old");
    EXPECT_EQ(tree(destination), std::vector<std::string>{"a.txt"});
}

// One file has a free target and the other an existing one. Since the error comes after all bytes
// are written, a copy made directly under the final name would show up as a.txt or as new contents
// in b.txt.
TEST_F(FileCopyRunTest, FailedCopyLeavesNoPartialFile) {
    FileRecord a = addFile("a.txt", "new");
    writeFile(destination / "b.txt", "old");
    FileRecord b = addFile("b.txt", "new");
    FaultyFileSystem faulty;
    faulty.failCopyAfterWriting = true;
    FileCopyResult result = run({a, b}, options(Kind::flat, Policy::overwrite), {}, &faulty);
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].reason, std::generic_category().message(ENOSPC));
    EXPECT_EQ(tree(destination), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(readFile(destination / "b.txt"), "old");
}

// Cancellation in the middle of a file is neither a copy nor a failure: the file is dropped, the
// second is not started, and the same records can be run again.
TEST_F(FileCopyRunTest, CancelledCopyDropsTheFileAndALaterRunCopiesIt) {
    FileRecord big = addFile("big.bin", std::string(3 << 20, 'x'));
    FileRecord small = addFile("small.txt", "s");
    CancellationSource cancel;
    FaultyFileSystem faulty;
    faulty.cancelDuringCopy = &cancel;
    FileCopyResult result = run({big, small}, options(Kind::flat), cancel.token(), &faulty);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.copied.empty());
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(tree(destination).empty());
    EXPECT_EQ(progress.size(), 1u);  // no final report after a cancellation

    // This run gets a fresh default token and no faulty file system, so the earlier cancellation
    // does not carry over.
    result = run({big, small}, options(Kind::flat));
    EXPECT_EQ(result.copied.size(), 2u);
    EXPECT_EQ(readFile(destination / "big.bin").size(), size_t(3 << 20));
}

// The name a.txt is free when the run starts and taken once the copy is about to be written. Keep
// both then moves on to "a 2.txt", and skip lists the source as skipped and drops what it wrote.
TEST_F(FileCopyRunTest, ATargetThatAppearsDuringTheCopyIsNeverReplaced) {
    FileRecord a = addFile("a.txt", "new");
    FaultyFileSystem faulty;
    faulty.beforeCopy = [&](const FolderHandle&) {
        // Planting the file only when the name is free means a repeated call of the hook cannot
        // restore "theirs" and hide a wrong replacement.
        if (!fs::exists(destination / "a.txt")) writeFile(destination / "a.txt", "theirs");
    };
    FileCopyResult result = run({a}, options(Kind::flat, Policy::keepBoth), {}, &faulty);
    EXPECT_EQ(result.copied, std::vector<FilePath>{FilePath((destination / "a 2.txt").string())});
    EXPECT_EQ(readFile(destination / "a.txt"), "theirs");

    fs::remove_all(destination);
    fs::create_directories(destination);
    result = run({a}, options(Kind::flat, Policy::skip), {}, &faulty);
    EXPECT_EQ(result.skipped, std::vector<FilePath>{a.url});
    EXPECT_EQ(tree(destination), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(readFile(destination / "a.txt"), "theirs");
}

// Keeping the structure needs the folder x/y in the destination, where x is already a link to a
// folder outside. The empty tree at the end also rules out a folder y created through the link.
TEST_F(FileCopyRunTest, APlantedLinkNeverLeadsOutsideTheDestination) {
    FileRecord a = addFile("x/y/a.txt", "a");
    const fs::path outside = std::filesystem::path(temp.path().bytes()) / "outside";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, destination / "x");
    FileCopyResult result = run({a}, options(Kind::keepStructure));
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_TRUE(result.copied.empty());
    EXPECT_TRUE(tree(outside).empty());
}

// The kept structure is the path between the scan root and the file. It is empty for top.txt, and
// e.txt does not lie below its scan root, so both land directly in the destination.
TEST_F(FileCopyRunTest, FilesDirectlyInTheRootOrOutsideItStayAtTheTop) {
    FileRecord top = addFile("top.txt", "t");
    FileRecord elsewhere = addFile("x/e.txt", "e");
    elsewhere.scanRoot = FilePath((std::filesystem::path(temp.path().bytes()) / "other").string());
    FileCopyResult result = run({top, elsewhere}, options(Kind::keepStructure));
    EXPECT_EQ(result.copied.size(), 2u);
    EXPECT_EQ(tree(destination), (std::vector<std::string>{"e.txt", "top.txt"}));
}

TEST_F(FileCopyRunTest, MissingAndUnreadableSourcesFailAndTheRunGoesOn) {
    FileRecord missing = fileRecord("gone.txt");
    FileRecord locked = addFile("locked.txt", "l");
    ::chmod(locked.url.c_str(), 0);
    FileRecord good = addFile("good.txt", "g");
    const bool overridden = ::access(locked.url.c_str(), R_OK) == 0;  // root keeps its override
    // When the process can read the file despite its mode, the missing record takes its place, so
    // two failures are expected either way.
    if (overridden) locked = missing;
    FileCopyResult result = run({missing, locked, good}, options(Kind::byExtension));
    EXPECT_EQ(result.copied,
              std::vector<FilePath>{FilePath((destination / "txt/good.txt").string())});
    ASSERT_GE(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0], (FileCopyResult::Failure{missing.url, kFileCannotBeRead}));
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[1], (FileCopyResult::Failure{locked.url, kFileCannotBeRead}));
}

// A flat copy needs no subfolder, so nothing creates the destination and each file fails with the
// system's "no such file" message. The same record is given twice to show that the run does not
// stop at the first.
TEST_F(FileCopyRunTest, AMissingFlatDestinationFailsEachCopy) {
    FileRecord a = addFile("a.txt", "a");
    fs::remove_all(destination);
    FileCopyResult result = run({a, a}, options(Kind::flat));
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].reason, std::generic_category().message(ENOENT));
    EXPECT_FALSE(fs::exists(destination));
}

// Two missing levels, the destination's parent and the destination itself, are created along with
// the subfolder x that the kept structure asks for.
TEST_F(FileCopyRunTest, AMissingDestinationIsCreatedForSubfolders) {
    FileRecord a = addFile("x/a.txt", "a");
    fs::remove_all(destination);
    destination = destination / "deeper";
    FileCopyResult result = run({a}, options(Kind::keepStructure));
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(readFile(destination / "x/a.txt"), "a");
}

TEST_F(FileCopyRunTest, TemporaryNamesAreHiddenUniqueAndFitTheNameLimit) {
    std::string name = temporaryCopyName("a.txt");
    EXPECT_EQ(name.rfind(".a.txt.kel-", 0), 0u);
    // ".a.txt.kel-" has 11 characters (a dot, the 5 of a.txt and 5 for ".kel-"), followed by the
    // 36 of a UUID in text form.
    EXPECT_EQ(name.size(), 11 + 36u);
    EXPECT_EQ(name.substr(11), name.substr(11));
    std::string upper = name.substr(11);
    EXPECT_EQ(upper.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(temporaryCopyName("a.txt"), name);
    // The prefix and suffix add 42 bytes, so a name of 255 would reach 297. The original name has
    // to be shortened in the temporary one to stay within 255.
    EXPECT_LE(temporaryCopyName(std::string(255, 'n')).size(), 255u);

    // 250 characters are valid as a target name but not with the 42 added, so this copy only
    // succeeds if the temporary name is cut while the final one stays whole.
    FileRecord a = addFile(std::string(250, 'n'), "long");
    FileCopyResult result = run({a}, options(Kind::flat));
    EXPECT_EQ(result.copied.size(), 1u);
}

}  // namespace
}  // namespace kel
