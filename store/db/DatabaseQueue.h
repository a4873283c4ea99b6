// One connection used by one thread at a time: the main thread's read-only
// connection and the page readers of the file table are such queues. Work
// runs on the calling thread, which waits for the queue's lock; the work so
// runs at the caller's own priority.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

#include "model/FilePath.h"
#include "store/db/Connection.h"

namespace kel::db {

class DatabaseQueue {
  public:
    // Opens the connection and runs `prepare` on it (may be empty). Throws
    // DatabaseError.
    DatabaseQueue(const FilePath& path, const ConnectionOptions& options,
                  const std::function<void(Connection&)>& prepare = {});

    const FilePath& path() const { return connection_->path(); }

    // One read transaction; a read nested in a read of the same thread
    // reuses the outer transaction.
    template <class F>
    auto read(F&& body) -> std::invoke_result_t<F&, Connection&>;
    // One BEGIN IMMEDIATE transaction, rolled back when the body throws.
    template <class F>
    auto write(F&& body) -> std::invoke_result_t<F&, Connection&>;

  private:
    struct Hold {
        explicit Hold(DatabaseQueue& q);
        ~Hold();
        DatabaseQueue& queue;
        bool nested = false;
    };

    std::unique_ptr<Connection> connection_;
    std::recursive_mutex mutex_;
    int depth_ = 0;
};

template <class F>
auto DatabaseQueue::read(F&& body) -> std::invoke_result_t<F&, Connection&> {
    Hold hold(*this);
    Connection& c = *connection_;
    if (hold.nested && c.isInTransaction()) return body(c);
    return c.inTransaction(TransactionKind::deferred, [&](Connection& connection) {
        c.cached("SELECT count(*) FROM sqlite_schema").step();
        return body(connection);
    });
}

template <class F>
auto DatabaseQueue::write(F&& body) -> std::invoke_result_t<F&, Connection&> {
    Hold hold(*this);
    if (hold.nested) throw DatabaseError::nestedWrite();
    return connection_->inTransaction(TransactionKind::immediate, body);
}

}  // namespace kel::db
