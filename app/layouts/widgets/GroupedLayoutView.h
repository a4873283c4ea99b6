// The grouped layout of the open list: a bar with the "Group by" box (the
// six groupings in GroupBy order), a divider, and the grouped table bound
// by a GroupedCoordinator. Choosing a grouping writes the list's groupBy
// (an equal one changes nothing); the view follows the list's version,
// grouping, sort and data generation and the column store's layout, reading
// "SizeFormat" and "ShowThumbnails" each time, and hands every change to
// the coordinator.
//
// The window makes one per open list, so a build for another list can
// never show in this table.
//
// Threading: main thread. The list, the column store and the folder access
// outlive it.
#pragma once

#include <QWidget>

#include <memory>
#include <string_view>

#include "app/layouts/widgets/GroupedCoordinator.h"

class QComboBox;

namespace kel {

class Preferences;
struct LayoutInputs;

class GroupedLayoutView : public QWidget {
    Q_OBJECT

  public:
    GroupedLayoutView(ListViewModel& list, ColumnLayoutStore& columns, Preferences& preferences,
                      FolderAccess* folderAccess, RowSource::Reads reads = {},
                      GroupedModel::Builder builder = {}, QWidget* parent = nullptr);
    ~GroupedLayoutView() override;

    // The window's factory of the grouped layout.
    static QWidget* make(const LayoutInputs& inputs, QWidget* parent);
    // "Folder", "Kind", "Year modified", "Year created", "Extension",
    // "Duplicate set".
    static std::string_view pickerTitle(GroupBy by);

    GroupedCoordinator& coordinator() { return *coordinator_; }
    GroupedTableView* table() const { return table_; }
    GroupedModel& model() { return coordinator_->model(); }
    QComboBox* picker() const { return picker_; }

    void updateInputs();
    GroupedInputs currentInputs() const;

  private:
    void showGrouping();

    ListViewModel& list_;
    ColumnLayoutStore& columns_;
    Preferences& preferences_;
    std::unique_ptr<GroupedCoordinator> coordinator_;
    QComboBox* picker_ = nullptr;
    GroupedTableView* table_ = nullptr;
};

}  // namespace kel
