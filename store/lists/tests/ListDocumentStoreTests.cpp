// Stored lists as list documents and list documents imported as stored
// lists.
#include <gtest/gtest.h>

#include "model/ListDocument.h"
#include "store/lists/tests/WriteBatches.h"
#include "store/types/FileStoreError.h"
#include "store/write/ListWriter.h"
#include "testing/HistoryTestSupport.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::storeErrorOf;

// Moves lists between the store and KelvaneDocument in both directions and compares the ends.
// writeRichList makes a stored list through the writer, while storedDocumentOf and fileItem build
// documents in memory. The round trip runs from stored list to document, to encoded bytes, back to
// a document and into a second list, so a value lost at one of these steps shows up in the
// comparison. Imports that are refused are checked by counting table rows before and after, which
// must come out equal.
const TimePoint kCreated = TimePoint::fromReferenceSeconds(700000123);

KelvaneDocument storedDocumentOf(std::vector<std::string> roots,
                                 std::vector<KelvaneDocument::File> files) {
    return KelvaneDocument(kCreated, "tests", std::move(roots), std::nullopt, std::nullopt,
                           std::move(files));
}

// The size cell repeats the id, so an item always has a cell to carry. Passing nullopt for `root`
// makes an item that names no root at all.
KelvaneDocument::File fileItem(int64_t id, std::string path, std::optional<int64_t> root = 0) {
    KelvaneDocument::File f;
    f.id = id;
    f.root = root;
    f.path = std::move(path);
    f.values.set(ColumnID::size, CellValue::integer(id));
    return f;
}

class ListDocuments : public testing::ViewStoreTest {
  protected:
    // `table` goes into the SQL as it is, so it must be a plain table name. The count covers the
    // rows of every list.
    int64_t count(const std::string& table) {
        return value<int64_t>("SELECT count(*) FROM " + table);
    }
    // A list with folders and cells of every kind the document carries.
    ListID writeRichList() {
        FileRecord photo = fileRecord(3, "/r/sub/photo.jpg", "/r", 2048, FileKind::image);
        photo.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(600000000)));
        photo.setValue(ColumnID::duration, CellValue::real(12.5));
        photo.setValue(ColumnID::alphaChannel, CellValue::boolean(true));
        photo.setValue(ColumnID::tags, CellValue::text("red, blue"));
        photo.setValue(ColumnID::pixelWidth, CellValue::integer(4000));
        FileRecord note = fileRecord(2, "/r/note.txt", "/r", 12, FileKind::text);
        note.setValue(ColumnID::comments, CellValue::text("café ✓"));
        ScanProfile profile;
        profile.name = "Photos";
        FileQuery query;
        // The query is only stored with the list as a record of how it was made; its limit of 5
        // and its sort don't act on the rows appended below.
        query.sort = {QuerySort{ColumnID::size, false}};
        query.limit = 5;
        auto writer = store->lists().makeListWriter("Rich", profile, {FilePath("/r")},
                                                    query.toJson(), "Kelvane 4", kCreated);
        // Folders come before what they hold and the ids run from 0 to 3 in batch order, so the
        // photo is the last row of the exported document.
        writer->appendBatch(
            {folderRecord(0, "/r", "/r"), folderRecord(1, "/r/sub", "/r"), note, photo});
        const ListID id = writer->listID();
        writer->finish();
        return id;
    }
};

TEST_F(ListDocuments, AListExportedAndImportedAgainHasTheSameRowsAndValues) {
    const ListID list = writeRichList();
    const KelvaneDocument exported = store->lists().document(list, std::nullopt, "kelprobe");
    // A generator passed to document() takes the place of the list's own "Kelvane 4"; with nullopt
    // the list's own is kept.
    EXPECT_EQ(exported.generator, std::optional<std::string>("kelprobe"));
    EXPECT_EQ(exported.roots, std::vector<std::string>{"/r"});
    ASSERT_EQ(exported.files.size(), 4u) << "folder rows included";
    EXPECT_TRUE(exported.files[0].isDirectory);
    EXPECT_EQ(exported.files[3].path, "sub/photo.jpg");

    // Going through the encoded bytes makes the encoder and decoder part of the round trip, not
    // just the two store calls.
    const KelvaneDocument read = decodeDocument(encodedDocument(exported, false));
    const ListID imported = store->lists().importDocument(read, std::nullopt, 2000);
    const KelvaneInfo info = store->lists().info(imported);
    // The first list is called "Rich", but no name is given to the import, so the new list is
    // named after the last part of its root "/r".
    EXPECT_EQ(info.name, "r");
    EXPECT_EQ(info.state, KelvaneInfo::State::finished);
    EXPECT_EQ(info.generator, std::optional<std::string>("kelprobe"));
    ASSERT_TRUE(info.profile);
    EXPECT_EQ(info.profile->name, "Photos");
    // The time has been through the encoded form, so a difference below a millisecond is allowed.
    EXPECT_NEAR(info.created.referenceSeconds(), kCreated.referenceSeconds(), 0.001);

    const KelvaneDocument again = store->lists().document(imported, std::nullopt, std::nullopt);
    // Compared with the decoded document rather than `exported`, so a change made by the encoding
    // alone doesn't count here; the rows themselves are compared with the first list's below.
    EXPECT_EQ(again.files, read.files);
    EXPECT_EQ(again.roots, read.roots);
    EXPECT_EQ(again.profile, read.profile);
    EXPECT_EQ(again.query, read.query);

    const std::vector<FileRecord> before = store->views().allRecords(list);
    const std::vector<FileRecord> after = store->views().allRecords(imported);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].url.bytes());
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].url, before[i].url);
        EXPECT_EQ(after[i].scanRoot, before[i].scanRoot);
        EXPECT_EQ(after[i].kind, before[i].kind);
        EXPECT_EQ(after[i].isDirectory, before[i].isDirectory);
        EXPECT_EQ(after[i].values, before[i].values);
    }
    // The folder tree is stored apart from the file rows, so equal records alone wouldn't show
    // that it was rebuilt.
    EXPECT_EQ(store->folders().allFolders(imported).size(),
              store->folders().allFolders(list).size());
}

TEST_F(ListDocuments, AViewBecomesADocumentOfExactlyItsRowsInItsOrder) {
    const ListID list = writeRichList();
    ViewSpec view = testing::viewOf(list);
    view.includeFolderRows = false;
    // Largest first: the photo with 2048 bytes (id 3) comes before the note with 12 (id 2).
    view.sort = {QuerySort{ColumnID::size, false}};
    const KelvaneDocument document = store->lists().document(list, view, std::nullopt);
    ASSERT_EQ(document.files.size(), 2u);
    EXPECT_EQ(document.files[0].id, 3);
    EXPECT_EQ(document.files[1].id, 2);
    EXPECT_EQ(document.generator, std::optional<std::string>("Kelvane 4"));
    ASSERT_TRUE(document.query);
    EXPECT_EQ(document.query->limit, std::optional<int64_t>(5));

    const ListID other = testing::writeList(store, {fileRecord(1, "/o/a", "/o")}, "/o");
    // `view` belongs to `list`, not to `other`, and a document can't be made of one list through a
    // view of another.
    EXPECT_THROW(store->lists().document(other, view, std::nullopt), std::invalid_argument);
    EXPECT_EQ(
        *storeErrorOf([&] { store->lists().document(ListID(99), std::nullopt, std::nullopt); }),
        FileStoreError::listNotFound(ListID(99)));
    // From deleteList on, the list counts as missing, whether or not its rows have been purged
    // yet.
    store->lists().deleteList(other);
    EXPECT_EQ(*storeErrorOf([&] { store->lists().document(other, std::nullopt, std::nullopt); }),
              FileStoreError::listNotFound(other));
}

TEST_F(ListDocuments, ImportedListsAreNamedAfterTheirFirstRoot) {
    struct Case {
        std::vector<std::string> roots;
        std::optional<std::string> name;
        std::string expected;
    };
    // Only nullopt makes the import derive a name; an empty string is a name like any other and is
    // kept. The root "/" has no last part to use, so it names the list itself.
    const Case cases[] = {
        {{}, std::nullopt, "Imported"},
        {{"/Volumes/Disk/Photos", "/x"}, std::nullopt, "Photos"},
        {{"/Volumes/Disk/Photos"}, "Mine", "Mine"},
        {{}, "", ""},
        {{"/"}, std::nullopt, "/"},
    };
    for (const Case& c : cases) {
        const ListID id = store->lists().importDocument(storedDocumentOf(c.roots, {}), c.name, 10);
        const KelvaneInfo info = store->lists().info(id);
        EXPECT_EQ(info.name, c.expected);
        EXPECT_EQ(info.rowCount, 0);
        EXPECT_FALSE(info.isSaved);
        EXPECT_EQ(info.generator, std::optional<std::string>("tests"));
        EXPECT_EQ(info.created, kCreated);
    }
}

// 2500 items in slices of 1000 make writes of 1000, 1000 and 500 rows.
TEST_F(ListDocuments, ImportsWriteInSlicesOfTheBatchSize) {
    std::vector<KelvaneDocument::File> files;
    for (int64_t i = 1; i <= 2500; ++i) files.push_back(fileItem(i, "f" + std::to_string(i)));
    {
        // The trace ends with this block, so the small imports below are counted by traces of
        // their own.
        testing::WriterTrace trace(*store);
        const ListID id =
            store->lists().importDocument(storedDocumentOf({"/r"}, files), std::nullopt, 1000);
        EXPECT_EQ(testing::rowsPerWrite(trace), (std::vector<size_t>{1000, 1000, 500}));
        EXPECT_EQ(store->lists().info(id).rowCount, 2500);
    }
    // Sizes below one act as one, so three items take three writes.
    for (int64_t batch : {0, -4}) {
        testing::WriterTrace trace(*store);
        store->lists().importDocument(
            storedDocumentOf({"/r"}, {fileItem(1, "a"), fileItem(2, "b"), fileItem(3, "c")}),
            std::nullopt, batch);
        EXPECT_EQ(testing::rowsPerWrite(trace), (std::vector<size_t>{1, 1, 1})) << batch;
    }
}

TEST_F(ListDocuments, AFailedImportLeavesNoListBehind) {
    // Each failed import has to bring the three tables back to these counts, so one reading serves
    // all the cases.
    const int64_t lists = count("list"), rows = count("file"), folders = count("folder");
    struct Case {
        std::vector<KelvaneDocument::File> files;
        int64_t batch;
        FileStoreError error;
    };
    // In the first case the repeated id falls into a single write. With a batch of 1, the rows
    // before the bad one, and in the second case the folder "b", are written by earlier slices and
    // have to be taken out again. Ids must fit 32 unsigned bits: 1 << 32 is 4294967296, one more
    // than the largest.
    const Case cases[] = {
        {{fileItem(1, "a"), fileItem(2, "b"), fileItem(1, "c")},
         1000,
         FileStoreError::duplicateRecordID(1)},
        {{fileItem(1, "a"), fileItem(2, "b/c"), fileItem(1, "c")},
         1,
         FileStoreError::duplicateRecordID(1)},
        {{fileItem(1, "a"), fileItem(-1, "b")}, 1, FileStoreError::invalidRecordID(-1)},
        {{fileItem(int64_t(1) << 32, "a")}, 5, FileStoreError::invalidRecordID(int64_t(1) << 32)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*storeErrorOf([&] {
            store->lists().importDocument(storedDocumentOf({"/r"}, c.files), std::nullopt, c.batch);
        }),
                  c.error);
        EXPECT_EQ(count("list"), lists);
        EXPECT_EQ(count("file"), rows);
        EXPECT_EQ(count("folder"), folders);
    }
}

TEST_F(ListDocuments, ADocumentWhoseItemsLeaveTheirRootsIsRefused) {
    const int64_t lists = count("list");
    // In order: an item that climbs out with "..", an absolute path that names no root, a root
    // that itself holds "..", and a relative path with no root to stand on. The first document
    // also has a good item, which is not imported on its own.
    const std::vector<KelvaneDocument> documents = {
        storedDocumentOf({"/r"}, {fileItem(1, "ok"), fileItem(2, "../etc/passwd")}),
        storedDocumentOf({"/r"}, {fileItem(1, "/etc/passwd", std::nullopt)}),
        storedDocumentOf({"/r/.."}, {fileItem(1, "a")}),
        storedDocumentOf({}, {fileItem(1, "relative", std::nullopt)}),
    };
    for (const KelvaneDocument& document : documents) {
        EXPECT_THROW(store->lists().importDocument(document, std::nullopt, 10), DecodingError);
        EXPECT_EQ(count("list"), lists);
    }
}

}  // namespace
}  // namespace kel
