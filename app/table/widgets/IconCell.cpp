/*
 * Paints one cell with a cached thumbnail or the file icon, choosing again at each paint. paint()
 * draws the background first, stops there for placeholder rows and rows without artwork, and
 * otherwise gets a frame from imageRect(), which side() sizes. A cache miss starts a request and
 * falls through to the icon, so a thumbnail shows only in a later paint.
 */
#include "app/table/widgets/IconCell.h"

#include <QPainter>

#include "app/table/FileTableRoles.h"
#include "app/table/widgets/CellDrawing.h"
#include "app/table/widgets/FileIcons.h"
#include "app/table/widgets/Thumbnails.h"

namespace kel {

IconCell::IconCell(FileIcons& icons, Thumbnails& thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), icons_(icons), thumbnails_(thumbnails) {}

qreal IconCell::side(const QRectF& cell) {
    // The height alone picks the branch: 26 still gives 16, 27 in a wide cell gives 25, and a cell
    // 40 high but 20 wide gives 18.
    if (cell.height() > 26) return std::min(cell.width(), cell.height()) - 2;
    return 16;
}

QRectF IconCell::imageRect(const QRectF& cell) {
    const qreal s = side(cell);
    return QRectF(cell.left() + (cell.width() - s) / 2, cell.top() + (cell.height() - s) / 2, s, s);
}

void IconCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawCellBackground(painter, opt);
    if (index.data(PlaceholderRole).toBool()) return;
    const QVariant data = index.data(ArtworkRole);
    if (!data.canConvert<RowArtwork>()) return;
    const RowArtwork artwork = data.value<RowArtwork>();
    const QRectF frame = imageRect(QRectF(opt.rect));
    if (showThumbnails_ && !artwork.isDirectory) {
        if (std::optional<QPixmap> thumbnail = thumbnails_.cachedImage(artwork.path)) {
            // Fit the picture's own proportions into the square.
            QSizeF size = thumbnail->deviceIndependentSize();
            // A 200 × 100 picture in a square of 32 becomes 32 × 16, with 8 free above and below;
            // one smaller than the square is enlarged.
            size.scale(frame.size(), Qt::KeepAspectRatio);
            const QRectF target(frame.center().x() - size.width() / 2,
                                frame.center().y() - size.height() / 2, size.width(),
                                size.height());
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawPixmap(target, *thumbnail, QRectF(thumbnail->rect()));
            painter->restore();
            return;
        }
        // The request holds copies of the callback and the path, not this delegate, so an answer
        // that comes after the delegate is gone touches nothing of it.
        Arrived arrived = arrived_;
        const std::string path = artwork.path;
        thumbnails_.request(path, [arrived, path](const QPixmap&) {
            if (arrived) arrived(path);
        });
    }
    drawRowIcon(painter, icons_.fileIcon(artwork), frame.toRect(), opt);
}

}  // namespace kel
