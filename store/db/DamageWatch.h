// Who hears that a database file turned out to be damaged. SQLite finds
// damage only where a statement reads a damaged page, which may be any
// read of any layer long after the file opened; each reports it here as
// it fails, and the one observer (the application, which tells the user
// once) hears the file's path. The error itself still goes to the caller.
//
// Threading: any thread; the observer runs on the thread that read.
#pragma once

#include <functional>

#include "model/FilePath.h"

struct sqlite3;

namespace kel::db {

using DamageObserver = std::function<void(const FilePath& database)>;

// Sets the process's observer; nothing removes it.
void setDamageObserver(DamageObserver observer);

// Tells the observer that the main database of `db` is damaged, when
// `code` (a result code, primary or extended) says so: SQLITE_CORRUPT or
// SQLITE_NOTADB.
void reportDamage(sqlite3* db, int code);

}  // namespace kel::db
