/*
 * Gathers text and passes it on in large chunks. Writing only appends until the chunk size is
 * reached; a flush then moves the bytes into the in-memory string when the descriptor is negative,
 * or else writes them to the descriptor until none are left.
 */
#include "export/text/TextOutput.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "model/WriteAll.h"

namespace kel {

TextOutput::TextOutput() {
    buffer_.reserve(kReservedBytes);
}

TextOutput::TextOutput(int fd, CancellationToken cancel) : fd_(fd), cancel_(std::move(cancel)) {
    buffer_.reserve(kReservedBytes);
}

void TextOutput::write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kChunkBytes) flush();
}

void TextOutput::flush() {
    if (buffer_.empty()) return;
    if (fd_ < 0) {
        if (data_.empty()) {
            data_.swap(buffer_);
            buffer_.reserve(kReservedBytes);
        } else {
            data_.append(buffer_);
            buffer_.clear();
        }
        return;
    }
    std::string pending;
    // Taken out before writing, so a flush after an exception can't send the same bytes twice.
    pending.swap(buffer_);
    buffer_.reserve(kReservedBytes);
    size_t done = 0;
    while (done < pending.size()) {
        ssize_t n = ::write(fd_, pending.data() + done, pending.size() - done);
        ++systemWrites_;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitUntilWritable(fd_, cancel_)) throw CancellationError();
                continue;
            }
            throw TextWriteError(errno);
        }
        // A write may take only part of the bytes; the next pass goes on from there.
        done += size_t(n);
    }
}

}  // namespace kel
