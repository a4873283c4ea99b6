// The client side of a local (AF_UNIX) stream socket that speaks in lines:
// one request line out, answer lines back. Plain POSIX sockets, so that the
// command-line tool reaches the running application without loading a Qt
// network library.
//
// Every wait has a deadline and may be cut short by a cancellation (Ctrl-C
// in the tool); nothing blocks past either. Lines are bytes ending in "\n"
// (the newline is not part of the line); an answer longer than 64 KiB is no
// sane answer and ends the reading.
//
// Threading: one object per thread; the cancellation may come from any.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

class LineClient {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kLongestLine = 64 * 1024;

    // How a connection attempt ended.
    struct Connection {
        std::unique_ptr<LineClient> client;  // set when connected
        // No socket file, or nobody listens at it: nothing runs there. A
        // listener that is merely busy (a full backlog) is not refused.
        bool refused = false;
    };
    static Connection connect(const FilePath& socket);

    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    // Sends `line` and a newline; false when the peer is gone, the deadline
    // passed or `cancel` was cancelled first.
    bool writeLine(std::string_view line, Clock::time_point deadline,
                   const CancellationToken& cancel = {});
    // The next line; nothing when the deadline passes, the peer closes
    // without ending a line, the line is overlong or `cancel` is cancelled.
    std::optional<std::string> readLine(Clock::time_point deadline,
                                        const CancellationToken& cancel = {});

  private:
    explicit LineClient(int fd) : fd_(fd) {}
    // Waits for `events` until the deadline or the cancellation.
    bool waitFor(short events, Clock::time_point deadline, const CancellationToken& cancel) const;

    int fd_;
    std::string received_;  // bytes after the last line handed out
};

}  // namespace kel
