/*
 * Feeds FFmpeg's demuxers from a file descriptor through a custom AVIOContext. open() fills one Io
 * block and hands its address to FFmpeg as the opaque pointer of the read, seek and interrupt
 * callbacks, which find the byte count, the deadline and the stop check there. That block lives
 * inside the heap-allocated object, so the address holds until the destructor has released both
 * contexts. A caller opens first, then runs findStreamInfo(), then reads format().
 */
#include "media/MediaInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

namespace kel {

namespace {

constexpr int kBufferSize = 64 * 1024;

// FFmpeg's own messages about files it can't make sense of would land on
// the user's terminal; every failure here is already an answer.
void quietLibraries() {
    // The log level is one setting for the whole process, so setting it once is enough, and
    // call_once keeps concurrent opens from racing.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The module shares no code with the program, so it reads the monotonic
// clock through the standard library.
uint64_t nowNanoseconds() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

}  // namespace

bool MediaInput::stopped(const Io& io) {
    // An empty function is tested first because calling one throws, and this runs inside callbacks
    // called from C code.
    return (io.stopped && io.stopped()) || nowNanoseconds() > io.deadline;
}

int MediaInput::readPacket(void* opaque, uint8_t* buffer, int size) {
    auto* io = static_cast<Io*>(opaque);
    if (stopped(*io)) return AVERROR_EXIT;
    if (io->read >= kReadBudget) return AVERROR_EOF;
    // With 10 bytes of budget left, a request for 65536 becomes 10; the next call then reports the
    // end of the file.
    size = static_cast<int>(std::min<int64_t>(size, kReadBudget - io->read));
    for (;;) {
        ssize_t n = ::read(io->fd, buffer, static_cast<size_t>(size));
        if (n > 0) {
            io->read += n;
            return static_cast<int>(n);
        }
        if (n == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

int64_t MediaInput::seekTo(void* opaque, int64_t offset, int whence) {
    auto* io = static_cast<Io*>(opaque);
    // AVSEEK_SIZE is a question about the length, not a move, so the descriptor's position stays
    // as it is.
    if (whence & AVSEEK_SIZE) return io->size;
    // lseek doesn't know FFmpeg's force flag, so only the plain whence value may reach it.
    whence &= ~AVSEEK_FORCE;
    off_t at = ::lseek(io->fd, static_cast<off_t>(offset), whence);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

int MediaInput::interrupted(void* opaque) {
    return stopped(*static_cast<const Io*>(opaque)) ? 1 : 0;
}

std::unique_ptr<MediaInput> MediaInput::open(int fd, int64_t size, const std::string& name,
                                             std::function<bool()> stopped) {
    quietLibraries();
    std::unique_ptr<MediaInput> input(new MediaInput());
    input->io_.fd = fd;
    input->io_.size = size;
    input->io_.stopped = std::move(stopped);
    input->io_.deadline = nowNanoseconds() + uint64_t(kTimeLimitNanoseconds);
    // The position belongs to the descriptor, so the caller's own offset moves too and must not be
    // relied on afterwards.
    if (::lseek(fd, 0, SEEK_SET) < 0) return nullptr;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return nullptr;
    input->avio_ =
        avio_alloc_context(buffer, kBufferSize, 0, &input->io_, readPacket, nullptr, seekTo);
    if (!input->avio_) {
        // Until the context exists nothing else owns the buffer; from then on the destructor frees
        // it through the context.
        av_free(buffer);
        return nullptr;
    }
    input->format_ = avformat_alloc_context();
    if (!input->format_) return nullptr;
    input->format_->pb = input->avio_;
    input->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    input->format_->interrupt_callback = AVIOInterruptCB{interrupted, &input->io_};
    input->format_->probesize = kProbeSize;
    input->format_->max_analyze_duration = kAnalyzeDuration;
    if (avformat_open_input(&input->format_, name.c_str(), nullptr, nullptr) < 0) {
        input->format_ = nullptr;  // freed by the failed open
        return nullptr;
    }
    // A demuxer may take an interrupted read for the end of its data and still open, so success
    // alone doesn't prove the input is complete.
    if (input->isStopped()) return nullptr;
    return input;
}

MediaInput::~MediaInput() {
    // The demuxer goes first because closing it may still touch the I/O context.
    if (format_) avformat_close_input(&format_);  // leaves the custom I/O alone
    if (avio_) {
        // FFmpeg may have replaced the buffer given at opening, so the context's current pointer
        // is freed, and separately, since avio_context_free leaves it.
        av_freep(&avio_->buffer);
        avio_context_free(&avio_);
    }
}

bool MediaInput::findStreamInfo() {
    return avformat_find_stream_info(format_, nullptr) >= 0 && !isStopped();
}

bool MediaInput::isStopped() const {
    return stopped(io_);
}

}  // namespace kel
