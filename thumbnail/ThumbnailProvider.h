// Small encoded pictures of files (JPEG or PNG) with an in-memory cache that
// evicts the least recently used picture. Requests for a picture that is
// being made wait for that one render instead of starting another.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/FilePath.h"

namespace kel {

struct ThumbnailFormat {
    enum class Type : uint8_t { jpeg, png };
    Type type = Type::png;
    double quality = 0;  // JPEG only: lossy compression quality 0...1

    static ThumbnailFormat jpeg(double quality) { return {Type::jpeg, quality}; }
    static ThumbnailFormat png() { return {Type::png, 0}; }
    bool operator==(const ThumbnailFormat& o) const {
        return type == o.type && (type == Type::png || quality == o.quality);
    }
};

// Encoded bytes of a picture; nothing when no picture could be made.
using ThumbnailBytes = std::optional<std::string>;

struct ThumbnailKey {
    std::string path;   // the file's path text
    int64_t width = 0;  // requested size rounded, halves away from zero
    int64_t height = 0;
    int64_t scale = 0;  // scale × 100, rounded the same way
    ThumbnailFormat format;
    double modified = 0;  // modification time, so an edited file gets a new picture

    // Paths compare as text (canonically equivalent texts are equal).
    bool operator==(const ThumbnailKey& o) const;
    uint64_t hash() const;

    // Nothing when a rounded value is not finite or does not fit 64 bits.
    static std::optional<ThumbnailKey> make(const FilePath& file, double width, double height,
                                            double scale, ThumbnailFormat format);
};

// Makes one picture; runs outside the provider's lock.
using ThumbnailRenderer = std::function<ThumbnailBytes(
    const FilePath& file, double width, double height, double scale, ThumbnailFormat)>;

class ThumbnailProvider : public std::enable_shared_from_this<ThumbnailProvider> {
  public:
    // `capacity` is raised to at least 1; `maxConcurrentRenders` bounds how
    // many pictures are made at once (0: the number of processors).
    static std::shared_ptr<ThumbnailProvider> make(int64_t capacity,
                                                   ThumbnailRenderer renderer = {},
                                                   unsigned maxConcurrentRenders = 0);
    // The one provider the application shares (capacity 512).
    static std::shared_ptr<ThumbnailProvider> shared();

    // Blocks until the picture is cached, rendered or known to be impossible.
    ThumbnailBytes thumbnail(const FilePath& file, double width, double height, double scale,
                             ThumbnailFormat format);

    // A function bound to this provider, scale and format; it keeps the provider alive.
    std::function<ThumbnailBytes(const FilePath&, double, double)> loader(double scale,
                                                                          ThumbnailFormat format);

    // Empties the cache; renders in flight still store their results.
    void removeAll();
    int64_t count() const;
    int64_t capacity() const { return capacity_; }

    ThumbnailProvider(int64_t capacity, ThumbnailRenderer renderer, unsigned maxConcurrentRenders);

  private:
    struct KeyHash {
        size_t operator()(const ThumbnailKey& k) const { return k.hash(); }
    };
    struct Generation {
        bool done = false;
        ThumbnailBytes result;
        std::condition_variable finished;
    };

    void touch(const ThumbnailKey& key);
    void store(std::string bytes, const ThumbnailKey& key);
    ThumbnailBytes renderBounded(const FilePath& file, double width, double height, double scale,
                                 ThumbnailFormat format);

    const int64_t capacity_;
    const ThumbnailRenderer renderer_;
    const unsigned maxRenders_;

    mutable std::mutex mutex_;
    std::unordered_map<ThumbnailKey, std::string, KeyHash> entries_;
    std::list<ThumbnailKey> order_;  // least recently used first
    std::unordered_map<ThumbnailKey, std::shared_ptr<Generation>, KeyHash> inFlight_;

    std::mutex renderMutex_;
    std::condition_variable renderSlot_;
    unsigned rendersRunning_ = 0;
};

// The default renderer: images through Qt's image readers, the first page of
// a PDF through poppler, a frame of a video through FFmpeg, all in the media
// module (metadata/MediaModule.h; without it there is no picture, and the
// reason is written to standard error once). The picture fits within
// width × scale by height × scale pixels and keeps its aspect ratio.
ThumbnailBytes renderThumbnail(const FilePath& file, double width, double height, double scale,
                               ThumbnailFormat format);

}  // namespace kel
