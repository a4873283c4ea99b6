#include "store/db/DatabaseError.h"

#include <sqlite3.h>

namespace kel::db {

DatabaseError DatabaseError::sqlite(int code, std::string sqliteMessage, std::string_view sql) {
    if (sqliteMessage.empty()) sqliteMessage = sqlite3_errstr(code);
    // The statement stays in sql() for logs and tests; the text is what a
    // user may see, so it never carries SQL.
    std::string text = "SQLite error " + std::to_string(code) + ": " + sqliteMessage;
    return DatabaseError(Kind::sqlite, code, std::move(sqliteMessage), std::string(sql), text);
}

DatabaseError DatabaseError::noRow(std::string_view sql) {
    return DatabaseError(Kind::noRow, 0, {}, std::string(sql), "The query returned no row.");
}

DatabaseError DatabaseError::nestedWrite() {
    return DatabaseError(Kind::nestedWrite, 0, {}, {},
                         "A database write was started inside another write on the same thread.");
}

DatabaseError DatabaseError::closed() {
    return DatabaseError(Kind::closed, 0, {}, {}, "The database connection is closed.");
}

DatabaseError DatabaseError::readOnly() {
    return DatabaseError(Kind::readOnly, 0, {}, {}, "The database can only be read.");
}

bool DatabaseError::isReadOnly() const {
    return kind_ == Kind::readOnly || (kind_ == Kind::sqlite && primaryCode() == SQLITE_READONLY);
}

bool DatabaseError::isBusy() const {
    return kind_ == Kind::sqlite && primaryCode() == SQLITE_BUSY;
}

}  // namespace kel::db
