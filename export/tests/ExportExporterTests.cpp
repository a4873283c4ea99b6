#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "export/Exporter.h"
#include "export/tests/ExportTestRecords.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using testing::FailingSource;
using testing::numberedRecords;
using testing::testOptions;

std::string readFile(const FilePath& path) {
    std::ifstream in(path.bytes(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const FilePath& path, const std::string& bytes) {
    std::ofstream out(path.bytes(), std::ios::binary);
    out << bytes;
}

std::vector<std::string> folderNames(const FilePath& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

class ExportExporterTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder;
    FilePath target = folder.file("list.csv");
    Exporter exporter{testOptions({ColumnID::name, ColumnID::size})};
    std::vector<FileRecord> records = numberedRecords(2500);

    void expectOldTargetAlone() {
        EXPECT_EQ(readFile(target), "previous");
        EXPECT_EQ(folderNames(FilePath(folder.path().bytes())),
                  std::vector<std::string>{"list.csv"});
    }
};

TEST_F(ExportExporterTest, TemporaryNameBesideTheTarget) {
    FilePath temporary = Exporter::temporaryPath(FilePath("/tmp/out/list.csv"));
    const std::string& bytes = temporary.bytes();
    ASSERT_EQ(bytes.size(), std::string("/tmp/out/.list.csv.12345678.partial").size());
    EXPECT_EQ(bytes.substr(0, 19), "/tmp/out/.list.csv.");
    EXPECT_EQ(bytes.substr(27), ".partial");
    EXPECT_NE(Exporter::temporaryPath(target), Exporter::temporaryPath(target));
}

// Lists the target's folder while the export streams its records.
class WatchingSource : public ExportRecordSource {
  public:
    WatchingSource(std::vector<FileRecord> records, FilePath folder)
        : inner_(std::move(records), 1000), folder_(std::move(folder)) {}
    int64_t count(const CancellationToken& token) const override { return inner_.count(token); }
    std::unique_ptr<ExportBatchStream> batches() const override {
        seen = folderNames(folder_);
        return inner_.batches();
    }
    mutable std::vector<std::string> seen;

  private:
    RecordArraySource inner_;
    FilePath folder_;
};

TEST_F(ExportExporterTest, WritesAHiddenTemporaryFileWhileRunning) {
    WatchingSource source(records, FilePath(folder.path().bytes()));
    exporter.exportFile(source, ExportFormat::csv, target);
    ASSERT_EQ(source.seen.size(), 1u);
    const std::string& name = source.seen[0];
    EXPECT_EQ(name.size(), std::string(".list.csv.12345678.partial").size()) << name;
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
    FailingSource source(records, 7, 0);
    for (ExportFormat format : {ExportFormat::csv, ExportFormat::tsv, ExportFormat::json,
                                ExportFormat::markdown, ExportFormat::html})
        EXPECT_EQ(exporter.exportRecords(records, format), exporter.exportData(source, format))
            << rawValue(format);
}

TEST_F(ExportExporterTest, SourceFailingInItsThirdBatchLeavesTheTarget) {
    writeFile(target, "previous");
    FailingSource source(records, 1000, 3);
    EXPECT_THROW(exporter.exportFile(source, ExportFormat::csv, target), std::runtime_error);
    expectOldTargetAlone();
}

TEST_F(ExportExporterTest, CancelledExportLeavesTheTarget) {
    writeFile(target, "previous");
    CancellationSource cancel;
    cancel.cancel();
    EXPECT_THROW(exporter.exportRecordsToFile(records, ExportFormat::html, target, cancel.token()),
                 CancellationError);
    expectOldTargetAlone();
}

TEST_F(ExportExporterTest, FailingSyncLeavesTheTarget) {
    writeFile(target, "previous");
    Exporter failing = exporter;
    failing.setSyncForTesting([](int) {
        errno = EIO;
        return -1;
    });
    try {
        failing.exportRecordsToFile(records, ExportFormat::csv, target);
        ADD_FAILURE() << "no error";
    } catch (const ExportFileError& e) {
        EXPECT_EQ(e.kind(), ExportFileError::Kind::writeFailed);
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
        EXPECT_EQ(e.kind(), ExportFileError::Kind::noPermission);
        EXPECT_EQ(e.target(), missing);
    }
}

TEST_F(ExportExporterTest, RenameOntoAFolderFailsAndCleansUp) {
    ASSERT_EQ(::mkdir(folder.file("list.csv").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.file("list.csv/inside").c_str(), 0755), 0);
    EXPECT_THROW(exporter.exportRecordsToFile(records, ExportFormat::csv, target), ExportFileError);
    EXPECT_EQ(folderNames(FilePath(folder.path().bytes())), std::vector<std::string>{"list.csv"});
}

TEST_F(ExportExporterTest, ColumnHeadersCellTextAndTabSeparatedText) {
    ExportOptions options = testOptions({ColumnID::fNumber, ColumnID::name});
    EXPECT_EQ(Exporter(options).columnHeaders(ExportFormat::xlsx),
              (std::vector<std::string>{"FNumber", "File Name"}));
    EXPECT_EQ(Exporter(options).columnHeaders(ExportFormat::csv),
              (std::vector<std::string>{"File Name"}));
    options.legacySkipUntitledColumns = false;
    EXPECT_EQ(Exporter(options).columnHeaders(ExportFormat::csv),
              (std::vector<std::string>{"F Number", "File Name"}));
    EXPECT_EQ(exporter.cellText(records[2], ColumnID::size), "2 KB");
    EXPECT_EQ(exporter.tabSeparatedText(std::span(records).first(1)),
              "File Name\tSize\nfile0.txt\tZero KB\n");
}

}  // namespace
}  // namespace kel
