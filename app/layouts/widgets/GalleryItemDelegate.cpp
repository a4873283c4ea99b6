/*
 * Paints gallery cells and, while painting, settles which picture an item shows. paint() draws the
 * selection tint, then hands the square to paintPicture(), then adds the caption lines.
 * paintPicture() goes from the row id to the pager's state, the record, the choice remembered in
 * the GalleryModel and last the thumbnail cache, and falls back to an icon where a step gives no
 * image. A first draw may queue a load; the choice is stored in the model, so later repaints reuse
 * it until it is forgotten.
 */
#include "app/layouts/widgets/GalleryItemDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include "app/layouts/GalleryModel.h"
#include "app/layouts/widgets/GalleryThumbnails.h"
#include "app/table/widgets/TableIcons.h"

namespace kel {

GalleryItemDelegate::GalleryItemDelegate(GalleryModel& model, GalleryThumbnails& thumbnails,
                                         std::function<int()> bucket, QObject* parent)
    : QStyledItemDelegate(parent),
      model_(model),
      thumbnails_(thumbnails),
      bucket_(std::move(bucket)) {}

// Holds a single entry: a different font replaces it, so a returned reference is good only until a
// call with another font. sizeHint() and paint() share it.
const GalleryCaptionLines& GalleryItemDelegate::captionLines(const QFont& font) const {
    if (!lines_ || lines_->first != font) lines_.emplace(font, GalleryCaptionLines::forFont(font));
    return lines_->second;
}

QSize GalleryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int side = int(model_.side());
    return {side, side + int(captionLines(option.font).stripHeight(model_.caption()))};
}

void GalleryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QRect cell = option.rect;
    // The cell's width also serves as the picture square's height, so whatever lies below top + w
    // is the caption strip.
    const int w = cell.width();
    const QPalette& palette = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (option.state & QStyle::State_Selected) {
        QColor tint = palette.color(QPalette::Highlight);
        tint.setAlphaF(0.25f);
        painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter->setBrush(tint);
        // Half of the 2-pixel pen falls outside the path; the inset of 1 keeps the border within
        // the cell.
        painter->drawRoundedRect(QRectF(cell).adjusted(1, 1, -1, -1), 8, 8);
    }
    // A cell 160 wide gives a picture area of 148 × 148, which ends 6 pixels above the caption
    // strip.
    paintPicture(painter, QRect(cell.left() + 6, cell.top() + 6, w - 12, w - 12), index);

    const GalleryCaption caption = model_.caption();
    if (caption != GalleryCaption::none) {
        const GalleryCaptionLines& lines = captionLines(option.font);
        painter->setFont(lines.nameFont);
        painter->setPen(palette.color(QPalette::Text));
        const QRect nameRect(cell.left() + 4, cell.top() + w, w - 8, lines.nameHeight);
        const QString name = index.data(GalleryModel::NameRole).toString();
        painter->drawText(
            nameRect, Qt::AlignCenter,
            QFontMetrics(lines.nameFont).elidedText(name, Qt::ElideMiddle, nameRect.width()));
        if (caption == GalleryCaption::details) {
            painter->setFont(lines.detailFont);
            painter->setPen(palette.color(QPalette::PlaceholderText));
            // QRect::bottom() is top + height - 1, so the added 1 puts the detail line directly
            // under the name line without overlap.
            const QRect metaRect(cell.left() + 4, nameRect.bottom() + 1, w - 8, lines.detailHeight);
            const QString meta = index.data(GalleryModel::DetailRole).toString();
            painter->drawText(
                metaRect, Qt::AlignCenter,
                QFontMetrics(lines.detailFont).elidedText(meta, Qt::ElideMiddle, metaRect.width()));
        }
    }
    painter->restore();
}

namespace {

// The icon at half the area's side, or at its own size when it has no
// larger picture (never enlarged), centred.
void galleryDrawIcon(QPainter* painter, const QRect& area, const QIcon& icon) {
    // An area 148 wide gives an icon side of 74; areas narrower than 32 still ask for 16.
    const int side = std::max(16, area.width() / 2);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = icon.pixmap(QSize(side, side), ratio);
    if (picture.isNull()) return;
    QSizeF size = picture.deviceIndependentSize();
    if (size.width() > side || size.height() > side) size.scale(side, side, Qt::KeepAspectRatio);
    const QPointF centre = QRectF(area).center();
    const QRectF target(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                        size.height());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawPixmap(target, picture, QRectF(picture.rect()));
    painter->restore();
}

// `whole`: the image is the whole picture, not a reduction of it (the
// renderer never enlarges, so an image smaller than its bucket is whole);
// such a picture smaller than the area is drawn at its own size, centred,
// as a file manager shows a small icon file, not blown up and blurred.
void galleryDrawImage(QPainter* painter, const QRect& area, const QImage& image, bool whole) {
    if (image.isNull()) return;
    QSizeF size = image.size();
    // In an area of 148 × 148 a whole 48 × 32 image keeps its size, while a reduced 256 × 128 one
    // is scaled to 148 × 74.
    if (!whole || size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.left() + (area.width() - size.width()) / 2,
                        area.top() + (area.height() - size.height()) / 2, size.width(),
                        size.height());
    QPainterPath clip;
    clip.addRoundedRect(target, 4, 4);
    // The rounded clip has to be undone by restore(), or it would also cut the caption that
    // paint() draws next.
    painter->save();
    painter->setClipPath(clip);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, image);
    painter->restore();
}

}  // namespace

void GalleryItemDelegate::paintPicture(QPainter* painter, const QRect& area,
                                       const QModelIndex& index) const {
    const QVariant rowValue = index.data(GalleryModel::RowIDRole);
    if (!rowValue.isValid()) return;
    const RowID row(rowValue.toLongLong());
    const auto state = GalleryPager::ItemState(index.data(GalleryModel::ItemStateRole).toInt());
    if (state == GalleryPager::ItemState::pending) {
        // Its record is on its way: a generic picture holds its place.
        galleryDrawIcon(painter, area,
                        QIcon::fromTheme(QStringLiteral("image-x-generic"), bundledIcon("image")));
        // No choice is stored for a pending item, so a later repaint with its record still goes
        // through the decision below.
        return;
    }
    const FileRecord* record = model_.pager().cached(row);
    // Without a ready record the picture area stays empty; paint() still draws the caption.
    if (state != GalleryPager::ItemState::ready || !record) return;

    const int bucket = bucket_ ? bucket_() : 256;
    int shown = model_.shownBucket(row);
    if (!model_.hasShown(row)) {
        // Not decided since it came on screen: look in the cache, ask for
        // the exact size when it is not there.
        const GalleryThumbnails::Lookup lookup = thumbnails_.cachedImage(row, bucket);
        std::optional<int> cached;
        // Nothing cached leaves this empty, an exact hit gives the wanted bucket, and an image of
        // another bucket gives 0. If 256 is wanted and just another size is cached,
        // choosePicture() gets 0.
        if (lookup.image) cached = lookup.exact ? bucket : 0;
        const GalleryPicture picture = GalleryModel::choosePicture(record, bucket, cached);
        if (picture.request) thumbnails_.request(row, record->url, *picture.request);
        shown = picture.shownBucket;
        // Storing the choice ends the deciding: while the model holds it, repaints skip the branch
        // above and do not ask for the thumbnail again.
        model_.setShownBucket(row, shown);
    }
    if (shown == GalleryPicture::kFolder || shown <= 0) {
        galleryDrawIcon(painter, area, GalleryThumbnails::placeholderIcon(*record));
        return;
    }
    // Looked up again because the cache may have dropped the image since the choice was stored;
    // then another bucket's image or the icon stands in.
    const GalleryThumbnails::Lookup lookup =
        thumbnails_.cachedImage(row, shown == GalleryPicture::kOtherBucket ? bucket : shown);
    // An image below its bucket in both directions counts as whole: 48 × 32 made for 256 does, 256
    // × 128 does not.
    if (lookup.image)
        galleryDrawImage(
            painter, area, *lookup.image,
            lookup.image->width() < lookup.bucket && lookup.image->height() < lookup.bucket);
    else
        galleryDrawIcon(painter, area, GalleryThumbnails::placeholderIcon(*record));
}

}  // namespace kel
