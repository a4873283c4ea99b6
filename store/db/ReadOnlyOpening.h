// How a database in write-ahead-log mode is opened by a process that only
// reads it, without writing anything beside it that a later writer would
// trip over.
//
// A WAL reader normally shares the writer's index of the log (the "-shm"
// file, created with the "-wal" file when missing): that is what keeps a
// read correct while a writer commits and checkpoints. The choice:
//
// - queryOnly: when this process may write both the database file and its
//   folder, a connection opened for writing but refusing every change
//   (PRAGMA query_only). It takes part in the log as any connection does,
//   and, unlike a read-only connection, the last one to close removes the
//   log files it made, so reading leaves nothing beside the library.
// - shared: the normal read-only connection, when the log files can't be
//   made here but both already exist (a writer has the library open, or
//   one died with it open): SQLite reads the existing index read-only, or
//   rebuilds it in private memory from the log when it can't trust it, and
//   stays correct while that writer runs. It creates nothing.
// - immutable: SQLite's "immutable" mode, no locks and no log, when the log
//   files can't be made here and there is no log: then no writer of this
//   user has the library open (every open connection keeps the log file),
//   and none can start (it could not make the log either). A user allowed
//   to write what this user can't could still start writing during the
//   read; such a library is on read-only media or belongs to someone else,
//   and reads are short, so that race is accepted.
//
// Creating the log files while the database file is read-only is never
// done: SQLite would make them read-only too, and a later writer (after the
// user gives write permission back) would fail on the read-only index.
#pragma once

#include "model/FilePath.h"

namespace kel::db {

enum class ReadOnlyMode { queryOnly, shared, immutable };

// Looks at the file, its folder and its log files now.
ReadOnlyMode readOnlyModeFor(const FilePath& database);
// The mode that makes no file at all, for a disk that has no room left:
// shared where a log with frames exists (its index only read, or rebuilt in
// private memory), else immutable (an empty log holds nothing committed).
ReadOnlyMode readOnlyModeCreatingNothing(const FilePath& database);

}  // namespace kel::db
