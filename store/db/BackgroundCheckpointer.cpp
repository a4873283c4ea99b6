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
        running_ = true;
        lock.unlock();
        checkpointOnce();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

void BackgroundCheckpointer::checkpointOnce() {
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
        connection_->checkpoint(CheckpointMode::passive);
    } catch (const std::exception&) {
        // Busy or unopenable now; a later checkpoint copies the rest.
    }
}

}  // namespace kel::db
