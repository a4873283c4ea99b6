// The gallery's thumbnail pictures: loads them through the gallery's own
// provider (64 encoded pictures, not the shared one) in the order the
// scheduler (GalleryThumbnailQueue) decides, decodes them on the load's
// thread so the main thread never decodes, and keeps finished images in a
// memory cache of at most 4000 images and 192 MiB (each costs the bytes of
// its pixels), least recently used dropped first. Each cached image's pixels
// lie in pages of their own, given back to the system as soon as the cache
// and the views let go of it, so the memory the pictures hold is what the
// cache counts. A load that gives no picture is not cached and may be tried
// again.
//
// Loads run on a pool of their own (six threads), never the page-read
// pool, so a slow video frame or a file on a stalled mount cannot hold up
// page reads; the provider opens regular files only, so a FIFO named
// ".jpg" gives no picture instead of a hang. A load that ends after this
// object is gone applies nothing.
//
// While an item waits it shows `placeholderIcon`: the theme's icon of the
// MIME type of its lower-cased extension (a plain folder: the folder icon),
// drawn once per key at 128 × 128 and 256 × 256 pixels for ratios 1 and 2.
//
// Threading: a QObject of the main thread; loads on the pool.
#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <string>

#include "app/layouts/CostLimitedCache.h"
#include "app/layouts/GalleryThumbnailQueue.h"
#include "model/FileRecord.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {

class GalleryThumbnails : public QObject {
    Q_OBJECT
  public:
    static constexpr size_t kCountLimit = 4000;
    static constexpr int64_t kCostLimit = 201326592;  // 192 MiB
    static constexpr int64_t kProviderCapacity = 64;
    static constexpr int kLoadThreads = 6;

    struct Lookup {
        std::optional<QImage> image;
        bool exact = false;  // the image is of the bucket asked for
        int bucket = 0;      // the bucket the image was made for
    };

    // Without a provider, a new one of capacity 64 over the default
    // renderer; without a pool, the gallery's shared load pool.
    explicit GalleryThumbnails(std::shared_ptr<ThumbnailProvider> provider = {},
                               QThreadPool* pool = nullptr, QObject* parent = nullptr);
    ~GalleryThumbnails() override;

    // The row's image at `bucket` (exact); else at another bucket, largest
    // first; else nothing.
    Lookup cachedImage(RowID row, int bucket);
    void request(RowID row, const FilePath& url, int bucket);
    void cancel(RowID row);
    // Forgets the queue and the cached images; started loads run on and
    // are cached and delivered as usual.
    void reset();

    static QIcon placeholderIcon(const FileRecord& record);

    const GalleryThumbnailQueue& queue() const { return queue_; }
    size_t cachedCount() const { return cache_.count(); }
    int64_t cachedCost() const { return cache_.totalCost(); }
    const std::shared_ptr<ThumbnailProvider>& provider() const { return provider_; }

  signals:
    // A picture finished loading (on the main thread).
    void delivered(qint64 row, int bucket, const QImage& image);

  private:
    void startLoad(RowID row, const GalleryThumbnailRequest& request, const std::string& key);
    void finishLoad(RowID row, int bucket, const std::string& key, std::optional<QImage> image);

    std::shared_ptr<ThumbnailProvider> provider_;
    QThreadPool* pool_;
    CostLimitedCache<std::string, QImage> cache_;
    GalleryThumbnailQueue queue_;
};

}  // namespace kel
