// The list layout of the open list: a GridTableView over the list's rows,
// bound by a GridCoordinator. It follows the list's version and sort and
// the column store's current layout on its own, reading "SizeFormat" and
// "ShowThumbnails" each time, and hands every change to the coordinator,
// which applies the latest once per pass of the event loop.
//
// Threading: main thread. The list, the column store and the folder access
// outlive it.
#pragma once

#include <QWidget>

#include <memory>

#include "app/table/widgets/GridCoordinator.h"

namespace kel {

class Preferences;
struct LayoutInputs;

class FileGridView : public QWidget {
    Q_OBJECT

  public:
    // `reads` replaces the store's reads (tests).
    FileGridView(ListViewModel& list, ColumnLayoutStore& columns, Preferences& preferences,
                 FolderAccess* folderAccess, RowSource::Reads reads = {},
                 QWidget* parent = nullptr);
    ~FileGridView() override;

    // The window's factory of the list layout.
    static QWidget* make(const LayoutInputs& inputs, QWidget* parent);

    GridCoordinator& coordinator() { return *coordinator_; }
    GridTableView* table() const { return table_; }
    FileTableModel& model() { return coordinator_->model(); }

    // The inputs of this moment, scheduled for the next apply.
    void updateInputs();
    GridInputs currentInputs() const;

  private:
    ListViewModel& list_;
    ColumnLayoutStore& columns_;
    Preferences& preferences_;
    std::unique_ptr<GridCoordinator> coordinator_;
    GridTableView* table_ = nullptr;
};

}  // namespace kel
