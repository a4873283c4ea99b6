/*
 * Opens the queue's one connection and counts how often its lock is held, so read and write can
 * recognize a nested call.
 */
#include "store/db/DatabaseQueue.h"

namespace kel::db {

DatabaseQueue::DatabaseQueue(const FilePath& path, const ConnectionOptions& options,
                             const std::function<void(Connection&)>& prepare)
    : connection_(Connection::open(path, options)) {
    if (prepare) prepare(*connection_);
}

DatabaseQueue::Hold::Hold(DatabaseQueue& q) : queue(q) {
    queue.mutex_.lock();
    // Tested before this hold is counted; the lock is recursive, so a count above 0 is this
    // thread's own.
    nested = queue.depth_ > 0;
    ++queue.depth_;
}

DatabaseQueue::Hold::~Hold() {
    --queue.depth_;
    queue.mutex_.unlock();
}

}  // namespace kel::db
