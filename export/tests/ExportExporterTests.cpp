/*
 * Runs an Exporter against a real temporary folder and checks what each export leaves on disk. A
 * successful export must put the same bytes in the target as the in-memory export gives. A failed
 * or cancelled one must leave the old target as it was, with no temporary file beside it. The
 * record sources defined here shape the input: one looks at the folder when its batches are
 * requested, another promises more records than it delivers. Later tests cover targets that are
 * not plain files, the mode and owner of replaced files, and the removal of abandoned temporaries.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "export/Exporter.h"
#include "export/tests/ExportTestRecords.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::FailingSource;
using testing::numberedRecords;
using testing::testOptions;

// A file that can't be opened gives an empty string, because the stream iterator then stops at
// once. Comparing against non-empty text therefore also catches a missing file.
std::string readFile(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opening this way truncates an existing file. The stream is flushed and closed when the function
// returns, so the bytes are in place before an export starts.
void writeFile(const FilePath& path, const std::string& bytes) {
    std::ofstream out(path.bytes(), std::ios::binary);
    out << bytes;
}

// Hidden names are included and only the two dot entries are dropped, so a leftover temporary file
// shows up in the result.
std::vector<std::string> folderNames(const FilePath& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order, so the names are sorted to compare directly with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// The test framework builds a new fixture for every test, so no test sees another's files. Members
// are initialised in the order declared, and target is built from folder, so folder has to stay
// above it.
class ExportExporterTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder;
    // This is only a path. Nothing exists there until a test or an export creates it.
    FilePath target = folder.file("list.csv");
    Exporter exporter{testOptions({ColumnID::name, ColumnID::size})};
    // In batches of 1000 this makes 1000, 1000 and 500 records, so an export has a third batch
    // that can fail.
    std::vector<FileRecord> records = numberedRecords(2500);

    // The test must have written "previous" to the target first. The content check shows the old
    // file was not touched, and the folder listing shows that no temporary file stayed behind.
    void expectOldTargetAlone() {
        EXPECT_EQ(readFile(target), "previous");
        EXPECT_EQ(folderNames(FilePath(folder.path().bytes())),
                  std::vector<std::string>{"list.csv"});
    }
};

TEST_F(ExportExporterTest, TemporaryNameBesideTheTarget) {
    FilePath temporary = Exporter::temporaryPath(FilePath("/tmp/out/list.csv"));
    const std::string& bytes = temporary.bytes();
    // The digits only stand for eight varying characters. The folder takes 9 characters and
    // ".list.csv." another 10, so the varying part covers positions 19 to 26 and ".partial" starts
    // at 27.
    ASSERT_EQ(bytes.size(), std::string("/tmp/out/.list.csv.12345678.partial").size());
    EXPECT_EQ(bytes.substr(0, 19), "/tmp/out/.list.csv.");
    EXPECT_EQ(bytes.substr(27), ".partial");
    // Two calls for one target must differ, or two exports to the same file could share a
    // temporary.
    EXPECT_NE(Exporter::temporaryPath(target), Exporter::temporaryPath(target));
}

// Lists the target's folder while the export streams its records.
class WatchingSource : public ExportRecordSource {
  public:
    WatchingSource(std::vector<FileRecord> records, FilePath folder)
        : inner_(std::move(records), 1000), folder_(std::move(folder)) {}
    int64_t count(const CancellationToken& token) const override { return inner_.count(token); }
    // The folder is listed at the moment the exporter asks for the stream, so the temporary file
    // has to exist before the first batch is pulled.
    std::unique_ptr<ExportBatchStream> batches() const override {
        seen = folderNames(folder_);
        return inner_.batches();
    }
    // Mutable because batches() is const in the interface but has to record what it saw.
    mutable std::vector<std::string> seen;

  private:
    RecordArraySource inner_;
    FilePath folder_;
};

TEST_F(ExportExporterTest, WritesAHiddenTemporaryFileWhileRunning) {
    WatchingSource source(records, FilePath(folder.path().bytes()));
    exporter.exportFile(source, ExportFormat::csv, target);
    // The target doesn't exist yet, so the temporary is the only entry. This has to be an ASSERT,
    // since the next line indexes the first name.
    ASSERT_EQ(source.seen.size(), 1u);
    const std::string& name = source.seen[0];
    EXPECT_EQ(name.size(), std::string(".list.csv.12345678.partial").size()) << name;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(name.rfind(".list.csv.", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 8), ".partial") << name;
    EXPECT_EQ(folderNames(FilePath(folder.path().bytes())), std::vector<std::string>{"list.csv"});
}

TEST_F(ExportExporterTest, FileEqualsMemoryAndOnlyTheTargetRemains) {
    exporter.exportRecordsToFile(records, ExportFormat::csv, target);
    const std::string memory = exporter.exportRecords(records, ExportFormat::csv);
    EXPECT_EQ(readFile(target), memory);
    EXPECT_EQ(folderNames(FilePath(folder.path().bytes())), std::vector<std::string>{"list.csv"});
    // Replacing an existing file works the same.
    writeFile(target, "previous");
    exporter.exportRecordsToFile(records, ExportFormat::csv, target);
    EXPECT_EQ(readFile(target), memory);
}

TEST_F(ExportExporterTest, RecordsEqualAnySourceOfTheSameRecords) {
    // Batches of 7 split 2500 records into 357 full batches and one single record, and failing
    // batch 0 means no failure. The output must not depend on where the batches are cut.
    FailingSource source(records, 7, 0);
    for (ExportFormat format : {ExportFormat::csv, ExportFormat::tsv, ExportFormat::json,
                                ExportFormat::markdown, ExportFormat::html})
        EXPECT_EQ(exporter.exportRecords(records, format), exporter.exportData(source, format))
            << rawValue(format);
}

TEST_F(ExportExporterTest, SourceFailingInItsThirdBatchLeavesTheTarget) {
    writeFile(target, "previous");
    // Two batches, 2000 records, have been delivered when the third request throws, so the export
    // fails midway and not at its start.
    FailingSource source(records, 1000, 3);
    EXPECT_THROW(exporter.exportFile(source, ExportFormat::csv, target), std::runtime_error);
    expectOldTargetAlone();
}

TEST_F(ExportExporterTest, CancelledExportLeavesTheTarget) {
    writeFile(target, "previous");
    CancellationSource cancel;
    // The token is cancelled before the export begins, so no timing is involved.
    cancel.cancel();
    EXPECT_THROW(exporter.exportRecordsToFile(records, ExportFormat::html, target, cancel.token()),
                 CancellationError);
    expectOldTargetAlone();
}

TEST_F(ExportExporterTest, FailingSyncLeavesTheTarget) {
    writeFile(target, "previous");
    // The sync hook is set on a copy, which leaves the fixture's exporter with its own sync.
    Exporter failing = exporter;
    // Reports failure as fsync does, with -1 and errno set. The same errno must come back in the
    // error's errorNumber().
    failing.setSyncForTesting([](int) {
        errno = EIO;
        return -1;
    });
    try {
        failing.exportRecordsToFile(records, ExportFormat::csv, target);
        // ADD_FAILURE records the failure without leaving the test, so the folder is still checked
        // below.
        ADD_FAILURE() << "no error";
    } catch (const ExportFileError& e) {
        EXPECT_EQ(e.kind(), ExportFileError::Kind::writeFailed);
        // The error names the file the caller asked for, not the temporary one.
        EXPECT_EQ(e.target(), target);
        EXPECT_EQ(e.errorNumber(), EIO);
        EXPECT_NE(std::string(e.what()).find("list.csv"), std::string::npos);
    }
    expectOldTargetAlone();
}

TEST_F(ExportExporterTest, MissingFolderFailsBeforeWriting) {
    FilePath missing = folder.file("absent/list.csv");
    try {
        exporter.exportRecordsToFile(records, ExportFormat::csv, missing);
        ADD_FAILURE() << "no error";
    } catch (const ExportFileError& e) {
        // A missing parent folder is reported under the same kind as a lack of permission.
        EXPECT_EQ(e.kind(), ExportFileError::Kind::noPermission);
        EXPECT_EQ(e.target(), missing);
    }
}

TEST_F(ExportExporterTest, RenameOntoAFolderFailsAndCleansUp) {
    ASSERT_EQ(::mkdir(folder.file("list.csv").c_str(), 0755), 0);
    // A file can't be renamed onto a directory, so the export fails at its last step, when the
    // temporary is already written. The listing below isn't recursive and so doesn't show this
    // inner folder.
    ASSERT_EQ(::mkdir(folder.file("list.csv/inside").c_str(), 0755), 0);
    EXPECT_THROW(exporter.exportRecordsToFile(records, ExportFormat::csv, target), ExportFileError);
    EXPECT_EQ(folderNames(FilePath(folder.path().bytes())), std::vector<std::string>{"list.csv"});
}

// Counts more records than it delivers, as a list deleted during the
// export does.
class ShrunkSource : public ExportRecordSource {
  public:
    ShrunkSource(std::vector<FileRecord> records, int64_t counted)
        : inner_(std::move(records), 1000), counted_(counted) {}
    int64_t count(const CancellationToken&) const override { return counted_; }
    std::unique_ptr<ExportBatchStream> batches() const override { return inner_.batches(); }

  private:
    RecordArraySource inner_;
    int64_t counted_;
};

TEST_F(ExportExporterTest, ASourceThatEndsEarlyFailsAndLeavesTheTarget) {
    // The count promises 200000 records but the stream ends after 2500.
    const ShrunkSource source(numberedRecords(2500), 200000);
    for (ExportFormat format : {ExportFormat::csv, ExportFormat::pdf, ExportFormat::html}) {
        // Written anew for each format, so every round starts from the same old target.
        writeFile(target, "previous");
        try {
            exporter.exportFile(source, format, target);
            ADD_FAILURE() << "no error for " << rawValue(format);
        } catch (const ExportError& e) {
            EXPECT_EQ(e.kind(), ExportError::Kind::sourceEndedEarly) << rawValue(format);
        }
        expectOldTargetAlone();
        // The in-memory export has no target to protect but must refuse the short source too.
        EXPECT_THROW(exporter.exportData(source, format), ExportError) << rawValue(format);
    }
    // A source that delivers all it counted is no error.
    const ShrunkSource whole(numberedRecords(2500), 2500);
    EXPECT_NO_THROW(exporter.exportFile(whole, ExportFormat::pdf, target));
}

// Stops at end of file or at any error. On a non-blocking FIFO an empty pipe counts as an error,
// so this returns what is there and doesn't wait for more.
std::string readAvailable(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    return bytes;
}

TEST_F(ExportExporterTest, AFifoTargetReceivesTheExportAndStaysAFifo) {
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    // A reader waits on the FIFO; the export fits the pipe's buffer.
    const int reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK lets the read end open before there is a writer. It has to be open before the
    // export, because a blocking open for writing would wait for a reader in this same thread.
    ASSERT_GE(reader, 0);
    // Nothing drains the pipe until the export returns, so the output must stay small.
    const std::vector<FileRecord> few = numberedRecords(20);
    exporter.exportRecordsToFile(few, ExportFormat::csv, target);
    EXPECT_EQ(readAvailable(reader), exporter.exportRecords(few, ExportFormat::csv));
    ::close(reader);
    struct stat st;
    // lstat describes the entry itself. A regular file renamed over the FIFO would show here.
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"list.csv"});
}

TEST_F(ExportExporterTest, ADeviceTargetIsWrittenToNotReplaced) {
    // A null device of our own, beside the export (creating one needs root).
    const FilePath device = folder.file("null");
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "can't create a device here: " << std::strerror(errno);
    for (ExportFormat format : {ExportFormat::csv, ExportFormat::pdf, ExportFormat::xlsx}) {
        exporter.exportRecordsToFile(records, format, device);
        struct stat st;
        ASSERT_EQ(::lstat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << rawValue(format);
        // Still a character device with the same numbers, so the export wrote into the node and
        // didn't put another in its place.
        EXPECT_EQ(st.st_rdev, ::makedev(1, 3));
    }
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"null"});
}

TEST_F(ExportExporterTest, ALinkTargetReplacesTheFileItNames) {
    const std::string memory = exporter.exportRecords(records, ExportFormat::csv);
    struct Case {
        const char* link;
        const char* linkTarget;  // relative to the folder
        const char* file;        // what finally holds the export
        bool fileExists;
    };
    ASSERT_EQ(::mkdir(folder.file("real").c_str(), 0755), 0);
    const Case cases[] = {
        {"one.csv", "real/one.csv", "real/one.csv", true},
        {"dangling.csv", "real/new.csv", "real/new.csv", false},
        {"chain.csv", "one.csv", "real/one.csv", true},
    };
    // The order of the cases matters: chain.csv points to one.csv, the link made by the first
    // case, which leads on to real/one.csv. Resetting that file to "previous" first shows that the
    // export went through both links.
    for (const Case& c : cases) {
        if (c.fileExists) writeFile(folder.file(c.file), "previous");
        if (::symlink(c.linkTarget, folder.file(c.link).c_str()) != 0 && errno != EEXIST)
            FAIL() << std::strerror(errno);
        exporter.exportRecordsToFile(records, ExportFormat::csv, folder.file(c.link));
        struct stat st;
        ASSERT_EQ(::lstat(folder.file(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link;
        EXPECT_EQ(readFile(folder.file(c.file)), memory) << c.link;
        // A temporary could be left beside the link or beside the real file, so both folders are
        // searched.
        for (const FilePath& place : {folder.path(), folder.file("real")})
            for (const std::string& name : folderNames(place))
                EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
    }
}

TEST_F(ExportExporterTest, AReplacedFileKeepsItsModeAndOwner) {
    writeFile(target, "previous");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    // Only root can give a file to an arbitrary owner, so the ownership part is checked only then.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 4242, 4343), 0);
    }
    exporter.exportRecordsToFile(records, ExportFormat::csv, target);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4343u);
    }
    EXPECT_EQ(readFile(target), exporter.exportRecords(records, ExportFormat::csv));
    // A new file gets the usual permissions.
    const FilePath fresh = folder.file("fresh.csv");
    exporter.exportRecordsToFile(records, ExportFormat::csv, fresh);
    // The umask can only be read by setting it, so it is cleared for a moment and put back on the
    // next line. With a mask of 022 the new file should have mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST_F(ExportExporterTest, AbandonedTemporariesGoLiveOnesStay) {
    const char* abandoned[] = {".list.csv.0123ABCD.partial", ".other.pdf.89ABCDEF.partial"};
    // The second name belongs to a different target, so the cleanup has to cover the folder and
    // not just temporaries of list.csv.
    for (const char* name : abandoned) writeFile(folder.file(name), "left by a killed export");
    // Names of another making, and a temporary an export in progress holds.
    const std::vector<std::string> kept = {".list.csv.partial", ".x.csv.1111111.partial",
                                           ".x.csv.11111111.partial", "list.csv", "notes.partial"};
    // The kept names are listed in sorted order to match folderNames(). One has seven characters
    // where a temporary has eight, and list.csv is the target itself, which the export replaces.
    for (const std::string& name : kept) writeFile(folder.file(name), "kept");
    const int live = ::open(folder.file(".x.csv.11111111.partial").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    // A flock belongs to the open file, not to the process, so this lock also blocks an exporter
    // in the same process that opens the file itself. It must be held until the export is over.
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);
    exporter.exportRecordsToFile(records, ExportFormat::csv, target);
    ::close(live);
    EXPECT_EQ(folderNames(folder.path()), kept);
}

TEST_F(ExportExporterTest, ColumnHeadersCellTextAndTabSeparatedText) {
    ExportOptions options = testOptions({ColumnID::fNumber, ColumnID::name});
    EXPECT_EQ(Exporter(options).columnHeaders(ExportFormat::xlsx),
              (std::vector<std::string>{"FNumber", "File Name"}));
    // The same column is titled in xlsx but left out of csv while the legacy option is on.
    // Switching it off below brings it back as "F Number".
    EXPECT_EQ(Exporter(options).columnHeaders(ExportFormat::csv),
              (std::vector<std::string>{"File Name"}));
    options.legacySkipUntitledColumns = false;
    EXPECT_EQ(Exporter(options).columnHeaders(ExportFormat::csv),
              (std::vector<std::string>{"F Number", "File Name"}));
    // Record 2 has a size of 2 * 1000 bytes.
    EXPECT_EQ(exporter.cellText(records[2], ColumnID::size), "2 KB");
    EXPECT_EQ(exporter.tabSeparatedText(std::span(records).first(1)),
              "File Name\tSize\nfile0.txt\tZero KB\n");
}

}  // namespace
}  // namespace kel
