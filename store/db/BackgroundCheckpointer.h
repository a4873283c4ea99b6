// Copies the write-ahead log back into the database on a thread and a
// connection of its own while the writer goes on committing. A passive
// checkpoint never blocks a writer, so the writer only asks for one and
// goes on; the copying never stands between two of its transactions. The
// thread starts with the first request. A checkpoint asked to empty the log
// also cuts the log file to nothing once all of it is copied, holding the
// writer's lock only for the cut, and only when it need not wait for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "model/FilePath.h"
#include "store/db/Connection.h"

namespace kel::db {

class BackgroundCheckpointer {
  public:
    explicit BackgroundCheckpointer(FilePath database);
    // Waits for a checkpoint that is running; one only asked for is dropped.
    ~BackgroundCheckpointer();
    BackgroundCheckpointer(const BackgroundCheckpointer&) = delete;
    BackgroundCheckpointer& operator=(const BackgroundCheckpointer&) = delete;

    // Asks for a passive checkpoint; asking again before it has started
    // still gives one. Failures (a busy log, an unopenable file) are
    // ignored: the next request copies what this one could not. Throws
    // std::system_error when the thread cannot be made.
    void request();
    // The same, and once everything is copied the log is emptied too, when
    // that waits for no one (no writer and no reader in the log): asked
    // when a large write has ended, so that closing has no large log to
    // remove. Busy, it is an ordinary request. Throws as request.
    void requestEmptyingLog();
    // Waits until every checkpoint asked for so far has run: a checkpoint
    // of the caller's own is refused while this one holds the log.
    void drain();

  private:
    void run();
    void checkpointOnce(bool emptyLog);

    const FilePath database_;
    std::unique_ptr<Connection> connection_;  // opened on the thread, on first use
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false;
    bool emptyingRequested_ = false;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kel::db
