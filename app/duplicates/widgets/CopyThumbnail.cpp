/*
 * Paints file thumbnails and keeps the decoded pictures that several views share. A widget first
 * looks in the shared store; if the picture is missing it asks for a load and paints the type icon
 * meanwhile. When the bytes arrive they are decoded and stored, and the `loaded` signal makes the
 * widgets with that path and side fetch the picture. A key moves from pending to either the cache
 * or the failed set, which keeps the same load from running twice at once.
 */
#include "app/duplicates/widgets/CopyThumbnail.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "app/duplicates/DuplicatesCache.h"
#include "app/duplicates/widgets/DuplicatesStyle.h"
#include "app/table/widgets/FileIcons.h"
#include "app/table/widgets/Thumbnails.h"

namespace kel {

namespace {

// The type icon of a path's extension: the table's small icon where it is
// drawn small, the type's own scalable icon where it is drawn larger.
QIcon typeIconOf(const std::string& path, double iconSide) {
    const FilePath file(path);
    const std::string_view bytes = file.extension();
    // Lower case makes "JPG" and "jpg" ask for the same icon.
    const QString extension = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toLower();
    FileIcons& icons = FileIcons::shared();
    if (iconSide <= 32) return icons.typeIcon(extension, false);
    return FileIcons::mimeTypeIcon(icons.fileType(extension, false));
}

}  // namespace

// `side` gives the corner radius, inset and icon size, while `frame` gives the place; the two
// should belong together. The painter's state is saved and restored because the caller may go on
// painting with it.
void paintCopyThumbnail(QPainter& painter, const QRectF& frame, double side, const QPixmap* picture,
                        const std::string& path, const QPalette& palette) {
    const CopyThumbnailFrame sizes = copyThumbnailFrame(side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(placeholderFill(palette));
    painter.drawRoundedRect(frame, sizes.cornerRadius, sizes.cornerRadius);
    if (picture && !picture->isNull()) {
        const QRectF inside = frame.adjusted(sizes.inset, sizes.inset, -sizes.inset, -sizes.inset);
        QSizeF size = QSizeF(picture->size()) / picture->devicePixelRatio();
        // The logical size only sets the proportions here: scale() replaces it with the largest
        // size that fits, so small pictures are enlarged too. A 200 × 100 pixel picture at ratio 2
        // is 100 × 50, and in an inside of 80 × 60 it becomes 80 × 40, centred by the next step.
        size.scale(inside.size(), Qt::KeepAspectRatio);
        const QRectF target(inside.center().x() - size.width() / 2,
                            inside.center().y() - size.height() / 2, size.width(), size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The source rectangle is in the pixmap's own pixels, unlike the target, so it must not be
        // divided by the pixel ratio.
        painter.drawPixmap(target, *picture, QRectF(picture->rect()));
    } else {
        const double icon = sizes.iconSide;
        const QRectF target(frame.center().x() - icon / 2, frame.center().y() - icon / 2, icon,
                            icon);
        typeIconOf(path, icon).paint(&painter, target.toAlignedRect(), Qt::AlignCenter);
    }
    painter.restore();
}

// ---- Pictures by path and side ----

CopyThumbnailImages::CopyThumbnailImages(AppModel& app, std::optional<CopyThumbnailLoads> loads,
                                         QObject* parent)
    : QObject(parent),
      app_(app),
      loads_(loads ? std::move(*loads)
                   : CopyThumbnailLoads(DuplicatesCache::of(app).thumbnailPool())),
      cache_(kTrimAbove, kCapacity) {}

// Side 32 and "/a/b.png" give "32:/a/b.png". The number holds no colon, so the first colon ends it
// and a path can't be mistaken for part of the side.
std::string CopyThumbnailImages::key(const std::string& path, double side) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%g:", side);
    return prefix + path;
}

// Null until the picture has arrived. The pointer leads into the cache, where a later store may
// drop the entry, so CopyThumbnail copies the pixmap at once instead of keeping the pointer.
const QPixmap* CopyThumbnailImages::image(const std::string& path, double side) {
    return cache_.find(key(path, side));
}

bool CopyThumbnailImages::isPending(const std::string& path, double side) const {
    return pending_.count(key(path, side)) != 0;
}

// The scale is not part of the key: a picture already here, or on its way, also answers a request
// at another pixel ratio.
void CopyThumbnailImages::request(const std::string& path, double side, double scale,
                                  const std::optional<FilePath>& root) {
    if (path.empty()) return;
    const std::string k = key(path, side);
    if (cache_.contains(k) || pending_.count(k) || failed_.count(k)) return;
    // Entered before the load starts, so that the callback's erase finds it even if the answer
    // were to come during the call.
    pending_.insert(k);
    loads_.load(
        {FilePath(path), root, side, scale}, app_.folderAccess(), this,
        [this, k, path, side, scale](ThumbnailBytes bytes) {
            pending_.erase(k);
            QImage decoded;
            if (!bytes || !decoded.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                                int(bytes->size()))) {
                // Nothing takes a key out of this set again, so a failure holds for the lifetime
                // of this object.
                failed_.insert(k);
                return;
            }
            decoded.setDevicePixelRatio(scale);
            // Stored before the signal, because the receivers look the picture up in the cache.
            cache_.store(k, QPixmap::fromImage(decoded));
            emit loaded(path, side);
        });
}

// ---- The widget ----

CopyThumbnail::CopyThumbnail(CopyThumbnailImages& images, double side,
                             std::function<std::optional<FilePath>()> root, QWidget* parent)
    : QWidget(parent), images_(images), side_(side), root_(std::move(root)) {
    // The frame's sizes are fractional; adding 0.5 before the cut to int rounds them to the
    // nearest pixel. sizeHint does the same, so the two agree.
    const CopyThumbnailFrame frame = copyThumbnailFrame(side_);
    setFixedSize(int(frame.width + 0.5), int(frame.height + 0.5));
    // Mouse events pass through to the widget below, so the thumbnail doesn't take clicks meant
    // for the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&images_, &CopyThumbnailImages::loaded, this, &CopyThumbnail::arrived);
}

QSize CopyThumbnail::sizeHint() const {
    const CopyThumbnailFrame frame = copyThumbnailFrame(side_);
    return {int(frame.width + 0.5), int(frame.height + 0.5)};
}

void CopyThumbnail::setPath(const std::string& path) {
    // The same path without a picture goes on: the cache may have got one since, and request()
    // ignores a key that is pending or has failed.
    if (path == path_ && (picture_ || path.empty())) return;
    path_ = path;
    picture_.reset();
    if (const QPixmap* cached = images_.image(path_, side_)) picture_ = *cached;
    if (!picture_)
        images_.request(path_, side_, Thumbnails::scaleOf(screen()),
                        root_ ? root_() : std::nullopt);
    update();
}

void CopyThumbnail::arrived(const std::string& path, double side) {
    // A picture of a path shown before is not this one's any more.
    if (path != path_ || side != side_) return;
    if (const QPixmap* cached = images_.image(path_, side_)) picture_ = *cached;
    update();
}

void CopyThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCopyThumbnail(painter, QRectF(rect()), side_, picture_ ? &*picture_ : nullptr, path_,
                       palette());
}

}  // namespace kel
