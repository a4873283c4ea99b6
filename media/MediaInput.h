// FFmpeg's demuxers over an open regular file, with every read bounded: the
// media probe of a scan and the video frame of a thumbnail open their input
// here, so no file content (a zero-filled or crafted file a demuxer keeps
// searching in) can make them take memory or time that grows with its size.
//
// - Reads go through the file's own descriptor (never by name), at most
//   kReadBudget bytes in all, whatever the demuxer seeks past; past it the
//   input reads as ended.
// - Stream analysis looks at no more than kProbeSize bytes and
//   kAnalyzeDuration of media before it settles.
// - FFmpeg's interrupt callback, and every read, stop the work once the
//   caller's stop check says so or kTimeLimit has passed since opening.
//
// One input is used by one thread at a time. Part of the media module: it
// uses no code of the program's libraries.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kel {

class MediaInput {
  public:
    // Bytes one input may read in all: headers, tags, indexes and the first
    // frames fit easily.
    static constexpr int64_t kReadBudget = 32 * 1024 * 1024;
    // What stream analysis may look at before it settles.
    static constexpr int64_t kProbeSize = 4 * 1024 * 1024;
    static constexpr int64_t kAnalyzeDuration = 5 * int64_t(AV_TIME_BASE);
    // Time from opening after which every read and FFmpeg's own loops stop.
    static constexpr int64_t kTimeLimitNanoseconds = 10'000'000'000;

    // Opens the regular file `fd` of `size` bytes for FFmpeg (the
    // descriptor stays the caller's); `name` only helps the demuxers guess
    // by extension. Nothing when FFmpeg does not recognise the content, or
    // the open was stopped or ran out of time.
    static std::unique_ptr<MediaInput> open(int fd, int64_t size, const std::string& name,
                                            std::function<bool()> stopped);
    ~MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;

    AVFormatContext* format() const { return format_; }
    // avformat_find_stream_info within the bounds; false when it failed or
    // was stopped.
    bool findStreamInfo();
    // True once the caller's stop check says so or the time limit passed.
    bool isStopped() const;

  private:
    MediaInput() = default;

    struct Io {
        int fd = -1;
        int64_t size = 0;
        std::function<bool()> stopped;  // may be empty
        uint64_t deadline = 0;
        int64_t read = 0;
    };
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seekTo(void* opaque, int64_t offset, int whence);
    static int interrupted(void* opaque);
    static bool stopped(const Io& io);

    Io io_;
    AVIOContext* avio_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

}  // namespace kel
