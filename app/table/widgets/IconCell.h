// The painter of the "artwork" column: the row's file icon, or its
// thumbnail when thumbnails are shown and loaded, centred in a square of
// 16, or min(W, H) − 2 in rows taller than 26 (a 34 px row shows 32).
// Everything comes from memory (ArtworkRole, the icon caches, the
// thumbnail cache); a thumbnail not loaded yet is requested, the icon shows
// meanwhile, and when it arrives `arrived` is told its path so the rows that
// still show that path are repainted.
#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <string>

namespace kel {

class FileIcons;
class Thumbnails;

class IconCell : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using Arrived = std::function<void(const std::string& path)>;

    IconCell(FileIcons& icons, Thumbnails& thumbnails, QObject* parent = nullptr);

    void setShowThumbnails(bool show) { showThumbnails_ = show; }
    bool showsThumbnails() const { return showThumbnails_; }
    void setArrived(Arrived arrived) { arrived_ = std::move(arrived); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    static qreal side(const QRectF& cell);
    static QRectF imageRect(const QRectF& cell);

  private:
    FileIcons& icons_;
    Thumbnails& thumbnails_;
    bool showThumbnails_ = false;
    Arrived arrived_;
};

}  // namespace kel
