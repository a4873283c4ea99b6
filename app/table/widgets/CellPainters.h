// The one place that puts the cell painters on a table's columns. Given
// the column identifiers in order, "checked" gets the check box, "artwork"
// the icon or thumbnail, "path" the two-colour path and every other column
// the text painter; apply() again whenever the columns change.
//
// The name, group-header, share and kinds painters are here too, for the
// layouts that show them (painterFor-like accessors below).
//
// A thumbnail that arrives repaints only the rows that still show its
// path: by default the visible rows whose ArtworkRole has that path; a
// model that knows better sets its own hook.
//
// Threading: main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

#include "app/table/widgets/BarCell.h"
#include "app/table/widgets/CheckCell.h"
#include "app/table/widgets/GroupHeaderCell.h"
#include "app/table/widgets/IconCell.h"
#include "app/table/widgets/NameCell.h"
#include "app/table/widgets/PathCell.h"
#include "app/table/widgets/TextCell.h"

namespace kel {

class FileIcons;
class Thumbnails;
class ValueFormatter;

class CellPainters : public QObject {
    Q_OBJECT
  public:
    using ThumbnailArrived = std::function<void(const std::string& path)>;

    // The painters belong to this object, which belongs to the view.
    explicit CellPainters(QTableView* view);
    CellPainters(QTableView* view, ValueFormatter& formatter, FileIcons& icons,
                 Thumbnails& thumbnails);

    // Sets each column's painter from its identifier, in column order.
    void apply(const std::vector<std::string>& columns);

    void setShowThumbnails(bool show);
    // Replaces the default repaint of the rows showing a thumbnail's path.
    void setThumbnailArrived(ThumbnailArrived arrived);

    QStyledItemDelegate* painterFor(const std::string& column);
    TextCell* textCell() { return text_; }
    NameCell* nameCell() { return name_; }
    CheckCell* checkCell() { return check_; }
    IconCell* iconCell() { return icon_; }
    PathCell* pathCell() { return path_; }
    GroupHeaderCell* groupHeaderCell() { return header_; }
    BarCell* barCell() { return bar_; }
    KindMixCell* kindMixCell() { return kindMix_; }

    // Repaints the "artwork" cells of the visible rows that show `path`.
    void repaintRowsShowing(const std::string& path);

  private:
    QPointer<QTableView> view_;
    TextCell* text_;
    NameCell* name_;
    CheckCell* check_;
    IconCell* icon_;
    PathCell* path_;
    GroupHeaderCell* header_;
    BarCell* bar_;
    KindMixCell* kindMix_;
    ThumbnailArrived arrived_;
};

}  // namespace kel
