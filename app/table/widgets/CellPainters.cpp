/*
 * Creates one painter per cell type for a table view and puts them on columns by identifier.
 * Thumbnail news travels the other way: the icon painter reports a path, and either the installed
 * hook takes it or the visible cells showing that path are updated. The view is held weakly, so
 * the methods that use it later test it first. Artwork columns are recognised by the delegate that
 * apply() gave them, so a repaint finds none before apply() has run.
 */
#include "app/table/widgets/CellPainters.h"

#include <QHeaderView>

#include "app/table/FileTableRoles.h"
#include "app/table/widgets/FileIcons.h"
#include "app/table/widgets/Thumbnails.h"
#include "app/values/ValueFormatter.h"

namespace kel {

CellPainters::CellPainters(QTableView* view)
    : CellPainters(view, ValueFormatter::shared(), FileIcons::shared(), Thumbnails::shared()) {}

CellPainters::CellPainters(QTableView* view, ValueFormatter& formatter, FileIcons& icons,
                           Thumbnails& thumbnails)
    : QObject(view),
      view_(view),
      text_(new TextCell(this)),
      name_(new NameCell(this)),
      check_(new CheckCell(this)),
      icon_(new IconCell(icons, thumbnails, this)),
      path_(new PathCell(this)),
      header_(new GroupHeaderCell(this)),
      bar_(new BarCell(formatter, this)),
      kindMix_(new KindMixCell(formatter, this)) {
    // The cell asks this object, which may be gone by the time a picture
    // arrives.
    QPointer<CellPainters> self(this);
    icon_->setArrived([self](const std::string& path) {
        if (!self) return;
        if (self->arrived_)
            self->arrived_(path);
        else
            self->repaintRowsShowing(path);
    });
}

QStyledItemDelegate* CellPainters::painterFor(const std::string& column) {
    if (column == "checked") return check_;
    if (column == "artwork") return icon_;
    if (column == "path") return path_;
    return text_;
}

// Columns past the end of the list keep the delegate they had. The view does not own its
// delegates; they stay children of this object.
void CellPainters::apply(const std::vector<std::string>& columns) {
    if (!view_) return;
    for (size_t i = 0; i < columns.size(); ++i)
        view_->setItemDelegateForColumn(int(i), painterFor(columns[i]));
}

void CellPainters::setShowThumbnails(bool show) {
    if (icon_->showsThumbnails() == show) return;
    icon_->setShowThumbnails(show);
    if (view_) view_->viewport()->update();
}

void CellPainters::setThumbnailArrived(ThumbnailArrived arrived) {
    arrived_ = std::move(arrived);
}

void CellPainters::repaintRowsShowing(const std::string& path) {
    if (!view_ || !view_->model()) return;
    QAbstractItemModel* model = view_->model();
    const int first = view_->rowAt(0);
    // No row lies at the top edge when the table is empty, so nothing needs repainting.
    if (first < 0) return;
    int last = view_->rowAt(view_->viewport()->height() - 1);
    // Rows that end above the viewport's bottom give -1 here: with 5 rows in room for 20, last
    // becomes 4.
    if (last < 0) last = model->rowCount(view_->rootIndex()) - 1;
    for (int column = 0; column < model->columnCount(view_->rootIndex()); ++column) {
        if (view_->itemDelegateForColumn(column) != icon_) continue;
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model->index(row, column, view_->rootIndex());
            const QVariant artwork = index.data(ArtworkRole);
            if (artwork.canConvert<RowArtwork>() && artwork.value<RowArtwork>().path == path)
                view_->update(index);
        }
    }
}

}  // namespace kel
