// Manifests of stored lists: which rows give entries, roots, the discovery
// settings with their reasons, and whether a list has checksums.
#include <gtest/gtest.h>

#include "analysis/manifest/Manifest.h"
#include "analysis/tests/ManifestTestSupport.h"
#include "store/write/ListWriter.h"
#include "testing/StoreTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::hexOf;
using testing::TemporaryFolder;

// The tests store rows as a list in a temporary file store, build a manifest from the stored list
// and compare its entries, root and discovery settings. Gtest makes a new fixture for each test,
// so a list written in one test is not there in another. A list has to be written and finished
// first, because its ID is what the manifest is built from. The rows decide the entries and the
// root, while the profile, the query and the number of roots decide why new files can't be
// reported.
class ManifestList : public ::testing::Test {
  protected:
    void SetUp() override {
        store = FileStore::open(folder.file("Library.sqlite"), testing::testOptions());
    }

    // The ID is handed out after finish, so tests read a complete list. Each call makes a new
    // list, even for the same rows. Without a profile and a query the manifest keeps its default
    // discovery settings.
    ListID write(const std::vector<FileRecord>& records, std::vector<FilePath> roots,
                 const std::optional<ScanProfile>& profile = std::nullopt,
                 const std::optional<Json>& query = std::nullopt) {
        auto writer =
            store->lists().makeListWriter("L", profile, roots, query, "test", TimePoint::now());
        writer->appendBatch(records);
        writer->finish();
        return writer->listID();
    }

    static FileRecord withSums(FileRecord r, std::optional<std::string> md5,
                               std::optional<std::string> sha256) {
        // A missing digest leaves the cell unset rather than storing an empty text.
        if (md5) r.setValue(ColumnID::md5, CellValue::text(*md5));
        if (sha256) r.setValue(ColumnID::sha256, CellValue::text(*sha256));
        return r;
    }

    // Declared before the store because members are destroyed in reverse order: the fixture gives
    // up its store before the folder goes.
    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

TEST_F(ManifestList, RowsGiveSha256ThenMd5Entries) {
    // A package is a folder record too, but its flag makes it count like a file: it gives an
    // entry, while the plain folder below gives none even with both digests.
    FileRecord package = folderRecord(4, "/r/App.app", "/r");
    package.isPackage = true;
    FileRecord plainFolder = folderRecord(5, "/r/sub", "/r");
    std::vector<FileRecord> rows = {
        folderRecord(0, "/r", "/r"),
        withSums(fileRecord(1, "/r/both", "/r"), hexOf(32, 'A'), hexOf(64, 'B')),
        withSums(fileRecord(2, "/r/md5only", "/r"), hexOf(32), std::nullopt),
        withSums(fileRecord(3, "/r/short", "/r"), hexOf(32), hexOf(63)),
        withSums(package, std::nullopt, hexOf(64)),
        withSums(plainFolder, hexOf(32), hexOf(64)),
        withSums(fileRecord(6, "/r/sub/none", "/r"), std::nullopt, std::nullopt),
        withSums(fileRecord(7, "/r/sub/x", "/r"), std::nullopt, hexOf(64, 'c')),
    };
    ListID list = write(rows, {FilePath("/r")});
    Manifest m = Manifest::fromList(*store, list, "Name");
    EXPECT_EQ(m.format, Manifest::Format::list);
    EXPECT_EQ(m.name, "Name");
    EXPECT_EQ(m.root, FilePath("/r"));
    // Eight rows give five entries in row order. SHA-256 is preferred and compares in lower case,
    // so B matches b. The 63 digits of "short" are one too few for SHA-256, so its MD5 is taken.
    std::vector<Manifest::Entry> expected = {
        {"both", ChecksumAlgorithm::sha256, hexOf(64, 'b')},
        {"md5only", ChecksumAlgorithm::md5, hexOf(32)},
        {"short", ChecksumAlgorithm::md5, hexOf(32)},
        {"App.app", ChecksumAlgorithm::sha256, hexOf(64)},
        {"sub/x", ChecksumAlgorithm::sha256, hexOf(64, 'c')},
    };
    EXPECT_EQ(m.entries, expected);
    // Folders and rows without a digest are passed over and not counted as skipped.
    EXPECT_EQ(m.skippedLines, 0);
    EXPECT_EQ(m.discovery, Manifest::Discovery{}) << "no profile: the default";
    EXPECT_TRUE(Manifest::listHasChecksums(*store, list));
}

TEST_F(ManifestList, ListWithoutChecksums) {
    ListID list = write({fileRecord(1, "/r/a", "/r")}, {FilePath("/r")});
    Manifest m = Manifest::fromList(*store, list, "L");
    EXPECT_TRUE(m.entries.empty());
    // The list was written with the root /r, yet with no entries the manifest has none.
    EXPECT_FALSE(m.root);
    EXPECT_FALSE(m.mainAlgorithm());
    EXPECT_FALSE(Manifest::listHasChecksums(*store, list));
    // For an unknown list this query answers false, while building a manifest from it throws.
    EXPECT_FALSE(Manifest::listHasChecksums(*store, ListID(999)));
    EXPECT_THROW(Manifest::fromList(*store, ListID(999), "x"), FileStoreError);
}

TEST_F(ManifestList, SeveralRootsGiveAbsoluteEntriesAndNoRoot) {
    ScanProfile profile;
    // The kind filter and the query would each give a reason of their own; having several folders
    // comes before both.
    profile.kindFilter = KindFilter::image;
    ListID list = write({withSums(fileRecord(1, "/a/x", "/a"), std::nullopt, hexOf(64)),
                         withSums(fileRecord(2, "/b/y", "/b"), hexOf(32), std::nullopt)},
                        {FilePath("/a"), FilePath("/b")}, profile, Json::object());
    Manifest m = Manifest::fromList(*store, list, "L");
    EXPECT_FALSE(m.root);
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].path, "/a/x");
    EXPECT_EQ(m.entries[1].path, "/b/y");
    EXPECT_EQ(m.discovery.noNewFilesBecause, "The list was made from several folders.");
}

TEST_F(ManifestList, RowsOfOneRootInAListOfTwoStayRelative) {
    // The root follows from the rows that give entries, not from the roots the list was made with:
    // no row lies under /b, so /a can be stripped.
    ListID list = write({withSums(fileRecord(1, "/a/x", "/a"), std::nullopt, hexOf(64))},
                        {FilePath("/a"), FilePath("/b")});
    Manifest m = Manifest::fromList(*store, list, "L");
    EXPECT_EQ(m.root, FilePath("/a"));
    EXPECT_EQ(m.entries[0].path, "x");
}

TEST_F(ManifestList, DiscoveryFromProfileAndReasons) {
    ScanProfile profile;
    profile.scanPackages = false;
    profile.includeSubfolders = false;
    profile.includeHidden = true;
    auto row = withSums(fileRecord(1, "/r/a", "/r"), std::nullopt, hexOf(64));
    Manifest plain = Manifest::fromList(*store, write({row}, {FilePath("/r")}, profile), "L");
    EXPECT_FALSE(plain.discovery.packageContents);
    EXPECT_FALSE(plain.discovery.subfolders);
    EXPECT_TRUE(plain.discovery.hiddenFiles);
    // Leaving out packages or subfolders changes the settings but is no reason against reporting
    // new files.
    EXPECT_FALSE(plain.discovery.noNewFilesBecause);

    // The profile keeps the settings from above, so the kind filter is the only change and must be
    // what brings the reason.
    profile.kindFilter = KindFilter::video;
    Manifest kinds = Manifest::fromList(*store, write({row}, {FilePath("/r")}, profile), "L");
    EXPECT_EQ(kinds.discovery.noNewFilesBecause, "The list has only some kinds of files.");
    // With both a kind filter and a query, the query's reason wins. An empty JSON object is
    // enough, since it still counts as a query being there.
    Manifest picked =
        Manifest::fromList(*store, write({row}, {FilePath("/r")}, profile, Json::object()), "L");
    EXPECT_EQ(picked.discovery.noNewFilesBecause,
              "The list was made from picked or filtered rows.");
    Manifest query = Manifest::fromList(
        *store, write({row}, {FilePath("/r")}, std::nullopt, Json::object()), "L");
    EXPECT_EQ(query.discovery.noNewFilesBecause, "The list was made from picked or filtered rows.");
}

}  // namespace
}  // namespace kel
