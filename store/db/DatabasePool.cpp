#include "store/db/DatabasePool.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "store/db/ReadOnlyOpening.h"
#include "store/db/WriterWatch.h"

namespace kel::db {

namespace {

// The tests' watch of writes; the flag keeps writes without one off the lock.
std::atomic<bool> poolWriterWatched{false};
std::mutex poolWriterWatchMutex;
std::function<void()>& poolWriterWatch() {
    static std::function<void()> watch;
    return watch;
}

// What the current thread holds of which pool, so nested calls can be told
// apart from calls of other threads.
struct ThreadUse {
    const void* pool;
    Connection* reader;  // null for a writer entry
};
thread_local std::vector<ThreadUse> threadUses;

Connection* readerHeldByThisThread(const void* pool) {
    for (const ThreadUse& u : threadUses)
        if (u.pool == pool && u.reader) return u.reader;
    return nullptr;
}

bool writerHeldByThisThread(const void* pool) {
    return std::any_of(threadUses.begin(), threadUses.end(),
                       [&](const ThreadUse& u) { return u.pool == pool && !u.reader; });
}

void forgetThreadUse(const void* pool, Connection* reader) {
    for (auto it = threadUses.end(); it != threadUses.begin();) {
        --it;
        if (it->pool == pool && it->reader == reader) {
            threadUses.erase(it);
            return;
        }
    }
}

}  // namespace

DatabasePool::DatabasePool(FilePath path, PoolConfiguration configuration)
    : path_(std::move(path)),
      configuration_(std::move(configuration)),
      maximumReaders_(std::max(1, configuration_.maximumReaderCount)) {
    readerOptions_.readOnly = true;
    readerOptions_.create = false;
    readerOptions_.busyTimeout = configuration_.busyTimeout;
    readerOptions_.statementCacheCapacity = configuration_.statementCacheCapacity;
    if (configuration_.readOnly) {
        switch (configuration_.createsNothing ? readOnlyModeCreatingNothing(path_)
                                              : readOnlyModeFor(path_)) {
            case ReadOnlyMode::queryOnly:
                readerOptions_.readOnly = false;
                readerOptions_.queryOnly = true;
                break;
            case ReadOnlyMode::shared:
                // Nothing may grow beside the file: its index is only read.
                readerOptions_.readOnlyIndex = configuration_.createsNothing;
                break;
            case ReadOnlyMode::immutable:
                readerOptions_.immutable = true;
                break;
        }
        return;
    }
    writer_ = openConnection(false);
    checkpointer_ = std::make_unique<BackgroundCheckpointer>(path_);
    // Replaces SQLite's automatic checkpoint, which copies the log inside
    // the commit that passes the threshold.
    sqlite3_wal_hook(writer_->handle(), &DatabasePool::logGrew, this);
}

DatabasePool::~DatabasePool() {
    // The checkpointer and the readers first: the writer's close may then
    // checkpoint and remove the log.
    checkpointer_.reset();
    readers_.clear();
    writer_.reset();
}

int DatabasePool::logGrew(void* pool, sqlite3*, const char*, int frames) {
    auto* self = static_cast<DatabasePool*>(pool);
    if (frames >= kCheckpointFrames && !self->checkpointsHeld_) self->requestCheckpoint();
    return SQLITE_OK;
}

void DatabasePool::requestCheckpoint() {
    if (!checkpointer_) return;
    try {
        checkpointer_->request();
    } catch (const std::exception&) {
        // No thread now: a later commit asks again, and the writer's close
        // copies whatever is left.
    }
}

void DatabasePool::requestCheckpointEmptyingLog() {
    if (!checkpointer_) return;
    try {
        checkpointer_->requestEmptyingLog();
    } catch (const std::exception&) {
        // As requestCheckpoint: the writer's close copies what is left.
    }
}

void DatabasePool::waitForCheckpoints() {
    if (checkpointer_) checkpointer_->drain();
}

std::unique_ptr<Connection> DatabasePool::openConnection(bool readOnly) {
    ConnectionOptions options = readerOptions_;
    if (!readOnly) {
        options.readOnly = false;
        options.create = true;
        options.queryOnly = false;
    }
    std::unique_ptr<Connection> c = Connection::open(path_, options);
    if (!readOnly) {
        // SQLite opens a file it may not write read-only without a word;
        // say so now rather than at the first write.
        if (sqlite3_db_readonly(c->handle(), "main") == 1) throw DatabaseError::readOnly();
        // The journal mode is kept in the file: set once by the writer, every
        // later connection finds WAL. An in-memory database answers "memory".
        c->fetchOne<std::string>("PRAGMA journal_mode = WAL");
    }
    if (configuration_.prepareConnection) configuration_.prepareConnection(*c);
    return c;
}

int DatabasePool::openReaderCount() const {
    std::lock_guard lock(readersMutex_);
    return static_cast<int>(readers_.size());
}

void DatabasePool::beginSnapshot(Connection& c) {
    // BEGIN DEFERRED takes no snapshot until the first read; reading the
    // schema table here makes the snapshot that of the moment the read began.
    StatementLease s = c.cached("SELECT count(*) FROM sqlite_schema");
    s.step();
}

void setWriterWatch(std::function<void()> watch) {
    std::lock_guard lock(poolWriterWatchMutex);
    poolWriterWatched = static_cast<bool>(watch);
    poolWriterWatch() = std::move(watch);
}

DatabasePool::WriterGuard::WriterGuard(DatabasePool& pool, bool askNoCheckpoint) : pool_(pool) {
    if (writerHeldByThisThread(&pool_)) throw DatabaseError::nestedWrite();
    lock_ = std::unique_lock(pool_.writerMutex_);
    if (pool_.configuration_.readOnly) throw DatabaseError::readOnly();
    if (!pool_.writer_) throw DatabaseError::closed();
    if (poolWriterWatched) {
        std::lock_guard watchLock(poolWriterWatchMutex);
        if (poolWriterWatch()) poolWriterWatch()();
    }
    threadUses.push_back({&pool_, nullptr});
    pool_.checkpointsHeld_ = askNoCheckpoint;
}

DatabasePool::WriterGuard::~WriterGuard() {
    pool_.checkpointsHeld_ = false;
    forgetThreadUse(&pool_, nullptr);
}

DatabasePool::ReaderLease::ReaderLease(DatabasePool& pool) : pool_(pool) {
    if (Connection* held = readerHeldByThisThread(&pool_)) {
        connection_ = held;
        nested_ = true;
        return;
    }
    std::unique_lock lock(pool_.readersMutex_);
    for (;;) {
        if (!pool_.idleReaders_.empty()) {
            connection_ = pool_.idleReaders_.back();
            pool_.idleReaders_.pop_back();
            break;
        }
        int total = static_cast<int>(pool_.readers_.size()) + pool_.openingReaders_;
        if (total < pool_.maximumReaders_) {
            // Open outside the lock: opening touches the file and may wait.
            ++pool_.openingReaders_;
            lock.unlock();
            std::unique_ptr<Connection> opened;
            try {
                opened = pool_.openConnection(true);
            } catch (...) {
                lock.lock();
                --pool_.openingReaders_;
                pool_.readerReturned_.notify_one();
                throw;
            }
            lock.lock();
            --pool_.openingReaders_;
            connection_ = opened.get();
            pool_.readers_.push_back(std::move(opened));
            break;
        }
        pool_.readerReturned_.wait(lock);
    }
    threadUses.push_back({&pool_, connection_});
}

DatabasePool::ReaderLease::~ReaderLease() {
    if (nested_) return;
    forgetThreadUse(&pool_, connection_);
    {
        std::lock_guard lock(pool_.readersMutex_);
        pool_.idleReaders_.push_back(connection_);
    }
    pool_.readerReturned_.notify_one();
}

}  // namespace kel::db
