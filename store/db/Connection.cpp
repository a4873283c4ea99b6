/*
 * Wraps one SQLite handle: opening and closing it, running SQL, caching statements, cancelling,
 * transactions, checkpoints and SQL functions. Text goes through prepare or, for repeated SQL,
 * through cached, which marks an entry as in use and hands out a lease whose destructor resets the
 * statement and clears the mark. Eviction and finishStatementsUsing leave marked entries in the
 * cache, since live leases point into them. After opening, failed SQLite calls mostly end in fail,
 * which turns the handle's current error into a DatabaseError, so it must run before another call
 * replaces that error.
 */
#include "store/db/Connection.h"

#include <cmath>
#include <limits>

#include "store/db/DamageWatch.h"

namespace kel::db {

namespace {

// Rounds up, so a tiny wait such as 0.0004 s becomes 1 ms instead of 0, which would mean no
// waiting. Values too large for int, infinity included, become the largest int.
int busyTimeoutMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0;  // negative and NaN
    double ms = seconds * 1000.0;
    if (ms >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(std::ceil(ms));
}

// Lets the callable travel through SQLite as one plain pointer; SQLite holds it until it calls
// destroyFunction.
struct FunctionBox {
    ScalarFunction function;
};

// No exception may unwind through SQLite's C frames, so each becomes the statement's error.
// Running out of memory is caught first because bad_alloc is also a std::exception.
void callFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* box = static_cast<FunctionBox*>(sqlite3_user_data(context));
    try {
        box->function(context, argc, argv);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "unknown error in SQL function", -1);
    }
}

void destroyFunction(void* p) {
    delete static_cast<FunctionBox*>(p);
}

}  // namespace

StatementLease::StatementLease(StatementLease&& o) noexcept
    : inUse_(o.inUse_), statement_(o.statement_), owned_(std::move(o.owned_)) {
    // The emptied source must neither reset the statement nor clear the mark that now belongs to
    // the new lease.
    o.inUse_ = nullptr;
    o.statement_ = nullptr;
}

StatementLease::~StatementLease() {
    if (!statement_) return;
    // The reset comes before the mark is cleared, so a free cache entry is never mid-run. A
    // statement the lease owns has no mark and is finalized with owned_.
    statement_->reset();
    if (inUse_) *inUse_ = false;
}

namespace {

// SQLite's memory statistics take a process-wide lock on every allocation,
// which a writer inserting rows pays many times per row; nothing here reads
// them. It can be switched off only before SQLite starts, so this runs
// before the first connection opens (later it changes nothing).
void configureSQLiteOnce() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

// A "file:" URI of the path's bytes, every byte but unreserved ones and "/"
// percent-encoded, so no name can add or change a URI parameter. An absolute
// path gets an empty authority, so one starting with "//" names no host.
std::string fileURI(const FilePath& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = path.bytes().starts_with('/') ? "file://" : "file:";
    for (char ch : path.bytes()) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '/' || b == '-' || b == '.' || b == '_' || b == '~') {
            uri += ch;
        } else {
            uri += '%';
            uri += hex[b >> 4];
            uri += hex[b & 0xF];
        }
    }
    return uri;
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const FilePath& path,
                                             const ConnectionOptions& options) {
    configureSQLiteOnce();
    // Multi-thread mode: the connection is never used by two threads at once.
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (options.readOnly)
        flags |= SQLITE_OPEN_READONLY;
    else
        flags |= SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0);
    std::string name = path.bytes();
    // Both special modes need a read-only connection and are otherwise ignored; immutable wins
    // when both are set.
    if (options.immutable && options.readOnly) {
        flags |= SQLITE_OPEN_URI;
        name = fileURI(path) + "?immutable=1";
    } else if (options.readOnlyIndex && options.readOnly) {
        flags |= SQLITE_OPEN_URI;
        name = fileURI(path) + "?readonly_shm=1";
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the error and has to be
        // closed. Everything is read from it before that; it is null only when SQLite could not
        // allocate it.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        int code = db ? sqlite3_extended_errcode(db) : rc;
        const int system = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close_v2(db);
        throw DatabaseError::sqlite(code, message + ": " + path.text(), {}, system);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMilliseconds(options.busyTimeout));
    // No Connection owns the handle yet, so a failure here has to close it by hand.
    if (options.queryOnly) {
        rc = sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = sqlite3_errmsg(db);
            int code = sqlite3_extended_errcode(db);
            const int system = sqlite3_system_errno(db);
            sqlite3_close_v2(db);
            throw DatabaseError::sqlite(code, message + ": " + path.text(), {}, system);
        }
    }
    return std::unique_ptr<Connection>(
        new Connection(db, path, options.readOnly, options.statementCacheCapacity));
}

Connection::~Connection() {
    cache_.clear();  // finalizes every cached statement first
    // If a statement from prepare is still alive, SQLite puts off the real close until it is
    // finalized.
    sqlite3_close_v2(db_);
}

namespace {

// SQLite's progress handler: a non-zero answer interrupts the running
// statement.
int stopWhenCancelled(void* connection) {
    return static_cast<const Connection*>(connection)->isCancelled() ? 1 : 0;
}

// Virtual-machine steps between two looks at the tokens: far below a
// millisecond of work, and an atomic load or two each time.
constexpr int kStepsBetweenLooks = 1000;

}  // namespace

Connection::CancellationScope::CancellationScope(Connection& connection, CancellationToken token)
    : connection_(connection) {
    // Only the outermost scope installs the handler: it looks at the whole token list, so nested
    // scopes just add theirs.
    if (connection_.cancellations_.empty())
        sqlite3_progress_handler(connection_.db_, kStepsBetweenLooks, stopWhenCancelled,
                                 &connection_);
    connection_.cancellations_.push_back(std::move(token));
}

Connection::CancellationScope::~CancellationScope() {
    // Removes the last token, whichever scope is ending, so scopes must end in the reverse order
    // of their making.
    connection_.cancellations_.pop_back();
    if (connection_.cancellations_.empty())
        sqlite3_progress_handler(connection_.db_, 0, nullptr, nullptr);
}

bool Connection::isCancelled() const {
    return anyCancelled(cancellations_);
}

void Connection::fail(int code, std::string_view sql) const {
    int extended = sqlite3_extended_errcode(db_);
    // The handle's extended code is used only if its low byte agrees with the code in hand. For 5
    // (busy), 517 is kept because 517 & 0xFF is 5; an unrelated leftover gives way to the plain
    // code.
    if ((extended & 0xFF) != (code & 0xFF)) extended = code;
    reportDamage(db_, extended);
    throw DatabaseError::sqlite(extended, sqlite3_errmsg(db_), sql, sqlite3_system_errno(db_));
}

void Connection::execute(std::string_view sql) {
    // Statement by statement, so an error names the statement that failed.
    std::string text(sql);
    const char* rest = text.c_str();
    while (*rest) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        // Each statement is prepared only after the one before it has run, so it can use a table
        // that one created.
        int rc = sqlite3_prepare_v2(db_, rest, -1, &raw, &tail);
        if (rc != SQLITE_OK) fail(rc, rest);
        Statement statement(raw);
        rest = tail;
        if (!raw) continue;  // white space or a comment
        statement.run();
    }
}

Statement Connection::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &raw, &tail);
    if (rc != SQLITE_OK) fail(rc, sql);
    if (!raw) throw DatabaseError::sqlite(SQLITE_MISUSE, "no SQL statement in the text", sql);
    Statement statement(raw);
    // One statement per text: trailing SQL would be silently ignored.
    for (const char* p = tail; p && p < sql.data() + sql.size(); ++p) {
        // Only blanks and semicolons may follow. Even a trailing comment is refused: "SELECT 1; --
        // x" throws at the first dash.
        if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';')
            throw DatabaseError::sqlite(SQLITE_MISUSE, "more than one SQL statement in the text",
                                        sql);
    }
    return statement;
}

StatementLease Connection::cached(std::string_view sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        // The same SQL is already running further out. Sharing its statement would reset that
        // outer loop, so this lease gets a private one that never enters the cache.
        if (it->second.inUse) {
            auto own = std::make_unique<Statement>(prepare(sql));
            Statement* p = own.get();
            return StatementLease(nullptr, p, std::move(own));
        }
        it->second.inUse = true;
        it->second.lastUse = ++useClock_;
        return StatementLease(&it->second.inUse, it->second.statement.get(), nullptr);
    }
    // Prepared before anything is evicted, so faulty SQL throws with the cache unchanged.
    auto statement = std::make_unique<Statement>(prepare(sql));
    evictIfFull();
    // The lease keeps a pointer into this entry, which stays valid as the map grows because
    // unordered_map never moves its elements.
    CacheEntry& entry = cache_.try_emplace(std::string(sql)).first->second;
    entry.statement = std::move(statement);
    entry.inUse = true;
    entry.lastUse = ++useClock_;
    return StatementLease(&entry.inUse, entry.statement.get(), nullptr);
}

void Connection::evictIfFull() {
    // Stops below the capacity to leave room for the entry about to be added: with 64 of 64 held,
    // one goes. A capacity of 0 drops every idle entry each time.
    while (cache_.size() >= capacity_ && !cache_.empty()) {
        auto victim = cache_.end();
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (it->second.inUse) continue;
            if (victim == cache_.end() || it->second.lastUse < victim->second.lastUse) victim = it;
        }
        if (victim == cache_.end()) return;  // all checked out: grow past the capacity
        cache_.erase(victim);
    }
}

void Connection::finishStatementsUsing(std::string_view fragment) {
    // Walks all statements of the handle, including those outside the cache. They are only reset
    // here, since finalizing one would break the walk; a lease caught by this starts over at its
    // next step.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s)) {
        const char* sql = sqlite3_sql(s);
        if (sqlite3_stmt_busy(s) && sql &&
            std::string_view(sql).find(fragment) != std::string_view::npos)
            sqlite3_reset(s);
    }
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (!it->second.inUse && it->first.find(fragment) != std::string::npos)
            it = cache_.erase(it);
        else
            ++it;
    }
}

// Matches the name's case exactly, whereas tableExists ignores it.
bool Connection::indexExists(std::string_view name) {
    return fetchOne<int64_t>("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?", name)
        .has_value();
}

bool Connection::tableExists(std::string_view name) {
    return fetchOne<int64_t>(
               "SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ? "
               "COLLATE NOCASE LIMIT 1",
               name)
        .has_value();
}

void Connection::beginTransaction(TransactionKind kind) {
    switch (kind) {
        case TransactionKind::deferred:
            run("BEGIN DEFERRED");
            break;
        case TransactionKind::immediate:
            run("BEGIN IMMEDIATE");
            break;
        case TransactionKind::exclusive:
            run("BEGIN EXCLUSIVE");
            break;
    }
}

// Can fail, for instance when busy, with the transaction still open; inTransaction then rolls it
// back.
void Connection::commit() {
    run("COMMIT");
}

void Connection::rollbackQuietly() noexcept {
    // SQLite may already have rolled back on its own (some errors do).
    if (!isInTransaction()) return;
    // run may throw while preparing or running the statement, so a second attempt goes straight to
    // SQLite and its result is ignored.
    try {
        run("ROLLBACK");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

CheckpointResult Connection::checkpoint(CheckpointMode mode) {
    int m = SQLITE_CHECKPOINT_PASSIVE;
    switch (mode) {
        case CheckpointMode::passive:
            m = SQLITE_CHECKPOINT_PASSIVE;
            break;
        case CheckpointMode::full:
            m = SQLITE_CHECKPOINT_FULL;
            break;
        case CheckpointMode::restart:
            m = SQLITE_CHECKPOINT_RESTART;
            break;
        case CheckpointMode::truncate:
            m = SQLITE_CHECKPOINT_TRUNCATE;
            break;
    }
    CheckpointResult result;
    // A passive checkpoint that copies only part, say 60 of 100 frames, still succeeds, so callers
    // must compare the two counts. The other modes throw when blocked. Outside WAL mode both
    // counts are -1.
    int rc =
        sqlite3_wal_checkpoint_v2(db_, "main", m, &result.logFrames, &result.checkpointedFrames);
    if (rc != SQLITE_OK) fail(rc, "checkpoint");
    return result;
}

void Connection::createFunction(const std::string& name, int argumentCount, int flags,
                                ScalarFunction function) {
    auto* box = new FunctionBox{std::move(function)};
    // SQLite calls destroyFunction on failure too, so the box never leaks.
    int rc = sqlite3_create_function_v2(db_, name.c_str(), argumentCount, SQLITE_UTF8 | flags, box,
                                        callFunction, nullptr, nullptr, destroyFunction);
    if (rc != SQLITE_OK) fail(rc, name);
}

void Connection::removeFunction(const std::string& name, int argumentCount) {
    // Null callbacks delete the function. Name, argument count and encoding must match the
    // registration, and SQLite then frees its box through destroyFunction.
    int rc = sqlite3_create_function_v2(db_, name.c_str(), argumentCount, SQLITE_UTF8, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc, name);
}

}  // namespace kel::db
