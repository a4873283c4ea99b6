#include "app/layouts/widgets/GalleryThumbnails.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <sys/mman.h>

#include <cstring>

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

// `source` drawn once into 128 and 256 px pictures for ratios 1 and 2. A
// theme whose largest picture of the icon is smaller keeps that picture at
// its own size: blown up to 128 px it would only be blurred.
QIcon galleryRasterizedIcon(const QIcon& source) {
    QIcon icon;
    for (int pixels : {128, 256}) {
        const qreal ratio = qreal(pixels) / 128;
        const QPixmap drawn = source.pixmap(QSize(128, 128), ratio);
        if (drawn.isNull()) continue;
        if (drawn.width() < pixels && drawn.height() < pixels) {
            icon.addPixmap(drawn);
            continue;
        }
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

// An anonymous mapping that holds one picture's pixels.
struct GalleryImagePages {
    void* address = nullptr;
    size_t bytes = 0;
};

void releaseGalleryImagePages(void* info) {
    auto* pages = static_cast<GalleryImagePages*>(info);
    ::munmap(pages->address, pages->bytes);
    delete pages;
}

// `image` with its pixels copied into pages of its own, which go back to the
// system when its last copy goes. Pictures are decoded on the load threads,
// and the allocator keeps blocks of a picture's size in those threads' arenas
// once they are freed: the pages of every picture the cache dropped would
// stay resident there (about half the cost limit again at the largest
// bucket), so what the cache counts would not be what it holds. Where no
// pages can be had, the image as it is.
QImage galleryImageInOwnPages(const QImage& image) {
    const size_t bytes = image.isNull() ? 0 : size_t(image.sizeInBytes());
    if (bytes == 0) return image;
    void* address =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return image;
    std::memcpy(address, image.constBits(), bytes);
    auto* pages = new GalleryImagePages{address, bytes};
    QImage copy(static_cast<uchar*>(address), image.width(), image.height(), image.bytesPerLine(),
                image.format(), &releaseGalleryImagePages, pages);
    if (copy.isNull()) {
        releaseGalleryImagePages(pages);
        return image;
    }
    copy.setColorTable(image.colorTable());
    copy.setDevicePixelRatio(image.devicePixelRatio());
    copy.setDotsPerMeterX(image.dotsPerMeterX());
    copy.setDotsPerMeterY(image.dotsPerMeterY());
    return copy;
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
        return {*exact, true, bucket};
    for (auto it = GalleryThumbnailQueue::kBuckets.rbegin();
         it != GalleryThumbnailQueue::kBuckets.rend(); ++it) {
        if (*it == bucket) continue;
        if (const QImage* other = cache_.find(GalleryThumbnailQueue::cacheKey(row, *it)))
            return {*other, false, *it};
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
                    image = galleryImageInOwnPages(decoded);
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
        const int64_t cost = int64_t(image->sizeInBytes());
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
