// Reading `file` rows back as the FileRecords the list writer received:
// the same record number, cells, URL, kind, flags, scan root, issues and
// identity. A full read loads every stored column; a projected read
// (RecordColumns) loads only the columns asked for, plus what rebuilding
// the URL and the identity needs.
#pragma once

#include <string>
#include <vector>

#include "model/Column.h"

namespace kel {

struct RecordColumns {
    // The requested columns without `path`, each once, in order of first
    // appearance, with their value types.
    std::vector<ColumnID> columns;
    std::vector<ColumnValueType> types;
    // "id, root, kind, flags, url, c_path, <c_ of each column>, inode, vol":
    // kept column i is result column 6 + i, inode and vol follow them.
    std::string selectList;
    bool includesPath = false;

    explicit RecordColumns(const std::vector<ColumnID>& requested);

    int inodeColumn() const { return 6 + int(columns.size()); }
};

}  // namespace kel
