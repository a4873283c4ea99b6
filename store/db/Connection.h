// One SQLite connection with its statement cache. A connection is used by one
// thread at a time (the pool and the queue make sure of that), so it opens in
// SQLite's multi-thread mode and keeps no lock of its own.
//
// Statements come from the cache as leases: the lease resets the statement
// and clears its bindings when it goes out of scope, however the scope is
// left. A stepped statement that is never reset keeps its read transaction
// open, which blocks checkpoints and makes removing an SQL function fail.
//
// Cancellation: while a CancellationScope lives, every statement of the
// connection stops with SQLITE_INTERRUPT within a few thousand steps of the
// scope's token being cancelled (SQLite's progress handler, run on the
// connection's own thread), and work the connection's SQL functions or
// callers do between rows can ask isCancelled().
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "store/db/DatabaseError.h"
#include "store/db/Statement.h"

namespace kel::db {

struct ConnectionOptions {
    bool readOnly = false;
    // Create the file when it is missing (ignored when read-only).
    bool create = true;
    // Read the file as it is, taking no locks and ignoring any log beside
    // it (SQLite's "immutable" mode). Only for a read-only connection to a
    // file nobody can be writing (see store/db/ReadOnlyOpening.h).
    bool immutable = false;
    // With readOnly: open the log's shared-memory index only to read it
    // (SQLite's "readonly_shm"), so nothing is written or grown beside the
    // file; SQLite then rebuilds the index in private memory when it can't
    // trust the file's. For a full disk (see store/db/ReadOnlyOpening.h).
    bool readOnlyIndex = false;
    // Refuse every change to the database (PRAGMA query_only), for a
    // connection that is opened for writing only so that SQLite treats it
    // as a full member of the log (see store/db/ReadOnlyOpening.h).
    bool queryOnly = false;
    // Seconds a statement waits for another connection's lock before it
    // fails with SQLITE_BUSY. Negative values and NaN count as 0.
    double busyTimeout = 0;
    // Most idle prepared statements kept per connection.
    size_t statementCacheCapacity = 64;
};

enum class TransactionKind : uint8_t { deferred, immediate, exclusive };

enum class CheckpointMode : uint8_t { passive, full, restart, truncate };

struct CheckpointResult {
    int logFrames = 0;           // frames in the write-ahead log
    int checkpointedFrames = 0;  // frames copied back into the database
};

class Connection;

// A cached statement checked out of its connection. Moves, never copies.
class StatementLease {
  public:
    StatementLease(StatementLease&& o) noexcept;
    StatementLease& operator=(StatementLease&&) = delete;
    StatementLease(const StatementLease&) = delete;
    ~StatementLease();

    Statement& operator*() const { return *statement_; }
    Statement* operator->() const { return statement_; }
    bool step() { return statement_->step(); }
    Row row() const { return statement_->row(); }

  private:
    friend class Connection;
    StatementLease(bool* inUse, Statement* statement, std::unique_ptr<Statement> owned)
        : inUse_(inUse), statement_(statement), owned_(std::move(owned)) {}

    bool* inUse_;  // the cache entry's flag; null for an owned statement
    Statement* statement_;
    // Set when the cached copy was already checked out (a nested use of the
    // same SQL): this lease then owns a statement of its own.
    std::unique_ptr<Statement> owned_;
};

// A scalar SQL function: reads its arguments and sets the result on the
// context. An exception it throws becomes the statement's error.
using ScalarFunction = std::function<void(sqlite3_context*, int, sqlite3_value**)>;

class Connection {
  public:
    // Opens the database at `path` (raw bytes; ":memory:" gives a private
    // in-memory database). Throws DatabaseError.
    static std::unique_ptr<Connection> open(const FilePath& path, const ConnectionOptions& options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    const FilePath& path() const { return path_; }
    bool isReadOnly() const { return readOnly_; }

    // Runs one or more SQL statements without parameters.
    void execute(std::string_view sql);

    // The cached statement for `sql` (prepared on first use).
    StatementLease cached(std::string_view sql);
    // A new statement for SQL that runs once (DDL, generated texts).
    Statement prepare(std::string_view sql);

    // Runs `sql` with the arguments bound in order, ignoring result rows.
    template <class... A>
    void run(std::string_view sql, const A&... arguments) {
        StatementLease s = cached(sql);
        s->bindAll(arguments...);
        s->run();
    }
    // The cached statement for `sql` with the arguments bound, ready to step.
    template <class... A>
    StatementLease query(std::string_view sql, const A&... arguments) {
        StatementLease s = cached(sql);
        s->bindAll(arguments...);
        return s;
    }
    // The first column of the first row; nothing when there is no row (a
    // NULL value reads as nothing when T is an optional).
    template <class T, class... A>
    std::optional<T> fetchOne(std::string_view sql, const A&... arguments) {
        StatementLease s = query(sql, arguments...);
        if (!s.step()) return std::nullopt;
        return s.row().get<T>(0);
    }
    // Like fetchOne, but a missing row is DatabaseError::noRow.
    template <class T, class... A>
    T fetchValue(std::string_view sql, const A&... arguments) {
        StatementLease s = query(sql, arguments...);
        if (!s.step()) throw DatabaseError::noRow(sql);
        return s.row().get<T>(0);
    }
    // The first column of every row.
    template <class T, class... A>
    std::vector<T> fetchColumn(std::string_view sql, const A&... arguments) {
        StatementLease s = query(sql, arguments...);
        std::vector<T> out;
        while (s.step()) out.push_back(s.row().get<T>(0));
        return out;
    }

    // True when a table (or virtual table, or view) of that name exists.
    bool tableExists(std::string_view name);
    // Whether the schema has an index of exactly this name.
    bool indexExists(std::string_view name);

    int64_t lastInsertRowID() const { return sqlite3_last_insert_rowid(db_); }
    int64_t changes() const { return sqlite3_changes64(db_); }
    bool isInTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

    // Runs `body` in one transaction: committed when it returns, rolled back
    // when it throws (the exception goes on to the caller).
    template <class F>
    auto inTransaction(TransactionKind kind, F&& body) -> decltype(body(*this));

    // Checkpoints the write-ahead log of the main database.
    CheckpointResult checkpoint(CheckpointMode mode);

    // Registers (or replaces) a scalar function; `flags` adds to SQLITE_UTF8
    // (SQLITE_DETERMINISTIC, SQLITE_INNOCUOUS, ...).
    void createFunction(const std::string& name, int argumentCount, int flags,
                        ScalarFunction function);
    // Removes a function registered with createFunction. Fails with
    // SQLITE_BUSY while a statement that uses it is still running.
    void removeFunction(const std::string& name, int argumentCount);

    // Resets every running statement whose SQL contains `fragment` and
    // finalizes the idle cached ones. Run before an SQL function is removed
    // or registered anew: SQLite refuses to change a function while a
    // statement using it runs, and a cached plan must not outlive the
    // registration it was prepared under.
    void finishStatementsUsing(std::string_view fragment);

    size_t cachedStatementCount() const { return cache_.size(); }

    // Throws the connection's current error for result code `code`.
    [[noreturn]] void fail(int code, std::string_view sql = {}) const;

    // Makes `token` stop the connection's statements while the scope lives
    // (see the top of this file). Scopes nest; the connection counts as
    // cancelled while any live scope's token is. Made and destroyed on the
    // thread using the connection.
    class CancellationScope {
      public:
        CancellationScope(Connection& connection, CancellationToken token);
        ~CancellationScope();
        CancellationScope(const CancellationScope&) = delete;
        CancellationScope& operator=(const CancellationScope&) = delete;

      private:
        Connection& connection_;
    };
    // True when the token of a live scope is cancelled.
    bool isCancelled() const;
    // The tokens of the live scopes, innermost last: for work the
    // connection's statements hand to other threads.
    const std::vector<CancellationToken>& cancellationTokens() const { return cancellations_; }
    // CancellationError when isCancelled().
    void throwIfCancelled() const {
        if (isCancelled()) throw CancellationError();
    }
    // Runs `body`; a statement the scope's cancellation interrupted ends it
    // with CancellationError rather than with the database's error.
    template <class F>
    auto withCancellation(const CancellationToken& token, F&& body) -> decltype(body());

  private:
    Connection(sqlite3* db, FilePath path, bool readOnly, size_t capacity)
        : db_(db), path_(std::move(path)), readOnly_(readOnly), capacity_(capacity) {}

    struct CacheEntry {
        std::unique_ptr<Statement> statement;
        bool inUse = false;
        uint64_t lastUse = 0;
    };
    void evictIfFull();
    void beginTransaction(TransactionKind kind);
    void commit();
    void rollbackQuietly() noexcept;

    sqlite3* db_;
    FilePath path_;
    bool readOnly_;
    size_t capacity_;
    uint64_t useClock_ = 0;
    // Looked up by string_view, so a cache hit allocates nothing.
    struct SqlHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, CacheEntry, SqlHash, std::equal_to<>> cache_;
    // Tokens of the live cancellation scopes, innermost last.
    std::vector<CancellationToken> cancellations_;
};

template <class F>
auto Connection::withCancellation(const CancellationToken& token, F&& body) -> decltype(body()) {
    token.throwIfCancelled();
    if (!token.canBeCancelled()) return body();
    CancellationScope scope(*this, token);
    try {
        return body();
    } catch (const DatabaseError& e) {
        // SQLite reports a stop by the progress handler as an interrupt (or
        // as the error of a function that saw the cancellation first).
        if (token.isCancelled()) throw CancellationError();
        throw;
    }
}

template <class F>
auto Connection::inTransaction(TransactionKind kind, F&& body) -> decltype(body(*this)) {
    beginTransaction(kind);
    try {
        if constexpr (std::is_void_v<decltype(body(*this))>) {
            body(*this);
            commit();
        } else {
            auto result = body(*this);
            commit();
            return result;
        }
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}

}  // namespace kel::db
