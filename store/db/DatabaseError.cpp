/*
 * Builds each kind of DatabaseError in a factory of its own and answers questions about the
 * finished error. The sqlite factory and isNoSpace share one test for a full disk, so the text a
 * user reads and the answer a caller gets agree.
 */
#include "store/db/DatabaseError.h"

#include <sqlite3.h>

#include <cerrno>

namespace kel::db {

namespace {

bool noSpaceCode(int code, int systemError) {
    const int primary = code & 0xFF;
    if (primary == SQLITE_FULL) return true;
    if (primary != SQLITE_IOERR) return false;
    // The system error tells a full disk from other I/O errors. SQLITE_IOERR_SHMSIZE needs the
    // whole code: 4874 & 0xFF is 10, plain SQLITE_IOERR.
    return systemError == ENOSPC || systemError == EDQUOT || code == SQLITE_IOERR_SHMSIZE;
}

}  // namespace

DatabaseError DatabaseError::sqlite(int code, std::string sqliteMessage, std::string_view sql,
                                    int systemError) {
    if (sqliteMessage.empty()) sqliteMessage = sqlite3_errstr(code);
    // The statement stays in sql() for logs and tests; the text is what a
    // user may see, so it never carries SQL.
    std::string text = noSpaceCode(code, systemError)
                           ? std::string(kNoSpaceText)
                           : "SQLite error " + std::to_string(code) + ": " + sqliteMessage;
    // The text must be complete before this move empties sqliteMessage.
    return DatabaseError(Kind::sqlite, code, std::move(sqliteMessage), std::string(sql), text,
                         systemError);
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
    // An error from readOnly() carries code 0, so its kind is tested; SQLite's own refusal shows
    // only in the code.
    return kind_ == Kind::readOnly || (kind_ == Kind::sqlite && primaryCode() == SQLITE_READONLY);
}

bool DatabaseError::isNoSpace() const {
    return kind_ == Kind::sqlite && noSpaceCode(extendedCode_, systemError_);
}

bool DatabaseError::isCorrupt() const {
    return kind_ == Kind::sqlite &&
           (primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB);
}

bool DatabaseError::isBusy() const {
    // The primary code also matches extended forms: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is
    // 5, SQLITE_BUSY.
    return kind_ == Kind::sqlite && primaryCode() == SQLITE_BUSY;
}

}  // namespace kel::db
