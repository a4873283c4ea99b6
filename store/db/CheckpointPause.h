// Holds off the automatic checkpoints of a connection's write-ahead log for
// as long as it lives. A writer appending many transactions in a row would
// otherwise copy the log back into the database after almost every commit;
// it checkpoints on its own schedule instead.
#pragma once

#include <sqlite3.h>

#include "store/db/Connection.h"

namespace kel::db {

class CheckpointPause {
  public:
    explicit CheckpointPause(Connection& c) : db_(c.handle()) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA wal_autocheckpoint", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            pages_ = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        sqlite3_wal_autocheckpoint(db_, 0);
    }
    ~CheckpointPause() { sqlite3_wal_autocheckpoint(db_, pages_); }
    CheckpointPause(const CheckpointPause&) = delete;
    CheckpointPause& operator=(const CheckpointPause&) = delete;

  private:
    sqlite3* db_;
    int pages_ = 1000;  // SQLite's default, should the setting be unreadable
};

}  // namespace kel::db
