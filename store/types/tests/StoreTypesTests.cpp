/*
 * Checks the store's plain values without opening a database: identifiers, errors and the structs
 * that describe lists, folders and tree entries. A row id packs a list id and a record number into
 * one integer, list × 2^32 + record, so a list's rows form one unbroken range and both parts can
 * be taken out again. Errors come from named factories, carry their payload, and are compared by
 * case and payload as well as by their text. The structs are checked for equality and hashing,
 * which have to take in the same fields.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "store/types/FileStoreError.h"
#include "store/types/StoreIdentifiers.h"
#include "store/types/StoreTypes.h"

namespace kel {
namespace {

TEST(StoreIdentifiers, RowsOfAListFormOneRange) {
    RowID first(ListID(1), 0);
    RowID last(ListID(1), 4294967295u);
    // 1 × 2^32 + 0 = 4294967296. The last row is 2^32 + (2^32 − 1) = 8589934591, one below 2 ×
    // 2^32, where the rows of list 2 begin.
    EXPECT_EQ(first.rawValue, 4294967296);
    EXPECT_EQ(first.description(), "1:0");
    EXPECT_EQ(last.rawValue, 8589934591);
    EXPECT_EQ(last.description(), "1:4294967295");
    EXPECT_EQ(last.list(), ListID(1));
    EXPECT_EQ(last.record(), 4294967295u);
    // Both bounds are inclusive: they are the ids of records 0 and 2^32 − 1 themselves.
    EXPECT_EQ(ListID(1).firstMemberRawValue(), first.rawValue);
    EXPECT_EQ(ListID(1).lastMemberRawValue(), last.rawValue);
    EXPECT_EQ(RowID(ListID(7), 12).description(), "7:12");
    // Goes through the bare integer, 7 × 2^32 + 12 = 30064771084, and gets list 7 back from its
    // upper half.
    EXPECT_EQ(RowID(RowID(ListID(7), 12).rawValue).list(), ListID(7));
}

TEST(StoreIdentifiers, TextForms) {
    // These descriptions carry a noun, unlike a row id's, which is bare ("7:12").
    EXPECT_EQ(ListID(7).description(), "list 7");
    EXPECT_EQ(FolderID(ListID(7), 3).description(), "folder 7:3");
    EXPECT_EQ(FolderID(ListID(7), 3).list(), ListID(7));
    EXPECT_EQ(FolderID(ListID(7), 3).number(), 3u);
    EXPECT_EQ(TrackedFolderID(5).description(), "tracked folder 5");
}

TEST(StoreIdentifiers, RecordNumbersOutsideThirtyTwoBitsAreRefused) {
    struct Case {
        int64_t record;
        bool valid;
    };
    // The values sit on both edges of the range. With list 2, record 2^32 would land on 3:0 and
    // record -1 on the last row of list 1, so an unchecked number would name another list's row.
    for (Case c : {Case{0, true}, Case{4294967295, true}, Case{4294967296, false}, Case{-1, false},
                   Case{INT64_MIN, false}}) {
        SCOPED_TRACE(c.record);
        if (c.valid) {
            EXPECT_EQ(RowID::checked(ListID(2), c.record).record(),
                      static_cast<uint32_t>(c.record));
            continue;
        }
        try {
            RowID::checked(ListID(2), c.record);
            // Reached only when checked() returns instead of throwing; the test then fails and
            // ends here.
            FAIL();
        } catch (const FileStoreError& e) {
            EXPECT_EQ(e, FileStoreError::invalidRecordID(c.record));
            EXPECT_EQ(e.message(),
                      "Record id " + std::to_string(c.record) + " is outside 0..<2^32.");
        }
    }
    EXPECT_EQ(FileStoreError::invalidRecordID(4294967296).message(),
              "Record id 4294967296 is outside 0..<2^32.");
    EXPECT_EQ(FileStoreError::invalidRecordID(-1).message(), "Record id -1 is outside 0..<2^32.");
}

TEST(StoreIdentifiers, AreDistinctTypesWithJsonAsBareNumbers) {
    // Checked at compile time: a list id can't slip in as a row id, nor a bare integer as a list
    // id, without an explicit constructor.
    static_assert(!std::is_convertible_v<ListID, RowID>);
    static_assert(!std::is_convertible_v<int64_t, ListID>);
    // 3 × 2^32 + 9 = 12884901897, a number that needs more than 32 bits in JSON.
    EXPECT_EQ(RowID(ListID(3), 9).toJson().dump(), "12884901897");
    EXPECT_EQ(RowID::fromJson(Json::parse("12884901897")), RowID(ListID(3), 9));
    EXPECT_EQ(ListID::fromJson(Json(4)), ListID(4));
    // A number in quotes is refused, not converted.
    EXPECT_THROW(ListID::fromJson(Json("4")), DecodingError);
    std::unordered_set<FolderID> set{FolderID(1), FolderID(1), FolderID(2)};
    EXPECT_EQ(set.size(), 2u);
    // Ordered as numbers; as text, "10" would come before "2".
    EXPECT_LT(ListID(2), ListID(10));
}

TEST(FileStoreError, Texts) {
    struct Case {
        FileStoreError error;
        const char* text;
    };
    const Case table[] = {
        {FileStoreError::listNotFound(ListID(12)), "No list 12 in the store."},
        {FileStoreError::folderNotFound(FolderID(ListID(7), 3)), "No folder 7:3 in the store."},
        {FileStoreError::duplicateRecordID(5), "Record id 5 appears twice in one list."},
        {FileStoreError::unsupportedSchema(2),
         "The library uses schema version 2, newer than this build understands."},
        {FileStoreError::notALibrary(FilePath("/tmp/x.sqlite")),
         "/tmp/x.sqlite is not a Kelvane library."},
        {FileStoreError::notAPlainList(ListID(4)),
         "Rows can't be added to list 4: it is a folder's scan or isn't finished."},
        {FileStoreError::writerClosed(), "The list writer is already finished or cancelled."},
    };
    for (const Case& c : table) {
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_STREQ(c.error.what(), c.text);
    }
    // A path that is not UTF-8 is shown lossily in the text.
    EXPECT_EQ(FileStoreError::notALibrary(FilePath("/tmp/\xFF")).message(),
              "/tmp/\xEF\xBF\xBD is not a Kelvane library.");
}

TEST(FileStoreError, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(FileStoreError::writerClosed(), FileStoreError::writerClosed());
    EXPECT_NE(FileStoreError::notALibrary(FilePath("/a")),
              FileStoreError::notALibrary(FilePath("/b")));
    EXPECT_EQ(FileStoreError::notALibrary(FilePath("/a")),
              FileStoreError::notALibrary(FilePath("/a")));
    // Same list, different case: the payload alone must not make two errors equal.
    EXPECT_NE(FileStoreError::listNotFound(ListID(1)), FileStoreError::notAPlainList(ListID(1)));
    EXPECT_NE(FileStoreError::invalidRecordID(1), FileStoreError::duplicateRecordID(1));
    EXPECT_EQ(FileStoreError::listNotFound(ListID(9)).listID(), ListID(9));
    EXPECT_EQ(FileStoreError::unsupportedSchema(3).number(), 3);
}

TEST(StoreTypes, ValueSemantics) {
    KelvaneInfo info;
    info.rowCount = 10;
    info.folderRowCount = 3;
    // Folder rows are counted within rowCount, so the files are the rest: 10 − 3 = 7.
    EXPECT_EQ(info.fileRowCount(), 7);
    KelvaneInfo other = info;
    EXPECT_EQ(info, other);
    EXPECT_EQ(info.hash(), other.hash());
    // Changes one field to show that both equality and the hash take it in; this works only while
    // the default kind is not icu.
    other.nameKeyKind = NameSortKey::Kind::icu;
    EXPECT_NE(info, other);
    EXPECT_NE(info.hash(), other.hash());

    FolderNode node;
    node.id = FolderID(ListID(1), 2);
    node.path = FilePath("/a/b");
    TreeEntry folder = TreeEntry::folder(node);
    // Has the same list and number as the folder, 1 and 2, so the entry must also tell files from
    // folders.
    TreeEntry file = TreeEntry::file(RowID(ListID(1), 2));
    EXPECT_TRUE(folder.isFolder());
    EXPECT_FALSE(file.isFolder());
    EXPECT_EQ(file.fileRow(), RowID(ListID(1), 2));
    EXPECT_NE(folder, file);
    EXPECT_NE(folder.hash(), file.hash());

    FolderAggregates a;
    a.kindTotals = std::map<FileKind, KindTotals>{{FileKind::image, {2, 100}}};
    // The copy owns its map: raising its bytes from 100 to 101 below must leave the first value as
    // it was, or the two would still be equal.
    FolderAggregates b = a;
    EXPECT_EQ(a.hash(), b.hash());
    (*b.kindTotals)[FileKind::image].bytes = 101;
    EXPECT_NE(a, b);
    EXPECT_EQ(rawValue(KelvaneInfo::State::cancelled), "cancelled");
}

TEST(NameSortKeyKind, RawValuesAndJson) {
    EXPECT_EQ(NameSortKey::rawValue(NameSortKey::Kind::v2), "v2");
    EXPECT_EQ(NameSortKey::rawValue(NameSortKey::Kind::icu), "icu");
    EXPECT_EQ(NameSortKey::kindFromRawValue("icu"), NameSortKey::Kind::icu);
    // Case matters, and an unknown raw value gives nothing, while from JSON it throws.
    EXPECT_EQ(NameSortKey::kindFromRawValue("ICU"), std::nullopt);
    EXPECT_EQ(NameSortKey::kindFromJson(Json("v2")), NameSortKey::Kind::v2);
    EXPECT_THROW(NameSortKey::kindFromJson(Json("v3")), DecodingError);
    EXPECT_EQ(NameSortKey::toJson(NameSortKey::Kind::icu), Json("icu"));
}

}  // namespace
}  // namespace kel
