// The library's file format: the stored metadata columns of `file`, the
// statement shapes built from them, and the migrations that create and
// evolve the schema. Everything here is read back by every later build, so
// none of it changes once released; new structure comes as a new migration.
#pragma once

#include <array>
#include <bitset>
#include <string>
#include <string_view>

#include "model/Column.h"

namespace kel::schema {

// "c_" + the column's raw value, in registry order (position = column number).
const std::array<std::string, kColumnCount>& storedColumnNames();
inline size_t storedColumnPosition(ColumnID id) {
    return index(id);
}

// "id, root, kind, flags, url, c_name, …, c_caption, inode, vol": the cell of
// stored column i is result column 5 + i; inode and vol are 76 and 77.
const std::string& recordColumnList();
inline constexpr int kRecordInodeColumn = 76;
inline constexpr int kRecordVolColumn = 77;

// The row insert of the list writer: 81 parameters; 1–8 the fixed columns,
// 9 + i stored column i, 80 inode, 81 vol.
const std::string& rowInsertSQL();
inline constexpr int kRowInsertParameterCount = 81;
inline constexpr int kRowInsertFirstCell = 9;
inline constexpr int kRowInsertInode = 80;
inline constexpr int kRowInsertVol = 81;

// The stored columns one row has a cell for.
using CellMask = std::bitset<kColumnCount>;
// The row insert that names only the cells in `present`, so the columns a
// row lacks cost nothing to bind and stay NULL: parameters 1–8 the fixed
// columns, then the present cells in column order, then inode and vol.
std::string rowInsertSQL(const CellMask& present);

// The schema version this build writes and understands; a library whose
// meta row holds a larger number is refused before anything is migrated.
inline constexpr int64_t kSchemaVersion = 1;

// Migration identifiers in registration order.
inline constexpr std::string_view kMigrationV1 = "v1";
inline constexpr std::string_view kMigrationFolderKindTotals = "folder-kind-totals";
inline constexpr std::string_view kMigrationFileFolderIndex = "file-folder-index";
inline constexpr std::string_view kMigrationFolderHistory = "folder-history";
inline constexpr std::string_view kMigrationFolderChildrenIndex = "folder-children-index";
inline constexpr std::string_view kMigrationSnapshotIdentityIndex = "snapshot-identity-index";
inline constexpr std::string_view kMigrationListViewIndexes = "list-view-indexes";
inline constexpr std::string_view kMigrationTrigram = "trigram";
inline constexpr std::string_view kMigrationListViewOrders = "list-view-orders";
inline constexpr std::string_view kMigrationFolderExtremes = "folder-extremes";
inline constexpr std::string_view kMigrationListNames = "list-names";
inline constexpr std::string_view kMigrationFolderRowIndex = "folder-row-index";
inline constexpr std::string_view kMigrationListAttributes = "list-attributes";
inline constexpr std::string_view kMigrationNameIndexesDropped = "name-indexes-dropped";
inline constexpr std::string_view kMigrationLinkedFileTotals = "linked-file-totals";

// The CREATE statements of the first migration.
std::string createListTableSQL();
std::string createFolderTableSQL();
std::string createFileTableSQL();
inline constexpr std::string_view kCreateMetaSQL =
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value) WITHOUT ROWID";
inline constexpr std::string_view kCreateFileFtsSQL =
    "CREATE VIRTUAL TABLE file_fts USING fts5(c_name, content='file', content_rowid='id', "
    "tokenize='unicode61')";
inline constexpr std::string_view kCreateFileTriSQL =
    "CREATE VIRTUAL TABLE file_tri USING fts5(c_name, content='file', content_rowid='id', "
    "tokenize='trigram')";

}  // namespace kel::schema
