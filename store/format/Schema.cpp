/*
 * Builds the SQL texts that create the list, folder and file tables and that insert and read file
 * rows. The stored cell columns are not spelled out here: their names come from the column
 * registry, and the file table, the record column list and both inserts take them in the same
 * index order. Code that binds parameters or reads results by position depends on that order.
 */
#include "store/format/Schema.h"

namespace kel::schema {

const std::array<std::string, kColumnCount>& storedColumnNames() {
    static const std::array<std::string, kColumnCount> names = [] {
        std::array<std::string, kColumnCount> out;
        // Placed by index(id) and not by the order of the loop, so entry i belongs to bit i of a
        // CellMask. The "c_" prefix keeps these names apart from fixed columns such as kind or
        // url.
        for (ColumnID id : ColumnRegistry::allColumns())
            out[index(id)] = "c_" + std::string(rawValue(id));
        return out;
    }();
    return names;
}

namespace {

std::string joinedStoredColumns() {
    std::string out;
    for (const std::string& name : storedColumnNames()) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

}  // namespace

const std::string& recordColumnList() {
    // Five fixed columns come first, so the stored column with index i is result column 5 + i,
    // counted from 0.
    static const std::string text =
        "id, root, kind, flags, url, " + joinedStoredColumns() + ", inode, vol";
    return text;
}

const std::string& rowInsertSQL() {
    static const std::string text = [] {
        std::string sql =
            "INSERT INTO file (id, root, kind, flags, folder_id, ext, name_key, url, " +
            joinedStoredColumns() + ", inode, vol) VALUES (";
        // The count must equal the eight fixed columns, the stored columns, inode and vol
        // together; SQLite refuses to prepare an INSERT whose values and columns differ in number.
        for (int i = 0; i < kRowInsertParameterCount; ++i) sql += i == 0 ? "?" : ", ?";
        sql += ")";
        return sql;
    }();
    return text;
}

std::string rowInsertSQL(const CellMask& present) {
    std::string columns = "id, root, kind, flags, folder_id, ext, name_key, url";
    std::string parameters = "?, ?, ?, ?, ?, ?, ?, ?";
    for (size_t i = 0; i < kColumnCount; ++i) {
        // An absent column gets no parameter, which moves the later ones up: with two columns
        // present they are parameters 9 and 10, inode is 11 and vol 12. The columns left out
        // become NULL.
        if (!present[i]) continue;
        columns += ", " + storedColumnNames()[i];
        parameters += ", ?";
    }
    return "INSERT INTO file (" + columns + ", inode, vol) VALUES (" + parameters + ", ?, ?)";
}

std::string createListTableSQL() {
    // With AUTOINCREMENT SQLite does not give the id of a deleted list to a new one, so an old id
    // cannot come to mean another list.
    return "CREATE TABLE list (\n"
           "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
           "  name TEXT NOT NULL,\n"
           "  roots TEXT NOT NULL,\n"
           "  profile TEXT,\n"
           "  query TEXT,\n"
           "  generator TEXT,\n"
           "  created REAL NOT NULL,\n"
           "  finished REAL,\n"
           "  state INTEGER NOT NULL DEFAULT 0,\n"
           "  saved INTEGER NOT NULL DEFAULT 0,\n"
           "  file_count INTEGER NOT NULL DEFAULT 0,\n"
           "  folder_row_count INTEGER NOT NULL DEFAULT 0,\n"
           "  folder_count INTEGER NOT NULL DEFAULT 0,\n"
           "  total_bytes INTEGER NOT NULL DEFAULT 0,\n"
           "  name_key_kind TEXT NOT NULL,\n"
           "  name_key_version TEXT NOT NULL,\n"
           "  name_key_locale TEXT NOT NULL,\n"
           "  column_types BLOB NOT NULL,\n"
           "  indexed INTEGER NOT NULL DEFAULT 0\n"
           ")";
}

std::string createFolderTableSQL() {
    // The counts, byte totals and dates may be NULL, so a figure that is not recorded differs from
    // a recorded 0.
    return "CREATE TABLE folder (\n"
           "  id INTEGER PRIMARY KEY,\n"
           "  list_id INTEGER NOT NULL,\n"
           "  parent_id INTEGER,\n"
           "  row_id INTEGER,\n"
           "  root INTEGER NOT NULL,\n"
           "  name TEXT NOT NULL,\n"
           "  name_key BLOB NOT NULL,\n"
           "  depth INTEGER NOT NULL,\n"
           "  path TEXT NOT NULL,\n"
           "  rel_path TEXT NOT NULL,\n"
           "  order_key BLOB NOT NULL,\n"
           "  flags INTEGER NOT NULL DEFAULT 0,\n"
           "  direct_files INTEGER,\n"
           "  total_files INTEGER,\n"
           "  direct_folders INTEGER,\n"
           "  total_folders INTEGER,\n"
           "  direct_bytes INTEGER,\n"
           "  total_bytes INTEGER,\n"
           "  newest_modified REAL,\n"
           "  oldest_modified REAL\n"
           ")";
}

std::string createFileTableSQL() {
    // The stored columns are declared without a type, so SQLite converts nothing on insert and a
    // cell keeps the storage class it was bound with.
    return "CREATE TABLE file (\n"
           "  id INTEGER PRIMARY KEY,\n"
           "  root INTEGER NOT NULL,\n"
           "  kind INTEGER NOT NULL,\n"
           "  flags INTEGER NOT NULL,\n"
           "  folder_id INTEGER,\n"
           "  ext TEXT NOT NULL,\n"
           "  name_key BLOB NOT NULL,\n"
           "  url TEXT,\n"
           "  " +
           joinedStoredColumns() + "\n)";
}

}  // namespace kel::schema
