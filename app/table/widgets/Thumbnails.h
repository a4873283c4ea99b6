// The row thumbnails of the "artwork" column: 32 × 32 pictures made by the
// thumbnail provider at the primary screen's pixel ratio (2 without a
// screen), as PNG.
//
// A path is loaded at most once at a time, and one that failed (no picture,
// or bytes that are no image) is never tried again in this process. A load
// is a pool job that calls the provider's blocking `thumbnail` with copies
// of what it needs; its result is posted back to the main thread and
// applied only while this cache lives. Loaded pictures are kept with the
// time of their last use; more than 1000 are trimmed to the 800 most
// recently used.
//
// Threading: main thread; the loads run on the pool. No lock.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "app/table/StampedCache.h"
#include "thumbnail/ThumbnailProvider.h"

class QScreen;

namespace kel {

class Thumbnails : public QObject {
    Q_OBJECT
  public:
    // Makes the encoded picture of a file at `side` × `side` device-
    // independent pixels and `scale`; blocks; runs on a pool thread.
    using Loader = std::function<ThumbnailBytes(const FilePath& file, double side, double scale)>;
    using Completion = std::function<void(const QPixmap&)>;

    static constexpr double kSide = 32;
    static constexpr size_t kTrimAbove = 1000;
    static constexpr size_t kCapacity = 800;

    // Without a loader, the shared provider's.
    explicit Thumbnails(Loader loader = {}, QThreadPool* pool = nullptr, QObject* parent = nullptr);

    // The program's cache, made on first use; lives until the process ends.
    static Thumbnails& shared();

    // A loaded picture, marked as just used.
    std::optional<QPixmap> cachedImage(const std::string& path);
    // Starts loading unless the path is cached, failed before or loading;
    // `completion` gets the picture on the main thread, and is not called
    // when nothing is loaded.
    void request(const std::string& path, Completion completion);
    void store(const std::string& path, QPixmap image);

    bool isPending(const std::string& path) const { return pending_.count(path) != 0; }
    bool hasFailed(const std::string& path) const { return failed_.count(path) != 0; }
    bool isCached(const std::string& path) const { return cache_.contains(path); }
    size_t count() const { return cache_.size(); }

    // The scale of a screen's pixels; 2 without a screen.
    static double scaleOf(const QScreen* screen);

  private:
    void finish(const std::string& path, const std::optional<QImage>& image,
                const Completion& completion);

    Loader loader_;
    QThreadPool* pool_;
    StampedCache<QPixmap> cache_;
    std::unordered_set<std::string> pending_;
    std::unordered_set<std::string> failed_;
};

}  // namespace kel
