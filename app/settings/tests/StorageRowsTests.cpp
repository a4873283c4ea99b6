/*
 * Checks the pure functions that turn a snapshot of the library into the rows and texts of the
 * Storage tab, with no database or event loop. storageBytesPerRow() spreads the used bytes over
 * all list rows, and storageRows() multiplies that price by each row count and sorts by the
 * result. selectedStorageRows() then picks rows by id for the delete title and message. The
 * snapshots are built by hand, so the expected sizes can be worked out on paper.
 */
#include <gtest/gtest.h>

#include "app/settings/StorageRows.h"

namespace kel {
namespace {

// A folder id makes the list a scan of that folder; without one it is a plain list. `created` is
// in reference seconds, which dateName() prints back, so 200 reads "at 200".
KelvaneInfo list(int64_t id, const std::string& name, int64_t rows, double created,
                 std::optional<int64_t> folder = std::nullopt, bool saved = false) {
    KelvaneInfo info;
    info.id = ListID(id);
    info.name = name;
    info.rowCount = rows;
    info.created = TimePoint::fromReferenceSeconds(created);
    info.isSaved = saved;
    if (folder) info.trackedFolderID = TrackedFolderID(*folder);
    return info;
}

std::string dateName(TimePoint date) {
    return "at " + std::to_string(static_cast<int64_t>(date.referenceSeconds()));
}

StorageInfo measured(int64_t file, int64_t free, int64_t wal = 0) {
    StorageInfo info;
    info.fileBytes = file;
    info.freeBytes = free;
    info.walBytes = wal;
    return info;
}

std::vector<std::string> rowIds(const std::vector<StorageRow>& rows) {
    std::vector<std::string> out;
    for (const StorageRow& row : rows) out.push_back(row.id);
    return out;
}

TEST(StorageRows, BytesPerRowSharesTheUsedBytes) {
    const std::vector<KelvaneInfo> lists = {list(1, "a", 100, 0), list(2, "b", 300, 0, 5)};
    // Without a measurement, or without any rows to divide by, the price is 0.
    EXPECT_EQ(storageBytesPerRow(lists, std::nullopt), 0);
    EXPECT_EQ(storageBytesPerRow({}, measured(4096, 0)), 0);
    // (10000 - 2000) / (100 + 300) = 20. The 999 bytes of the log do not count here.
    EXPECT_DOUBLE_EQ(storageBytesPerRow(lists, measured(10000, 2000, 999)), 20.0);
    // More free bytes than the file holds give 0, not a negative price.
    EXPECT_EQ(storageBytesPerRow(lists, measured(1000, 2000)), 0);
    // 3 * 2.9 = 8.7, and the fraction is cut off.
    EXPECT_EQ(estimatedBytes(3, 2.9), 8);
}

TEST(StorageRows, FoldersWithTheirScansAndPlainLists) {
    StorageSnapshot snapshot;
    const KelvaneInfo older = list(2, "x", 10, 100, 1);
    const KelvaneInfo newer = list(3, "x", 30, 200, 1, true);
    const KelvaneInfo running = list(4, "x", 5, 300, 1);
    snapshot.folders.push_back(
        {TrackedFolderID(1), "Photos", "/srv/photos", {running, newer, older}});
    snapshot.folders.push_back({TrackedFolderID(7), "One", "/srv/one", {list(8, "y", 2, 50, 7)}});
    // Scans of folders stand in this list as well. Only the lists without a folder, 5 and 6, get a
    // top-level row of their own.
    snapshot.lists = {older,
                      newer,
                      running,
                      list(8, "y", 2, 50, 7),
                      list(5, "Saved", 1, 10, {}, true),
                      list(6, "Unsaved", 1000, 20)};
    snapshot.runningList = ListID(4);
    // At one byte per row the sizes are 1000 for list 6, 30 + 10 = 40 for folder 1, 2 for folder 7
    // and 1 for list 5, which is the order expected below. The running list 4 counts nowhere: not
    // in the scans, the rows or the children.
    const std::vector<StorageRow> rows = storageRows(snapshot, 1.0, dateName);

    EXPECT_EQ(rowIds(rows), (std::vector<std::string>{"list.6", "folder.1", "folder.7", "list.5"}));
    const StorageRow& photos = rows[1];
    EXPECT_EQ(photos.kind, StorageRow::Kind::folder);
    EXPECT_EQ(photos.detail, "2 scans, /srv/photos");
    EXPECT_EQ(photos.rows, 40);
    EXPECT_EQ(photos.bytes, 40);
    ASSERT_TRUE(photos.children);
    EXPECT_EQ(rowIds(*photos.children), (std::vector<std::string>{"list.3", "list.2"}));
    // A scan inside a folder is named by its date, not by its list name "x".
    EXPECT_EQ((*photos.children)[0].name, "at 200");
    EXPECT_EQ((*photos.children)[0].detail, "Saved scan");
    EXPECT_EQ((*photos.children)[0].symbol, "star");
    // An unsaved scan in a folder has no detail, while an unsaved plain list says "Recent scan".
    EXPECT_EQ((*photos.children)[1].detail, std::nullopt);
    EXPECT_EQ((*photos.children)[1].symbol, "clock");
    EXPECT_EQ(rows[2].detail, "1 scan, /srv/one");
    EXPECT_EQ(rows[0].detail, "Recent scan");
    EXPECT_EQ(rows[3].detail, "Saved list");
}

TEST(StorageRows, AFolderWhoseOnlyScanRunsHasNoChildren) {
    StorageSnapshot snapshot;
    const KelvaneInfo running = list(4, "x", 5, 300, 1);
    snapshot.folders.push_back({TrackedFolderID(1), "Photos", "/p", {running}});
    snapshot.lists = {running};
    snapshot.runningList = ListID(4);
    const std::vector<StorageRow> rows = storageRows(snapshot, 3.0, dateName);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].detail, "0 scans, /p");
    EXPECT_EQ(rows[0].rows, 0);
    EXPECT_EQ(rows[0].bytes, 0);
    // The folder keeps its row, but its children are absent rather than an empty vector.
    EXPECT_FALSE(rows[0].children);
}

TEST(StorageRows, EqualSizesInPlainNameOrder) {
    StorageSnapshot snapshot;
    snapshot.folders.push_back({TrackedFolderID(1), "beta", "/b", {list(2, "x", 10, 1, 1)}});
    // All three rows come to 10 * 2 = 20 bytes, so names decide. The comparison is by character
    // code, which puts the capital in "Zed" before "alpha" and "beta".
    snapshot.lists = {list(2, "x", 10, 1, 1), list(3, "alpha", 10, 2), list(4, "Zed", 10, 3)};
    EXPECT_EQ(rowIds(storageRows(snapshot, 2.0, dateName)),
              (std::vector<std::string>{"list.4", "list.3", "folder.1"}));
    // Without a measurement every size is zero: name order throughout.
    snapshot.lists.push_back(list(5, "Big", 1000000, 4));
    // With a price of 0 even the million rows of "Big" weigh nothing, and it leads only because of
    // its name.
    EXPECT_EQ(rowIds(storageRows(snapshot, 0, dateName)),
              (std::vector<std::string>{"list.5", "list.4", "list.3", "folder.1"}));
}

TEST(StorageRows, SelectionTakesAFolderWholeAndTheTitleNamesIt) {
    StorageSnapshot snapshot;
    snapshot.folders.push_back(
        {TrackedFolderID(1), "Photos", "/p", {list(2, "x", 10, 200, 1), list(3, "x", 20, 100, 1)}});
    snapshot.folders.push_back({TrackedFolderID(5), "Music", "/m", {list(6, "x", 1000, 50, 5)}});
    snapshot.lists = {list(2, "x", 10, 200, 1), list(3, "x", 20, 100, 1),
                      list(6, "x", 1000, 50, 5)};
    const std::vector<StorageRow> rows = storageRows(snapshot, 1000.0, dateName);

    // List 2 belongs to folder 1 and is dropped from the result. Counting it again would add its
    // 10 rows twice and announce 40 KB instead of 30 KB.
    std::vector<StorageRow> selected = selectedStorageRows(rows, {"folder.1", "list.2"});
    EXPECT_EQ(rowIds(selected), (std::vector<std::string>{"folder.1"}));
    EXPECT_EQ(storageDeleteTitle(selected), "Delete \u201CPhotos\u201D and free about 30 KB?");
    // A folder's scans are several; one scan is one.
    EXPECT_EQ(storageDeleteMessage(selected),
              "They are removed from your library and the space goes back to your computer. "
              "Files on disk are not changed.");
    EXPECT_EQ(storageDeleteMessage(selectedStorageRows(rows, {"list.6"})),
              "It is removed from your library and the space goes back to your computer. "
              "Files on disk are not changed.");

    // The result follows the order of the table: Music, with 1000 rows, stands above Photos, with
    // 30. Together they have 1020 rows at 1000 bytes, shown as 1 MB.
    selected = selectedStorageRows(rows, {"list.3", "list.6"});
    EXPECT_EQ(rowIds(selected), (std::vector<std::string>{"list.6", "list.3"}));
    EXPECT_EQ(storageDeleteTitle(selected), "Delete 2 items and free about 1 MB?");
    EXPECT_EQ(storageDeleteMessage(selected).substr(0, 16), "They are removed");
    // An id without a row is ignored, so a selection that has outlived its rows selects nothing.
    EXPECT_TRUE(selectedStorageRows(rows, {"list.99"}).empty());
}

TEST(StorageRows, HeaderAndFreedTexts) {
    EXPECT_EQ(storageHeaderTitle(std::nullopt), "Library uses \u2026");
    // The header does include the log: 2000000 + 500000 bytes. Units are decimal.
    EXPECT_EQ(storageHeaderTitle(measured(2000000, 0, 500000)), "Library uses 2.5 MB");
    const std::string note = "Sizes are estimates from each list\u2019s number of items.";
    EXPECT_EQ(storageHeaderNote(std::nullopt), note);
    // Exactly 16777216 free bytes (16 MiB) still give the plain note; one byte more brings up the
    // advice to compact.
    EXPECT_EQ(storageHeaderNote(measured(40000000, 16777216)), note);
    EXPECT_EQ(storageHeaderNote(measured(40000000, 16777217)),
              "16.8 MB of it is free space left by deleted lists. Compact gives it back.");
    EXPECT_EQ(storageFreedText(1000, measured(1000, 0)), "Nothing more to free.");
    // A library that grew meanwhile reads as nothing freed, never as a negative amount.
    EXPECT_EQ(storageFreedText(1000, measured(2000, 0)), "Nothing more to free.");
    EXPECT_EQ(storageFreedText(3000000, measured(1000000, 0)), "Freed 2 MB.");
}

}  // namespace
}  // namespace kel
