// The set list: the left pane of the duplicates screen's sets area, one
// painted row per set (DuplicateSetListModel), the sets that waste the
// most space first. A row shows the first copy's thumbnail (32 × 32), its
// name (shortened in the middle), "3 copies, 1.2 MB each" (and the hard
// links among them), the set's wasted bytes, and "wasted" or, in red, how
// many of its copies go to the Trash.
//
// The selection is the model's focused set, both ways: choosing a row
// focuses its set, emptying the selection focuses none, and a focus set by
// the model selects and shows its row. When the list comes on screen with
// no set focused, it focuses the first row's set.
//
// Threading: main thread. The duplicates model and the pictures must
// outlive it.
#pragma once

#include <QListView>
#include <QStyledItemDelegate>

#include "app/duplicates/DuplicateSetListModel.h"
#include "app/duplicates/widgets/CopyThumbnail.h"

namespace kel {

class DuplicateSetDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    static constexpr int kPaddingY = 3;
    static constexpr int kPaddingX = 8;
    static constexpr int kSpacing = 10;
    static constexpr double kThumbnailSide = 32;

    // `root` gives the list's first scan root for the thumbnails' loads.
    DuplicateSetDelegate(CopyThumbnailImages& images, std::function<std::optional<FilePath>()> root,
                         QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    CopyThumbnailImages& images_;
    std::function<std::optional<FilePath>()> root_;
};

class DuplicateSetList : public QListView {
    Q_OBJECT

  public:
    DuplicateSetList(DuplicatesModel& model, CopyThumbnailImages& images,
                     QWidget* parent = nullptr);

    DuplicateSetListModel& sets() const { return *sets_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The model's focus as the selection.
    void showFocus();
    void selectionMoved();
    // Rows that show a picture that just arrived.
    void pictureArrived(const std::string& path, double side);

    DuplicatesModel& model_;
    DuplicateSetListModel* sets_;
    bool following_ = false;
};

}  // namespace kel
