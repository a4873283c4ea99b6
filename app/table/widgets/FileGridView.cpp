/*
 * Builds a table bound to one list and turns each change signal of the list and the column store
 * into a fresh snapshot of inputs for the coordinator. The slots take nothing from the signals and
 * read the current state instead, so several in a row end at the same inputs whatever their order.
 * The factory adds what needs the whole application model: row actions and display settings.
 */
#include "app/table/widgets/FileGridView.h"

#include <QVBoxLayout>

#include "app/list/ColumnLayoutStore.h"
#include "app/model/AppModel.h"
#include "app/table/widgets/GridTableView.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/values/ValueFormatter.h"
#include "app/window/widgets/WindowViews.h"
#include "platform/Preferences.h"

namespace kel {

FileGridView::FileGridView(ListViewModel& list, ColumnLayoutStore& columns,
                           Preferences& preferences, FolderAccess* folderAccess,
                           RowSource::Reads reads, QWidget* parent)
    : QWidget(parent),
      list_(list),
      columns_(columns),
      preferences_(preferences),
      coordinator_(
          std::make_unique<GridCoordinator>(list, columns, folderAccess, std::move(reads))) {
    setObjectName("fileGrid");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = coordinator_->makeTable(this);
    layout->addWidget(table_);
    connect(&list, &ListViewModel::versionChanged, this, &FileGridView::updateInputs);
    connect(&list, &ListViewModel::sortChanged, this, &FileGridView::updateInputs);
    connect(&list, &ListViewModel::dataGenerationChanged, this, &FileGridView::updateInputs);
    connect(&columns, &ColumnLayoutStore::currentLayoutChanged, this, &FileGridView::updateInputs);
    // No signal has fired yet, so the first inputs are scheduled by hand.
    updateInputs();
}

FileGridView::~FileGridView() {
    // The table is a child widget, which QWidget's destructor would delete only after the member
    // coordinator_ is gone. Tearing down and deleting it here keeps the coordinator alive
    // throughout.
    coordinator_->teardown();
    // The table goes before the model it shows.
    delete table_;
}

QWidget* FileGridView::make(const LayoutInputs& inputs, QWidget* parent) {
    // Without an application model or a list there is nothing to show, so callers must expect
    // null.
    if (!inputs.app || !inputs.list) return nullptr;
    auto* view = new FileGridView(*inputs.list, inputs.app->columns(), inputs.app->preferences(),
                                  &inputs.app->folderAccess(), {}, parent);
    view->coordinator().setRowActions(makeRowActions(*inputs.app, *inputs.list, view));
    // A new size unit shows at once.
    connect(inputs.app, &AppModel::displaySettingsChanged, view, &FileGridView::updateInputs);
    return view;
}

GridInputs FileGridView::currentInputs() const {
    GridInputs inputs{RecordTableLookInputs::current(columns_, list_, preferences_)};
    inputs.version = list_.version();
    return inputs;
}

void FileGridView::updateInputs() {
    coordinator_->schedulePending(currentInputs());
}

}  // namespace kel
