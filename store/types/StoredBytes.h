// How the store keeps file-system names and paths, and its identifiers, in
// SQLite.
//
// Linux names are bytes and need not be UTF-8. A name or path is bound as
// TEXT when its bytes are well-formed UTF-8 (almost always), and as a BLOB
// of the exact bytes otherwise; reading takes the stored bytes of either
// class, so the exact bytes come back for every file-system call. The same
// rule binds the values a lookup compares with, so `path = ?` finds both
// kinds. Sorting never uses these columns: names sort by their name keys,
// folders by their order keys, and the full-text index reads the name cell,
// which is always text (the lossy UTF-8 form).
#pragma once

#include <string_view>

#include "model/FilePath.h"
#include "store/db/Statement.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

// TEXT when `bytes` is well-formed UTF-8, else a BLOB of the same bytes.
void bindFileSystemBytes(db::Statement& statement, int index, std::string_view bytes);

// The bytes of a TEXT or BLOB column (empty for NULL).
std::string readFileSystemBytes(const db::Row& row, int column);
inline FilePath readFilePath(const db::Row& row, int column) {
    return FilePath(readFileSystemBytes(row, column));
}

inline void bindArgument(db::Statement& s, int i, const FilePath& path) {
    bindFileSystemBytes(s, i, path.bytes());
}
inline void bindArgument(db::Statement& s, int i, ListID id) {
    s.bindInt64(i, id.rawValue);
}
inline void bindArgument(db::Statement& s, int i, RowID id) {
    s.bindInt64(i, id.rawValue);
}
inline void bindArgument(db::Statement& s, int i, FolderID id) {
    s.bindInt64(i, id.rawValue);
}
inline void bindArgument(db::Statement& s, int i, TrackedFolderID id) {
    s.bindInt64(i, id.rawValue);
}

}  // namespace kel

namespace kel::db::detail {

template <>
struct RowReader<FilePath> {
    static FilePath read(const Row& r, int c) { return readFilePath(r, c); }
};
template <>
struct RowReader<ListID> {
    static ListID read(const Row& r, int c) { return ListID(r.int64(c)); }
};
template <>
struct RowReader<RowID> {
    static RowID read(const Row& r, int c) { return RowID(r.int64(c)); }
};
template <>
struct RowReader<FolderID> {
    static FolderID read(const Row& r, int c) { return FolderID(r.int64(c)); }
};
template <>
struct RowReader<TrackedFolderID> {
    static TrackedFolderID read(const Row& r, int c) { return TrackedFolderID(r.int64(c)); }
};

}  // namespace kel::db::detail
