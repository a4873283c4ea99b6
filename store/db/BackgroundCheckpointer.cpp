#include "store/db/BackgroundCheckpointer.h"

namespace kel::db {

BackgroundCheckpointer::BackgroundCheckpointer(FilePath database)
    : database_(std::move(database)) {}

BackgroundCheckpointer::~BackgroundCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundCheckpointer::request() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        // May throw std::system_error when no thread can be made; the
        // request is then dropped, and the caller's next one tries again.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        requested_ = true;
    }
    changed_.notify_all();
}

void BackgroundCheckpointer::requestEmptyingLog() {
    {
        std::lock_guard lock(mutex_);
        emptyingRequested_ = true;
    }
    request();
}

void BackgroundCheckpointer::drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (!requested_ && !running_) || stopping_; });
}

void BackgroundCheckpointer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return requested_ || stopping_; });
        if (stopping_) return;
        requested_ = false;
        const bool emptyLog = emptyingRequested_;
        emptyingRequested_ = false;
        running_ = true;
        lock.unlock();
        checkpointOnce(emptyLog);
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

void BackgroundCheckpointer::checkpointOnce(bool emptyLog) {
    try {
        if (!connection_) {
            ConnectionOptions options;
            options.create = false;
            options.statementCacheCapacity = 0;
            connection_ = Connection::open(database_, options);
            // A connection learns that the file is in WAL mode only when it
            // first reads it; until then a checkpoint does nothing.
            connection_->execute("PRAGMA schema_version");
        }
        const CheckpointResult copied = connection_->checkpoint(CheckpointMode::passive);
        // Emptying holds the writer's lock, so it runs only when nothing is
        // left to copy: it then takes no longer than cutting the file. The
        // connection waits for no lock (no busy timeout): with the writer or
        // a reader in the log it fails busy and leaves the log as it is.
        if (emptyLog && copied.logFrames > 0 && copied.checkpointedFrames == copied.logFrames)
            connection_->checkpoint(CheckpointMode::truncate);
    } catch (const std::exception&) {
        // Busy or unopenable now; a later checkpoint copies the rest.
    }
}

}  // namespace kel::db
