/*
 * Turns a file path into a small pixmap without blocking the caller. request marks the path as
 * pending and starts a pool job, the job decodes the loader's bytes and posts the outcome, and
 * finish clears the mark and then either caches the pixmap or records the failure. cachedImage
 * starts no load itself, so a miss has to be followed by a call to request.
 */
#include "app/table/widgets/Thumbnails.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>

#include "app/model/Posting.h"

namespace kel {

namespace {

ThumbnailBytes providerThumbnail(const FilePath& file, double side, double scale) {
    return ThumbnailProvider::shared()->thumbnail(file, side, side, scale, ThumbnailFormat::png());
}

// The pool of the shared cache: the loads block on the provider, so they
// get threads of their own rather than the application's pools.
QThreadPool* sharedPool() {
    // Never deleted, so no destructor waits for a blocked load when the process ends.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(4);
        return made;
    }();
    return pool;
}

}  // namespace

Thumbnails::Thumbnails(Loader loader, QThreadPool* pool, QObject* parent)
    : QObject(parent),
      loader_(loader ? std::move(loader) : Loader(providerThumbnail)),
      pool_(pool ? pool : QThreadPool::globalInstance()),
      cache_(kTrimAbove, kCapacity) {}

Thumbnails& Thumbnails::shared() {
    static Thumbnails* thumbnails = new Thumbnails({}, sharedPool());
    return *thumbnails;
}

double Thumbnails::scaleOf(const QScreen* screen) {
    return screen ? screen->devicePixelRatio() : 2.0;
}

std::optional<QPixmap> Thumbnails::cachedImage(const std::string& path) {
    if (const QPixmap* found = cache_.find(path)) return *found;
    return std::nullopt;
}

void Thumbnails::store(const std::string& path, QPixmap image) {
    cache_.store(path, std::move(image));
}

void Thumbnails::request(const std::string& path, Completion completion) {
    // A second request while the path is loading drops its own completion; only the first caller's
    // is kept.
    if (cache_.contains(path) || failed_.count(path) || pending_.count(path)) return;
    pending_.insert(path);
    const double scale = scaleOf(QGuiApplication::primaryScreen());
    QPointer<QObject> receiver(this);
    pool_->start([receiver, loader = loader_, path, scale, completion = std::move(completion)] {
        std::optional<QImage> image;
        if (ThumbnailBytes bytes = loader(FilePath(path), kSide, scale)) {
            // Decoded as a QImage, since a QPixmap belongs to the GUI thread; finish converts it
            // there.
            QImage decoded;
            if (decoded.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                     int(bytes->size())))
                image = std::move(decoded);
        }
        postTo(receiver, [receiver, path, image = std::move(image), scale, completion] {
            auto* self = static_cast<Thumbnails*>(receiver.data());
            std::optional<QImage> scaled = image;
            // With scale 2, a picture 64 pixels wide then counts as 32 units wide. The captured
            // image is const here, so the ratio is set on a copy.
            if (scaled) scaled->setDevicePixelRatio(scale);
            self->finish(path, scaled, completion);
        });
    });
}

void Thumbnails::finish(const std::string& path, const std::optional<QImage>& image,
                        const Completion& completion) {
    pending_.erase(path);
    if (!image) {
        failed_.insert(path);
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(*image);
    // Stored before the completion runs, so a repaint started from it finds the picture.
    store(path, pixmap);
    if (completion) completion(pixmap);
}

}  // namespace kel
