// The buffered sink of the text exports: text collects in a buffer (64 KiB
// reserved) and leaves it in chunks of at least 1 MiB, either to an open
// file descriptor or into an in-memory byte string. So a file export makes
// one write per megabyte rather than one per row.
//
// One output serves one export on one thread. It never opens or closes the
// descriptor; a failed write throws TextWriteError with the system's error
// number (the buffer is already emptied then). A descriptor that doesn't
// block (a FIFO) is waited on until it takes the bytes; a cancellation
// while it takes nothing throws CancellationError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "model/Cancellation.h"

namespace kel {

// A write(2) of a TextOutput failed; code() holds the error number.
class TextWriteError : public std::system_error {
  public:
    explicit TextWriteError(int errorNumber)
        : std::system_error(errorNumber, std::generic_category(), "write") {}
};

class TextOutput {
  public:
    static constexpr size_t kReservedBytes = 65536;
    static constexpr size_t kChunkBytes = 1048576;

    // Collects the bytes in memory (data()).
    TextOutput();
    // Writes to `fd`, which the caller keeps open and closes.
    explicit TextOutput(int fd, CancellationToken cancel = {});

    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // Appends; flushes once the buffer holds kChunkBytes or more.
    void write(std::string_view text);
    // Hands the buffered bytes to the descriptor or to data(); nothing for
    // an empty buffer.
    void flush();

    // The collected bytes of an output in memory (empty for a descriptor).
    const std::string& data() const { return data_; }
    std::string takeData() { return std::move(data_); }
    // write(2) calls made so far (tests).
    size_t systemWrites() const { return systemWrites_; }

  private:
    std::string buffer_;
    std::string data_;
    int fd_ = -1;
    CancellationToken cancel_;
    size_t systemWrites_ = 0;
};

}  // namespace kel
