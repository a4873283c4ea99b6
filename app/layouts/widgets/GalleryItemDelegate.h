// Draws one gallery cell: the square picture with a margin of 6, and below
// it the caption strip with the name line (medium weight) and the detail
// line (one point smaller, in the placeholder-text colour), both elided in
// the middle, each as tall as GalleryCaptionLines measures it for the
// view's font. A selected cell, or one inside a rubber band, has a rounded
// tint of 25% of the highlight colour with a 2-pixel highlight border.
//
// The picture of an item is decided when it is first drawn after coming on
// screen (or after the side or size unit changed): the exact cached
// thumbnail, else another bucket's while the exact one loads, else the
// placeholder icon; a plain folder always shows the folder icon. What an
// item shows is remembered by row in the GalleryModel, so a delivered
// smaller image never replaces a larger one, and since every cell is drawn
// from its own row, no cell ever shows another row's picture.
//
// Threading: main thread.
#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <utility>

#include "app/layouts/widgets/GalleryCaptionLines.h"

namespace kel {

class GalleryModel;
class GalleryThumbnails;

class GalleryItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    // `bucket` gives the thumbnail bucket of the current cell size.
    GalleryItemDelegate(GalleryModel& model, GalleryThumbnails& thumbnails,
                        std::function<int()> bucket, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    // The caption's lines for the view's font, measured once per font.
    const GalleryCaptionLines& captionLines(const QFont& font) const;
    void paintPicture(QPainter* painter, const QRect& area, const QModelIndex& index) const;

    GalleryModel& model_;
    GalleryThumbnails& thumbnails_;
    std::function<int()> bucket_;
    mutable std::optional<std::pair<QFont, GalleryCaptionLines>> lines_;
};

}  // namespace kel
