// The verifier: statuses of listed and new files, the search for new files,
// confinement, stopping, progress and the number of workers.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "analysis/tests/ManifestTestSupport.h"
#include "analysis/verify/Verifier.h"
#include "metadata/FileHasher.h"

namespace kel {
namespace {

using testing::pathIn;
using testing::TemporaryFolder;
using testing::writeBytes;
using Status = VerifyResult::Status;
using Entry = Manifest::Entry;
constexpr auto kSha256 = ChecksumAlgorithm::sha256;

// Hashes the bytes through a file, with the project's own hasher, so the tests check how digests
// are compared and not the algorithm itself. The file lies in a temporary folder of its own, where
// a search for new files in the tested folder can't find it.
std::string digestOf(const std::string& bytes, ChecksumAlgorithm algorithm = kSha256) {
    TemporaryFolder folder;
    writeBytes(folder.file("f"), bytes);
    return FileHasher::checksumOfFile(folder.file("f"), algorithm, 4096, {}, {});
}

class VerifierTest : public ::testing::Test {
  protected:
    FilePath root() const { return pathIn(folder); }
    void write(const std::string& name, const std::string& bytes) {
        writeBytes(folder.file(name), bytes);
    }
    // The second argument is the contents the file should have, not a digest. A test gets a
    // changed file by listing other contents than it writes.
    Entry entry(const std::string& path, const std::string& bytes) {
        return Entry(path, kSha256, digestOf(bytes));
    }
    Manifest manifestOf(std::vector<Entry> entries) {
        Manifest m(std::move(entries), Manifest::Format::coreutils, "m", root());
        return m;
    }
    // Runs without callbacks and with hidden files left out. Tests that need progress, stopping,
    // hidden files or allowed folders call Verifier::run themselves.
    VerifyResult verify(const Manifest& m, bool findNew = false, int64_t concurrency = 2) {
        return Verifier::run(m, root(), Verifier::Options(findNew, false, concurrency), {}, {});
    }
    // Finds an item by the exact bytes of its path, so names that differ in case or in Unicode
    // form stay apart. It gives nullopt if there is none; a test that uses the result with ->
    // relies on the item being there.
    static std::optional<VerifyResult::Item> itemAt(const VerifyResult& r,
                                                    const std::string& path) {
        for (size_t i = 0; i < r.items.size(); ++i)
            if (r.items.path(i) == path) return r.items[i];
        return std::nullopt;
    }
    TemporaryFolder folder;
};

TEST_F(VerifierTest, EmptyManifestWithoutSearchGivesOneProgressReport) {
    std::vector<Verifier::Progress> reports;
    // Progress may be reported from worker threads, so the reports are collected under a lock.
    std::mutex lock;
    VerifyResult r = Verifier::run(
        manifestOf({}), root(), Verifier::Options(false, false, 2),
        [&](const Verifier::Progress& p) {
            std::lock_guard guard(lock);
            reports.push_back(p);
        },
        [] { return true; });
    EXPECT_TRUE(r.items.empty());
    EXPECT_FALSE(r.wasStopped);
    EXPECT_TRUE(r.allOK());
    ASSERT_EQ(reports.size(), 1u);
    // The one report has every field at its default: nothing to do and nothing done.
    EXPECT_EQ(reports[0], Verifier::Progress{});
}

TEST_F(VerifierTest, EveryStatus) {
    write("same.txt", "same");
    write("edited.txt", "after");
    write("added.txt", "new");
    ::mkdir(folder.file("sub").c_str(), 0755);
    write("sub/deep.txt", "deep");
    // Listed are an unchanged file, one whose contents differ, one that isn't on disk and one in a
    // subfolder. added.txt is on disk but not listed, so only the search can bring it up.
    Manifest m = manifestOf({entry("same.txt", "same"), entry("edited.txt", "before"),
                             entry("gone.txt", "gone"), entry("sub/deep.txt", "deep")});
    VerifyResult r = verify(m, true);
    EXPECT_EQ(r.count(Status::ok), 2);
    EXPECT_EQ(r.count(Status::changed), 1);
    EXPECT_EQ(r.count(Status::missing), 1);
    EXPECT_EQ(r.count(Status::newFile), 1);
    EXPECT_FALSE(r.allOK());
    EXPECT_FALSE(r.wasStopped);

    const auto edited = itemAt(r, "edited.txt");
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->status, Status::changed);
    EXPECT_EQ(edited->expected, digestOf("before"));
    EXPECT_EQ(edited->actual, digestOf("after"));
    // The size is that of the file on disk, "after" with 5 bytes, not that of the listed contents
    // "before" with 6.
    EXPECT_EQ(edited->size, 5);
    const auto gone = itemAt(r, "gone.txt");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, Status::missing);
    EXPECT_FALSE(gone->actual);
    EXPECT_FALSE(gone->size);
    const auto added = itemAt(r, "added.txt");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->status, Status::newFile);
    // A new file has nothing to be compared with, but it is hashed all the same, so that a
    // refreshed manifest can list it.
    EXPECT_FALSE(added->expected);
    EXPECT_EQ(added->actual, digestOf("new"));
    EXPECT_EQ(added->algorithm, kSha256);
    // The missing file isn't read; the new one is. The bytes are those of same.txt, edited.txt,
    // added.txt and sub/deep.txt: 4 + 5 + 3 + 4 = 16.
    EXPECT_EQ(r.filesRead, 4);
    EXPECT_EQ(r.bytesRead, 4 + 5 + 3 + 4);

    // Sorted case-insensitively, with digit runs by value.
    std::vector<std::string> paths;
    for (const auto& item : r.items) paths.push_back(item.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"added.txt", "edited.txt", "gone.txt", "same.txt",
                                               "sub/deep.txt"}));
}

// The report of a run, byte for byte: every status, a quoted path, a digest
// of each algorithm length, the sizes, and the refreshed manifest.
TEST_F(VerifierTest, ReportOfAFixtureRunIsExact) {
    write("a.txt", "same");
    write("b.txt", "after");
    write("c,d.txt", "x");
    write("new.txt", "new");
    write("old.txt", "md5");
    // The entries are out of order and one starts with "./". The report has to sort them and name
    // that file a.txt.
    Manifest m = manifestOf(
        {entry("b.txt", "before"), entry("./a.txt", "same"), entry("gone.txt", "g"),
         entry("c,d.txt", "x"),
         Entry("old.txt", ChecksumAlgorithm::md5, digestOf("md5", ChecksumAlgorithm::md5))});
    const VerifyResult r = verify(m, true);
    const std::string same = digestOf("same"), x = digestOf("x");
    const std::string md5 = digestOf("md5", ChecksumAlgorithm::md5);
    // Rows follow the paths, not the order of the statuses asked for. A path with a comma is
    // quoted. A missing file has no actual digest and no size, a new one no expected digest, and
    // the empty last field leaves a comma at the end of each row.
    EXPECT_EQ(r.csv({VerifyResult::allStatuses.begin(), VerifyResult::allStatuses.end()}),
              "Status,Path,Algorithm,Expected,Actual,Size,Problem\n"
              "ok,a.txt,SHA-256," +
                  same + "," + same + ",4,\n" + "changed,b.txt,SHA-256," + digestOf("before") +
                  "," + digestOf("after") + ",5,\n" + "ok,\"c,d.txt\",SHA-256," + x + "," + x +
                  ",1,\n" + "missing,gone.txt,SHA-256," + digestOf("g") + ",,,\n" +
                  "new,new.txt,SHA-256,," + digestOf("new") + ",3,\n" + "ok,old.txt,MD5," + md5 +
                  "," + md5 + ",3,\n");
    const Manifest current = r.currentManifest();
    // Only SHA-256 lines are asked for, so old.txt with its MD5 digest is left out, and gone.txt
    // has no current digest at all. b.txt appears with the digest it has now.
    EXPECT_EQ(current.coreutilsText(kSha256), same + "  a.txt\n" + digestOf("after") + "  b.txt\n" +
                                                  x + "  c,d.txt\n" + digestOf("new") +
                                                  "  new.txt\n");
}

TEST_F(VerifierTest, ItemsSortLikeTheFileManager) {
    // By bytes File2 would come first and file10 before file2. Here case is ignored and 2 counts
    // as less than 10.
    for (const char* name : {"file10", "File2", "file1"}) write(name, name);
    VerifyResult r = verify(manifestOf({}), true);
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[0].path, "file1");
    EXPECT_EQ(r.items[1].path, "File2");
    EXPECT_EQ(r.items[2].path, "file10");
}

// Names with accents sort among plain ones by their letters, as they would
// in the file manager; the plain ones keep their own comparison.
TEST_F(VerifierTest, AccentedNamesSortAmongPlainOnes) {
    // In UTF-8 the accented letters start with byte C3, behind every ASCII letter, so a comparison
    // of bytes would put these names last. By letters b comes before c in the two names with É and
    // é, and zèbre before Zoo.
    for (const char* name : {"Zoo", "z\u00E8bre", "\u00E9crit", "eau", "\u00C9b\u00E8ne", "file2"})
        write(name, name);
    VerifyResult r = verify(manifestOf({}), true);
    std::vector<std::string> paths;
    for (const auto& item : r.items) paths.push_back(item.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"eau", "\u00C9b\u00E8ne", "\u00E9crit", "file2",
                                               "z\u00E8bre", "Zoo"}));
}

// Workers finish their files in any order; the items are the same as one
// worker's, names the file manager sorts alike keeping the manifest's order.
TEST_F(VerifierTest, PresentFilesGiveTheSameItemsWhateverTheWorkers) {
    std::vector<Entry> entries;
    // Listed from 199 down to 0, so the expected order can't come from the manifest's by accident.
    for (int i = 199; i >= 0; --i) {
        const std::string name = "photo " + std::to_string(i) + ".jpg";
        write(name, name);
        entries.push_back(entry(name, name));
    }
    write("Twin.txt", "upper");
    write("twin.txt", "lower");
    // The two names sort alike, so only the manifest's order, twin before Twin, can decide between
    // them.
    entries.push_back(entry("twin.txt", "lower"));
    entries.push_back(entry("Twin.txt", "upper"));
    const Manifest m = manifestOf(entries);
    // The run with one worker is the yardstick for the others.
    const VerifyResult one = verify(m, false, 1);
    for (int64_t workers : {3, 8}) {
        const VerifyResult many = verify(m, false, workers);
        // 200 photos and the two twins.
        EXPECT_EQ(many.count(Status::ok), 202);
        EXPECT_FALSE(many.wasStopped);
        EXPECT_EQ(many.filesRead, 202);
        ASSERT_EQ(many.items.size(), one.items.size());
        // Compared position by position, so that two equal names changing places would show as
        // well.
        for (size_t i = 0; i < one.items.size(); ++i) EXPECT_EQ(many.items[i], one.items[i]) << i;
    }
    EXPECT_EQ(one.items[0].path, "photo 0.jpg");
    const auto twin = itemAt(one, "twin.txt");
    ASSERT_TRUE(twin);
    // Together with the size 5 this shows that twin.txt got its own digest and not that of
    // Twin.txt, which is just as long.
    EXPECT_EQ(twin->actual, digestOf("lower"));
    EXPECT_EQ(twin->size, 5);
}

// Names the file manager sorts as one (they differ only in case) keep one
// order whatever the manifest's: the entries found gone or refused first,
// then the files read, then the new files; a name listed twice is one item.
TEST_F(VerifierTest, NamesThatSortAsOneKeepTheirOrder) {
    write("Twin.txt", "upper");
    write("TWIN.txt", "new");
    // This link leads out of the folder, so its entry is refused without reading.
    ASSERT_EQ(::symlink("/etc/hostname", folder.file("TwIn.txt").c_str()), 0);
    // twin.txt has no file and is missing. Twin.txt is listed twice and the first entry counts;
    // with the second one, "again", it would be changed. TWIN.txt is on disk but not listed.
    const Manifest m = manifestOf({entry("Twin.txt", "upper"), entry("twin.txt", "gone"),
                                   entry("TwIn.txt", "out"), entry("Twin.txt", "again")});
    for (int64_t workers : {1, 3}) {
        const VerifyResult r = verify(m, true, workers);
        std::vector<std::pair<std::string, Status>> got;
        for (size_t i = 0; i < r.items.size(); ++i)
            got.emplace_back(std::string(r.items.path(i)), r.items.status(i));
        // The two settled without reading come first, in the manifest's order, then the file read,
        // then the new one.
        const std::vector<std::pair<std::string, Status>> wanted = {
            {"twin.txt", Status::missing},
            {"TwIn.txt", Status::unreadable},
            {"Twin.txt", Status::ok},
            {"TWIN.txt", Status::newFile},
        };
        EXPECT_EQ(got, wanted) << workers;
    }
}

TEST_F(VerifierTest, UpperCaseSavedHashIsOk) {
    write("a", "x");
    std::string upper = digestOf("x");
    // toupper is undefined for negative values, so each char is made unsigned first.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Hex digits mean the same in either case, so a saved digest in capitals must match.
    VerifyResult r = verify(manifestOf({Entry("a", kSha256, upper)}));
    EXPECT_TRUE(r.allOK());
}

TEST_F(VerifierTest, SamePathSpelledWithDotSlashIsOneItem) {
    write("a", "x");
    // Both entries name the file a. Were the second to win, its contents "other" would make the
    // file changed; were "./a" not reduced to a, the search would report a as new.
    VerifyResult r = verify(manifestOf({entry("./a", "x"), entry("a", "other")}), true);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.count(Status::ok), 1) << "the first entry wins";
}

// Linux keeps names that differ only in Unicode normalisation apart: each
// entry is matched to its own name first, and to a name of the other form
// only when its own is not there and no entry takes that name exactly.
TEST_F(VerifierTest, NamesDifferingOnlyInNormalisationAreMatchedExactlyFirst) {
    // The same visible name in two forms: é as the single character U+00E9, and as an e followed
    // by the combining accent U+0301.
    const std::string nfc = "caf\xC3\xA9";
    const std::string nfd = "cafe\xCC\x81";
    struct Case {
        std::vector<std::string> onDisk;   // each holding its own name as contents
        std::vector<std::string> entries;  // each expecting its own name as contents
        bool search;
        std::map<std::string, Status> expected;
    };
    const Case cases[] = {
        // Both on disk and listed: both checked, nothing new.
        {{nfc, nfd}, {nfc, nfd}, true, {{nfc, Status::ok}, {nfd, Status::ok}}},
        {{nfc, nfd}, {nfd, nfc}, false, {{nfc, Status::ok}, {nfd, Status::ok}}},
        // One listed: the other is new.
        {{nfc, nfd}, {nfc}, true, {{nfc, Status::ok}, {nfd, Status::newFile}}},
        // Both listed, one on disk: the other is missing, never dropped.
        {{nfc}, {nfc, nfd}, true, {{nfc, Status::ok}, {nfd, Status::missing}}},
    };
    auto clear = [&] {
        // The cases share one folder, so what an earlier one wrote has to go first.
        for (const std::string& name : {nfc, nfd}) ::unlink(folder.file(name).c_str());
    };
    for (const Case& c : cases) {
        clear();
        for (const std::string& name : c.onDisk) write(name, name);
        std::vector<Entry> entries;
        for (const std::string& name : c.entries) entries.push_back(entry(name, name));
        VerifyResult r = verify(manifestOf(entries), c.search);
        std::map<std::string, Status> got;
        // Keyed by the exact bytes, so the two forms stay two entries of the map.
        for (const auto& item : r.items) got[item.path] = item.status;
        EXPECT_EQ(got, c.expected) << c.entries.size() << c.search;
    }
    // Written where names are decomposed: the listed name is not on disk,
    // the composed one is, and it is read for the entry.
    for (bool search : {false, true}) {
        clear();
        write(nfc, "same");
        // The entry falls back to the file of the other form. That file then counts as taken: one
        // item results even with the search on, under the name the manifest uses.
        VerifyResult r = verify(manifestOf({entry(nfd, "same")}), search);
        ASSERT_EQ(r.items.size(), 1u) << search;
        EXPECT_EQ(r.items[0].path, nfd);
        EXPECT_EQ(r.items[0].status, Status::ok) << search;
    }
}

TEST_F(VerifierTest, LinksFifosAndFoldersAreUnreadable) {
    ASSERT_EQ(::symlink("nowhere", folder.file("dangling").c_str()), 0);
    write("target", "t");
    // The target lies in the same folder and holds the listed contents, so the link can be read
    // through.
    ASSERT_EQ(::symlink("target", folder.file("link").c_str()), 0);
    // Opening a FIFO for reading normally waits for a writer, so a check that opened it that way
    // would hang here.
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    ::mkdir(folder.file("dir").c_str(), 0755);
    VerifyResult r = verify(manifestOf({entry("dangling", "t"), entry("link", "t"),
                                        entry("pipe", "t"), entry("dir", "t")}),
                            true);
    const auto dangling = itemAt(r, "dangling");
    ASSERT_TRUE(dangling);
    EXPECT_EQ(dangling->status, Status::unreadable);
    // The link itself exists, so the entry isn't missing; the reason given is that of the failed
    // look at its target.
    EXPECT_EQ(dangling->problem, std::string(std::strerror(ENOENT)));
    EXPECT_EQ(itemAt(r, "link")->status, Status::ok) << "read through the link";
    EXPECT_EQ(itemAt(r, "pipe")->status, Status::unreadable);
    EXPECT_TRUE(itemAt(r, "pipe")->problem);
    EXPECT_EQ(itemAt(r, "dir")->status, Status::unreadable);
    // Links and FIFOs are never new files; the target is.
    EXPECT_EQ(r.count(Status::newFile), 1);
    // target was read by way of the link, but no entry lists it under its own name, so it is still
    // new.
    EXPECT_EQ(itemAt(r, "target")->status, Status::newFile);
}

// Drops the capabilities that let root read any file, for this process.
bool dropPermissionOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface spreads the capability bits over two words of 32.
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // cap / 32 picks the word and cap % 32 the bit in it. The bit goes from the permitted set
        // too: the kernel refuses an effective capability that isn't permitted, and one still
        // permitted could be raised again.
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST_F(VerifierTest, UnreadableFileHasTheSystemsMessage) {
    write("secret", "s");
    ::chmod(folder.file("secret").c_str(), 0);
    const Manifest m = manifestOf({entry("secret", "s")});
    // Checked in a child process, which can give up root's override of
    // file permissions without affecting the other tests.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports by its exit status: 0 as expected, 1 for a wrong result, 2 if permissions
    // don't hold here. A failed gtest check in it wouldn't reach the parent. _exit keeps it from
    // returning into gtest and tearing down the shared folder.
    if (child == 0) {
        // Makes sure that the file really can't be read before judging the verifier.
        if (!dropPermissionOverride() || ::access(folder.file("secret").c_str(), R_OK) == 0)
            ::_exit(2);
        VerifyResult r = verify(m);
        // The size 1 is known although the contents can't be read: looking up a file's attributes
        // takes no read permission on it.
        bool expected = r.items.size() == 1 && r.items[0].status == Status::unreadable &&
                        r.items[0].problem == std::string(std::strerror(EACCES)) &&
                        r.items[0].size == 1;
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that crashed has no exit status, so this is checked before the status is used.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "permissions can't be enforced here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not unreadable with the message for EACCES";
}

TEST_F(VerifierTest, FileInAFolderThatCantBeSearchedIsUnreadableNotMissing) {
    ASSERT_EQ(::mkdir(folder.file("locked").c_str(), 0700), 0);
    // Written while the folder can still be entered; afterwards its mode would refuse this too.
    write("locked/f", "f");
    ::chmod(folder.file("locked").c_str(), 0600);  // readable, not searchable
    const Manifest m = manifestOf({entry("locked/f", "f"), entry("gone", "g")});
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct stat st;
        // If the file can still be looked up, the folder's mode isn't enforced and the test has
        // nothing to show.
        if (!dropPermissionOverride() || ::lstat(folder.file("locked/f").c_str(), &st) == 0)
            ::_exit(2);
        VerifyResult r = verify(m);
        const auto hidden = itemAt(r, "locked/f");
        const auto gone = itemAt(r, "gone");
        // Only a file known to be absent is missing. locked/f can't be looked up, so it is
        // unreadable and still counts as present in the fraction: 1 of 2 entries gives 0.5.
        bool expected = hidden && hidden->status == Status::unreadable &&
                        hidden->problem == std::string(std::strerror(EACCES)) && gone &&
                        gone->status == Status::missing &&
                        Verifier::presentFraction(m, root(), 10) == 0.5;
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.file("locked").c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "permissions can't be enforced here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a file behind an unsearchable folder is not unreadable";
}

// Deeper down, the folder that can't be searched is one the check must go
// through to reach the file's folder: still the system's reason, never
// "outside the verified folder".
TEST_F(VerifierTest, FileBelowAFolderThatCantBeSearchedGivesTheSystemsReason) {
    ASSERT_EQ(::mkdir(folder.file("locked").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.file("locked/sub").c_str(), 0700), 0);
    write("locked/sub/f", "f");
    ::chmod(folder.file("locked").c_str(), 0600);  // readable, not searchable
    const Manifest m = manifestOf({entry("locked/sub/f", "f")});
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct stat st;
        // Looks up the subfolder and not the file, since reaching that subfolder is the step that
        // has to fail.
        if (!dropPermissionOverride() || ::lstat(folder.file("locked/sub").c_str(), &st) == 0)
            ::_exit(2);
        VerifyResult r = verify(m);
        const auto hidden = itemAt(r, "locked/sub/f");
        const bool expected = hidden && hidden->status == Status::unreadable &&
                              hidden->problem == std::string(std::strerror(EACCES));
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.file("locked").c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "permissions can't be enforced here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not unreadable with the message for EACCES";
}

TEST_F(VerifierTest, PathsOutsideTheFolderAreNeverRead) {
    TemporaryFolder other;
    writeBytes(other.file("outside"), "o");
    write("inside", "i");
    const std::string inside = folder.file("inside").bytes();
    // Two absolute paths outside, one absolute path inside, one that climbs out, and one that
    // leaves by ".." and comes back to the same inside file. The last is refused as well, although
    // it ends at a file that may be read.
    Manifest m = manifestOf(
        {entry(other.file("outside").bytes(), "o"), entry(inside, "i"), entry("/etc/passwd", "p"),
         entry("../x", "x"),
         entry(root().bytes() + "/../" + std::string(root().lastComponent()) + "/inside", "i")});
    VerifyResult r = verify(m);
    ASSERT_EQ(r.items.size(), 5u);
    for (const auto& item : r.items) {
        SCOPED_TRACE(item.path);
        if (item.path == inside) {
            EXPECT_EQ(item.status, Status::ok);
        } else {
            EXPECT_EQ(item.status, Status::unreadable);
            EXPECT_EQ(item.problem, std::string(Verifier::kOutsideProblem));
            EXPECT_FALSE(item.actual);
        }
    }
    // Only the plain absolute path inside was opened; the refused ones were not even hashed.
    EXPECT_EQ(r.filesRead, 1);
    // Allowed folders widen the confinement (a list of several folders).
    VerifyResult wide = Verifier::run(
        m, root(), Verifier::Options(false, false, 1, {root(), pathIn(other)}), {}, {});
    EXPECT_EQ(itemAt(wide, other.file("outside").bytes())->status, Status::ok);
    // Widening admits the folders named and nothing beyond them.
    EXPECT_EQ(itemAt(wide, "/etc/passwd")->status, Status::unreadable);
}

TEST_F(VerifierTest, ALinkedFolderInsideNeverLeadsOut) {
    TemporaryFolder other;
    writeBytes(other.file("secret"), "s");
    // The path sub/secret looks like one inside the folder, but its first step leads to another
    // one. Comparing the text of paths alone wouldn't notice.
    ASSERT_EQ(::symlink(pathIn(other).c_str(), folder.file("sub").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.file("real").c_str(), 0755), 0);
    write("real/inside", "i");
    const std::string absolute = root().bytes() + "/sub/secret";
    Manifest m = manifestOf({entry("sub/secret", "s"), entry(absolute, "s"),
                             entry("real/inside", "i"), entry("real/gone", "g")});
    VerifyResult r = verify(m);
    // Relative or absolute, the spelling makes no difference to the refusal.
    for (const std::string& path : {std::string("sub/secret"), absolute}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(itemAt(r, path));
        EXPECT_EQ(itemAt(r, path)->status, Status::unreadable);
        EXPECT_EQ(itemAt(r, path)->problem, std::string(Verifier::kOutsideProblem));
    }
    EXPECT_EQ(itemAt(r, "real/inside")->status, Status::ok);
    // An absent file below a real folder is still missing; the confinement must not turn it into a
    // refused one.
    EXPECT_EQ(itemAt(r, "real/gone")->status, Status::missing);
    EXPECT_EQ(r.filesRead, 1);
}

// A listed link that leads out of the folder is stated as such, never read
// through: the Bin and the copy confine themselves likewise.
TEST_F(VerifierTest, AListedLinkOutOfTheFolderIsNeverFollowed) {
    TemporaryFolder other;
    writeBytes(other.file("secret"), "s");
    write("inside", "i");
    ASSERT_EQ(::symlink(other.file("secret").c_str(), folder.file("absolute").c_str()), 0);
    // The same target by a relative way, so a check for absolute link targets alone wouldn't do.
    const std::string up = "../" + std::string(pathIn(other).lastComponent()) + "/secret";
    ASSERT_EQ(::symlink(up.c_str(), folder.file("relative").c_str()), 0);
    // The first step of this link stays inside and only the second leads out, so the whole chain
    // has to be judged.
    ASSERT_EQ(::symlink("absolute", folder.file("chain").c_str()), 0);
    ASSERT_EQ(::symlink("inside", folder.file("near").c_str()), 0);
    VerifyResult r = verify(manifestOf(
        {entry("absolute", "s"), entry("relative", "s"), entry("chain", "s"), entry("near", "i")}));
    for (const char* path : {"absolute", "relative", "chain"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(itemAt(r, path));
        EXPECT_EQ(itemAt(r, path)->status, Status::unreadable);
        // A problem of its own, apart from the one for paths that lead outside or through a linked
        // folder.
        EXPECT_EQ(itemAt(r, path)->problem, std::string(Verifier::kLinkOutsideProblem));
        EXPECT_FALSE(itemAt(r, path)->actual);
    }
    EXPECT_EQ(itemAt(r, "near")->status, Status::ok) << "a link inside is read through";
    EXPECT_EQ(r.filesRead, 1);
}

TEST_F(VerifierTest, PathWithANulByteIsNeverRead) {
    // This is the file that would be opened if the listed path were cut at its NUL byte. Its
    // contents match the entry, so the mistake would show as ok.
    write("in", "i");
    // The length is given because a string made from the literal alone would end at the NUL.
    VerifyResult r = verify(manifestOf({entry(std::string("in\0side", 7), "i")}));
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].status, Status::unreadable);
    EXPECT_EQ(r.items[0].problem, std::string(Verifier::kOutsideProblem));
}

TEST_F(VerifierTest, BagSearchesOnlyItsContentFolder) {
    ::mkdir(folder.file("data").c_str(), 0755);
    write("bagit.txt", "BagIt-Version: 0.97\n");
    write("manifest-sha256.txt", "");
    write("data/a", "a");
    write("data/b", "b");
    write("data/.DS_Store", "x");
    write("data/.hidden", "h");
    Manifest m = manifestOf({entry("data/a", "a")});
    // The search starts in data, so bagit.txt and the bag's manifest, which lie beside it, aren't
    // reported as new.
    m.contentFolder = "data";
    VerifyResult r = verify(m, true);
    // data/a is listed and data/b is new; the two names starting with a dot are left out.
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(itemAt(r, "data/b")->status, Status::newFile);
    // Hidden files are found when asked.
    VerifyResult hidden = Verifier::run(m, root(), Verifier::Options(true, true, 2), {}, {});
    EXPECT_TRUE(itemAt(hidden, "data/.hidden"));
    // .DS_Store stays out even when hidden files are asked for.
    EXPECT_FALSE(itemAt(hidden, "data/.DS_Store"));
}

TEST_F(VerifierTest, OwnFilesAndReasonsKeepFilesFromBeingNew) {
    write("sums.sha256", "");
    write("a", "a");
    Manifest m = manifestOf({});
    // The manifest's own file lies in the folder it describes and can't list itself, so it must
    // not be reported as new.
    m.ownFiles = {"sums.sha256"};
    VerifyResult r = verify(m, true);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].path, "a");
    // A reason against new files wins over the option to look for them, so the unlisted file a
    // disappears from the result.
    m.discovery.noNewFilesBecause = "The list was made from several folders.";
    EXPECT_TRUE(verify(m, true).items.empty());
}

// A manifest the caller keeps is read, never taken: the check gives what
// a check of its own copy gives, every kind of entry included, and the
// manifest is left whole.
TEST_F(VerifierTest, SharedManifestGivesTheSameResultAndStaysWhole) {
    const std::string nfc = "caf\xC3\xA9";
    const std::string nfd = "cafe\xCC\x81";
    write("same.txt", "same");
    write("edited.txt", "after");
    write("added.txt", "new");
    write("sums.sha256", "");
    write(nfc, "composed");
    // One entry of each kind: intact, the same file listed twice, changed, missing, outside the
    // folder, and a decomposed name whose file has the composed one.
    Manifest m = manifestOf({entry("same.txt", "same"), entry("./same.txt", "same"),
                             entry("edited.txt", "before"), entry("gone.txt", "gone"),
                             entry("../outside.txt", "x"), entry(nfd, "composed")});
    m.skippedLines = 2;
    m.skipped = {{3, "junk"}, {7, "more"}};
    const Manifest before = m;
    for (const bool search : {false, true}) {
        const Verifier::Options options(search, false, 2);
        const VerifyResult own = Verifier::run(m, root(), options, {}, {});
        // nullopt leaves the manifest's own files in force; a set given here takes their place, as
        // the last run below shows.
        const VerifyResult shared = Verifier::runShared(m, std::nullopt, root(), options, {}, {});
        EXPECT_EQ(m, before);
        EXPECT_EQ(std::vector<VerifyResult::Item>(shared.items.begin(), shared.items.end()),
                  std::vector<VerifyResult::Item>(own.items.begin(), own.items.end()))
            << search;
        EXPECT_EQ(shared.counts, own.counts) << search;
        EXPECT_EQ(shared.manifest, own.manifest) << search;
        // The result carries the manifest without its entries but keeps the skipped lines.
        EXPECT_TRUE(shared.manifest.entries.empty());
        EXPECT_EQ(shared.manifest.skipped, before.skipped);
    }
    // Own files given beside the shared manifest stand in for its own.
    const VerifyResult withOwn = Verifier::runShared(
        m, std::set<std::string>{"sums.sha256"}, root(), Verifier::Options(true, false, 2), {}, {});
    EXPECT_FALSE(itemAt(withOwn, "sums.sha256"));
    EXPECT_TRUE(itemAt(withOwn, "added.txt"));
    EXPECT_EQ(m, before);
}

TEST(ManifestWithoutEntries, KeepsEverythingButTheEntries) {
    Manifest m({Entry("a", kSha256, std::string(64, 'a'))}, Manifest::Format::bagit, "bag",
               FilePath("/bag"));
    // The fields below are given values other than empty, so one forgotten in the copy would show
    // in the comparison.
    m.contentFolder = "data";
    m.ownFiles = {"bagit.txt"};
    m.skippedLines = 1;
    m.skipped = {{2, "junk"}};
    m.discovery.hiddenFiles = true;
    m.discovery.noNewFilesBecause = "why";
    Manifest rest = m.withoutEntries();
    EXPECT_TRUE(rest.entries.empty());
    // With the entries put back the two must be equal in everything; a mere check for empty
    // entries wouldn't show that the rest was kept.
    rest.entries = m.entries;
    EXPECT_EQ(rest, m);
}

TEST_F(VerifierTest, DiscoveryFollowsTheManifest) {
    ::mkdir(folder.file("sub").c_str(), 0755);
    write("sub/deep", "d");
    write("top", "t");
    Manifest m = manifestOf({});
    // Keeps the search at the top level, so sub/deep isn't found.
    m.discovery.subfolders = false;
    VerifyResult r = verify(m, true);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].path, "top");
    // New files take the most used algorithm of the manifest.
    write("listed", "l");
    // A new file has no entry to name its algorithm. The only listed one uses MD5, so top is
    // hashed with MD5 and can be listed beside it.
    Manifest md5s = manifestOf(
        {Entry("listed", ChecksumAlgorithm::md5, digestOf("l", ChecksumAlgorithm::md5))});
    VerifyResult withMd5 = verify(md5s, true);
    EXPECT_EQ(itemAt(withMd5, "top")->algorithm, ChecksumAlgorithm::md5);
}

TEST_F(VerifierTest, RootReachedThroughALink) {
    write("a", "a");
    TemporaryFolder links;
    const FilePath link = links.file("link");
    ASSERT_EQ(::symlink(root().c_str(), link.c_str()), 0);
    // The root itself may be a link, unlike a linked folder below it: it is the place the caller
    // chose. Paths are still given relative to it.
    Manifest m(std::vector<Entry>{}, Manifest::Format::coreutils, "m", link);
    VerifyResult r = Verifier::run(m, link, Verifier::Options(true, false, 1), {}, {});
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].path, "a");
    EXPECT_FALSE(r.wasStopped);
}

TEST_F(VerifierTest, StoppingDuringTheSearch) {
    for (int i = 0; i < 600; ++i) write("f" + std::to_string(i), "");
    // The last callback is asked whether to go on; false stops the run while it is still listing
    // files.
    VerifyResult r = Verifier::run(manifestOf({}), root(), Verifier::Options(true, false, 2), {},
                                   [] { return false; });
    EXPECT_TRUE(r.wasStopped);
    // Nothing was found wrong, but a stopped run hasn't seen everything and must not pass as
    // intact.
    EXPECT_FALSE(r.allOK());
    // A folder that can't be listed stops the run too.
    VerifyResult missing = Verifier::run(manifestOf({}), folder.file("none"),
                                         Verifier::Options(true, false, 2), {}, {});
    EXPECT_TRUE(missing.wasStopped);
}

TEST_F(VerifierTest, StoppingDuringTheChecks) {
    write("a", std::string(300000, 'a'));
    write("b", "b");
    // Counts the questions whether to go on: the first is answered yes, each later one no. It is
    // atomic because a worker thread asks.
    std::atomic<int> asked{0};
    // A single worker takes the files one at a time, so the stop can't be overtaken by another
    // worker finishing b.
    VerifyResult r = Verifier::run(
        manifestOf({entry("a", std::string(300000, 'a')), entry("b", "b"), entry("gone", "g")}),
        root(), Verifier::Options(false, false, 1), {}, [&] { return asked++ < 1; });
    EXPECT_TRUE(r.wasStopped);
    EXPECT_EQ(r.count(Status::missing), 1) << "missing items are kept";
    // Both files match their entries, but neither was read to its end, and a partly read file must
    // not count as ok.
    EXPECT_EQ(r.count(Status::ok), 0);
}

TEST_F(VerifierTest, WorkersNeverOutnumberJobs) {
    // The number is the smaller of jobs and wanted workers, but at least 1, so no jobs or a wanted
    // number of 0 still gives one.
    EXPECT_EQ(Verifier::workerCount(3, 8), 3);
    EXPECT_EQ(Verifier::workerCount(0, 8), 1);
    EXPECT_EQ(Verifier::workerCount(100, 2), 2);
    EXPECT_EQ(Verifier::workerCount(5, 0), 1);
    EXPECT_EQ(Verifier::Options(false, false, -3).concurrency, 1);

    for (const char* name : {"a", "b", "c"}) write(name, name);
    std::mutex lock;
    std::set<std::thread::id> threads;
    const auto caller = std::this_thread::get_id();
    VerifyResult r = Verifier::run(manifestOf({entry("a", "a"), entry("b", "b"), entry("c", "c")}),
                                   root(), Verifier::Options(false, false, 8), {}, [&] {
                                       // The callback runs on the worker threads, so the ids are
                                       // collected under a lock.
                                       std::lock_guard guard(lock);
                                       threads.insert(std::this_thread::get_id());
                                       return true;
                                   });
    EXPECT_EQ(r.count(Status::ok), 3);
    // Eight workers are allowed but there are three files. Fewer threads may show up, since a
    // quick one can take several files.
    EXPECT_LE(threads.size(), 3u);
    // The calling thread only waits; the checks are not run on it.
    EXPECT_FALSE(threads.contains(caller));
}

TEST_F(VerifierTest, LastFileIsAlwaysReported) {
    for (int i = 0; i < 20; ++i) write("f" + std::to_string(i), std::to_string(i));
    std::vector<Entry> entries;
    for (int i = 0; i < 20; ++i)
        entries.push_back(entry("f" + std::to_string(i), std::to_string(i)));
    std::mutex lock;
    std::vector<Verifier::Progress> reports;
    // The search is on although every file is listed: it adds the listing report at the start but
    // no new files.
    Verifier::run(manifestOf(entries), root(), Verifier::Options(true, false, 4),
                  [&](const Verifier::Progress& p) {
                      std::lock_guard guard(lock);
                      reports.push_back(p);
                  },
                  {});
    ASSERT_GE(reports.size(), 3u);
    EXPECT_TRUE(reports[0].isListing);
    // After the listing the total is known and nothing is done yet, so a display can start from 0
    // of 20.
    EXPECT_EQ(reports[1].filesTotal, 20);
    EXPECT_EQ(reports[1].filesDone, 0);
    bool sawLast = false;
    // Looked for in all reports and not just at the end, since workers may deliver theirs in
    // another order.
    for (const auto& p : reports) sawLast = sawLast || (p.filesDone == 20 && p.filesTotal == 20);
    EXPECT_TRUE(sawLast);
    EXPECT_LT(reports.size(), 10u) << "reports are throttled";
}

TEST_F(VerifierTest, PresentFractionSamplesEveryNthEntry) {
    // Without entries there is nothing to divide by; the answer is that nothing is absent.
    EXPECT_EQ(Verifier::presentFraction(manifestOf({}), root(), 400), 1.0);
    std::vector<Entry> entries;
    for (int i = 0; i < 1000; ++i) {
        // The made-up digest does no harm, as only the presence of the files is tested.
        entries.emplace_back("f" + std::to_string(i), kSha256, std::string(64, '0'));
        if (i % 2 == 0) write("f" + std::to_string(i), "");
    }
    // Step 2 tests only the even entries, which all exist.
    EXPECT_EQ(Verifier::presentFraction(manifestOf(entries), root(), 400), 1.0);
    entries.erase(entries.begin() + 399, entries.end());
    // 399 entries are fewer than the sample allows, so each is tested. Of 0 to 398 the even ones
    // exist, which makes 200.
    EXPECT_NEAR(Verifier::presentFraction(manifestOf(entries), root(), 400), 200.0 / 399, 1e-9);
}

TEST_F(VerifierTest, RefreshedManifestVerifiesAsIntact) {
    write("a", "now");
    write("b", "b");
    // a has changed, gone is missing and b isn't listed. The refreshed manifest has to take a's
    // present digest, drop gone and add b, which leaves two entries.
    Manifest m = manifestOf({entry("a", "before"), entry("gone", "g")});
    VerifyResult first = verify(m, true);
    Manifest current = first.currentManifest();
    EXPECT_EQ(current.format, Manifest::Format::coreutils);
    // The new manifest is named after the folder, not after the old one, which was called m.
    EXPECT_EQ(current.name, std::string(root().lastComponent()));
    ASSERT_EQ(current.entries.size(), 2u);
    EXPECT_EQ(current.entries[0].hash, digestOf("now"));
    // The second run searches for new files as well, so a file left out of the refreshed manifest
    // would show here.
    VerifyResult again = verify(current, true);
    EXPECT_TRUE(again.allOK());
    EXPECT_EQ(again.count(Status::ok), 2);
}

TEST(VerifierPaths, RootPrefixAndComparisonForm) {
    // Exactly one slash ends the prefix, however many were given. Without it /a/bc would pass as
    // lying in /a/b.
    EXPECT_EQ(Verifier::rootPrefix(FilePath("/a/b//")), "/a/b/");
    EXPECT_EQ(Verifier::rootPrefix(FilePath("/")), "/");
    EXPECT_EQ(Verifier::rootPrefix(FilePath("///")), "/");
    // The comparison form drops each leading "./" and composes the accent, so both spellings of a
    // name meet. The exact form only drops the "./" and keeps the bytes, which is what tells the
    // two names apart.
    EXPECT_EQ(Verifier::comparisonForm("././e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(Verifier::exactForm("././e\xCC\x81"), "e\xCC\x81");
    // Bytes that aren't valid UTF-8 pass unchanged, so such a name can still be matched to its
    // file.
    EXPECT_EQ(Verifier::comparisonForm("caf\xE9"), "caf\xE9");
}

}  // namespace
}  // namespace kel
