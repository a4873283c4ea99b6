// The one error type of the database access layer. A failure reported by
// SQLite keeps its extended result code, SQLite's own message and the SQL it
// happened in, so callers can test the code (BUSY, CORRUPT, NOTADB) instead
// of parsing text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kel::db {

class DatabaseError : public std::runtime_error {
  public:
    static constexpr const char* kNoSpaceText =
        "There is no space left on the disk that holds the library.";

    enum class Kind : uint8_t {
        sqlite,       // SQLite returned an error code
        noRow,        // a query that must return a row returned none
        nestedWrite,  // a write was started on a thread that is already writing
        closed,       // the connection or pool is closed
        readOnly,     // a write asked of a database that can only be read
    };

    // An error SQLite reported: `code` is the extended result code and
    // `sqliteMessage` the text of sqlite3_errmsg (or sqlite3_errstr);
    // `systemError` the error number of the system call behind an I/O error
    // (sqlite3_system_errno), 0 when unknown. An error that comes from a
    // full disk says so in a sentence of its own (kNoSpaceText).
    static DatabaseError sqlite(int code, std::string sqliteMessage, std::string_view sql = {},
                                int systemError = 0);
    static DatabaseError noRow(std::string_view sql);
    static DatabaseError nestedWrite();
    static DatabaseError closed();
    static DatabaseError readOnly();

    Kind kind() const { return kind_; }
    // SQLite's extended result code; 0 for the kinds that are not SQLite's.
    int extendedCode() const { return extendedCode_; }
    // The primary result code: the low 8 bits of the extended code.
    int primaryCode() const { return extendedCode_ & 0xFF; }
    const std::string& sqliteMessage() const { return sqliteMessage_; }
    const std::string& sql() const { return sql_; }

    int systemError() const { return systemError_; }

    bool isBusy() const;  // SQLITE_BUSY: a lock was not granted within the busy time-out
    // The disk that holds the database is full: SQLITE_FULL, or an I/O
    // error whose system call failed with ENOSPC or EDQUOT, or that could
    // not grow the shared-memory index.
    bool isNoSpace() const;
    // The file is damaged: SQLITE_CORRUPT or SQLITE_NOTADB.
    bool isCorrupt() const;
    // The readOnly kind, or SQLite's SQLITE_READONLY (the file, its folder
    // or its log can't be written).
    bool isReadOnly() const;

  private:
    DatabaseError(Kind kind, int code, std::string sqliteMessage, std::string sql,
                  const std::string& text, int systemError = 0)
        : std::runtime_error(text),
          kind_(kind),
          extendedCode_(code),
          systemError_(systemError),
          sqliteMessage_(std::move(sqliteMessage)),
          sql_(std::move(sql)) {}

    Kind kind_;
    int extendedCode_;
    int systemError_;
    std::string sqliteMessage_;
    std::string sql_;
};

}  // namespace kel::db
