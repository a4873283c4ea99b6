#include "app/layouts/widgets/GalleryThumbnails.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include "app/model/Posting.h"
#include "app/table/widgets/FileIcons.h"

namespace kel {

namespace {

// The loads block on the provider (a video frame, a slow mount), so they
// get threads of their own; the pool lives as long as the process.
QThreadPool* galleryLoadPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("Gallery.thumbnails"));
        made->setMaxThreadCount(GalleryThumbnails::kLoadThreads);
        return made;
    }();
    return pool;
}

// `source` drawn once into 128 and 256 px pictures for ratios 1 and 2.
QIcon galleryRasterizedIcon(const QIcon& source) {
    QIcon icon;
    for (int pixels : {128, 256}) {
        const qreal ratio = qreal(pixels) / 128;
        const QPixmap drawn = source.pixmap(QSize(128, 128), ratio);
        if (drawn.isNull()) continue;
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(0, 0, pixels, pixels), drawn);
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap);
    }
    return icon.isNull() ? source : icon;
}

}  // namespace

GalleryThumbnails::GalleryThumbnails(std::shared_ptr<ThumbnailProvider> provider, QThreadPool* pool,
                                     QObject* parent)
    : QObject(parent),
      provider_(provider ? std::move(provider) : ThumbnailProvider::make(kProviderCapacity)),
      pool_(pool ? pool : galleryLoadPool()),
      cache_(kCountLimit, kCostLimit),
      queue_([this](RowID row, const GalleryThumbnailRequest& request,
                    const std::string& key) { startLoad(row, request, key); },
             [this](const std::string& key) { return cache_.contains(key); }) {}

GalleryThumbnails::~GalleryThumbnails() = default;

GalleryThumbnails::Lookup GalleryThumbnails::cachedImage(RowID row, int bucket) {
    if (const QImage* exact = cache_.find(GalleryThumbnailQueue::cacheKey(row, bucket)))
        return {*exact, true};
    for (auto it = GalleryThumbnailQueue::kBuckets.rbegin();
         it != GalleryThumbnailQueue::kBuckets.rend(); ++it) {
        if (*it == bucket) continue;
        if (const QImage* other = cache_.find(GalleryThumbnailQueue::cacheKey(row, *it)))
            return {*other, false};
    }
    return {};
}

void GalleryThumbnails::request(RowID row, const FilePath& url, int bucket) {
    queue_.request(row, GalleryThumbnailRequest{url, bucket});
}

void GalleryThumbnails::cancel(RowID row) {
    queue_.cancel(row);
}

void GalleryThumbnails::reset() {
    queue_.reset();
    cache_.clear();
}

void GalleryThumbnails::startLoad(RowID row, const GalleryThumbnailRequest& request,
                                  const std::string& key) {
    QPointer<QObject> weak(this);
    pool_->start(
        [weak, provider = provider_, url = request.url, bucket = request.bucket, row, key] {
            std::optional<QImage> image;
            const ThumbnailBytes bytes =
                provider->thumbnail(url, bucket, bucket, 1.0, ThumbnailFormat::png());
            if (bytes) {
                QImage decoded;
                if (decoded.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                         qsizetype(bytes->size())) &&
                    !decoded.isNull())
                    image = std::move(decoded);
            }
            postTo(weak, [weak, row, bucket, key, image = std::move(image)]() mutable {
                static_cast<GalleryThumbnails*>(weak.data())
                    ->finishLoad(row, bucket, key, std::move(image));
            });
        });
}

void GalleryThumbnails::finishLoad(RowID row, int bucket, const std::string& key,
                                   std::optional<QImage> image) {
    if (image) {
        const int64_t cost = int64_t(image->width()) * int64_t(image->height()) * 4;
        cache_.insert(key, *image, cost);
        emit delivered(row.rawValue, bucket, *image);
    }
    queue_.finished(key);
}

QIcon GalleryThumbnails::placeholderIcon(const FileRecord& record) {
    static QHash<QString, QIcon> icons;
    const bool plainFolder = record.isDirectory && !record.isPackage;
    const std::string_view extension = record.url.extension();
    const QString key =
        plainFolder ? QStringLiteral("/folder")
                    : QString::fromUtf8(extension.data(), qsizetype(extension.size())).toLower();
    auto found = icons.constFind(key);
    if (found != icons.constEnd()) return *found;
    const QIcon source =
        plainFolder ? FileIcons::plainFolderIcon()
                    : FileIcons::mimeTypeIcon(FileIcons::shared().fileType(key, record.isPackage));
    const QIcon icon = galleryRasterizedIcon(source);
    icons.insert(key, icon);
    return icon;
}

}  // namespace kel
