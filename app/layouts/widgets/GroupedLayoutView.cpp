/*
 * Wires the grouping box, the list and the coordinator into one loop. A choice in the box goes
 * only to the list; the list's change signal then moves the box and sends a fresh snapshot of
 * inputs to the coordinator, which owns the table's model. Changes of version, sort, data
 * generation and column layout end in the same updateInputs, so there is a single path by which
 * the table learns of new state. Teardown runs the other way round: coordinator first, then the
 * table, then the model.
 */
#include "app/layouts/widgets/GroupedLayoutView.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/list/ColumnLayoutStore.h"
#include "app/model/AppModel.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/values/ValueFormatter.h"
#include "app/window/widgets/WindowViews.h"
#include "platform/Preferences.h"

namespace kel {

// The switch has no default, so a compiler can warn when a grouping is added without a title. A
// value outside the enum, such as one cast from a stray integer, falls through to "Folder".
std::string_view GroupedLayoutView::pickerTitle(GroupBy by) {
    switch (by) {
        case GroupBy::folder:
            return "Folder";
        case GroupBy::kind:
            return "Kind";
        case GroupBy::yearModified:
            return "Year modified";
        case GroupBy::yearCreated:
            return "Year created";
        case GroupBy::fileExtension:
            return "Extension";
        case GroupBy::duplicateSet:
            return "Duplicate set";
    }
    return "Folder";
}

GroupedLayoutView::GroupedLayoutView(ListViewModel& list, ColumnLayoutStore& columns,
                                     Preferences& preferences, FolderAccess* folderAccess,
                                     RowSource::Reads reads, GroupedModel::Builder builder,
                                     QWidget* parent)
    : QWidget(parent),
      list_(list),
      columns_(columns),
      preferences_(preferences),
      coordinator_(std::make_unique<GroupedCoordinator>(list, columns, folderAccess,
                                                        std::move(reads), std::move(builder))) {
    setObjectName("groupedLayout");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName("groupByBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    auto* label = new QLabel(QStringLiteral("Group by"), bar);
    picker_ = new QComboBox(bar);
    picker_->setObjectName("groupByPicker");
    picker_->setAccessibleName(QStringLiteral("Group by"));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each item carries its grouping as an integer in the item data. Both the lookup in
    // showGrouping and the choice handler use that data, so neither depends on the position of an
    // item in the box.
    for (GroupBy by : kAllGroupBys)
        picker_->addItem(
            QString::fromUtf8(pickerTitle(by).data(), qsizetype(pickerTitle(by).size())), int(by));
    label->setBuddy(picker_);
    row->addWidget(label);
    row->addWidget(picker_);
    row->addStretch(1);
    layout->addWidget(bar);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    table_ = coordinator_->makeTable(this);
    table_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(table_, 1);

    // The box takes the list's grouping before the signals are connected, so it opens on the
    // current value and not on its first item.
    showGrouping();
    // QComboBox emits activated only for a choice by the user, not for setCurrentIndex. With
    // currentIndexChanged, showGrouping would write the grouping back to the list.
    connect(picker_, &QComboBox::activated, this, [this](int item) {
        const GroupBy chosen = GroupBy(picker_->itemData(item).toInt());
        list_.setGroupBy(chosen);
    });
    // The grouping can also change from outside the box, so the box is moved to match before the
    // new inputs go out.
    connect(&list, &ListViewModel::groupByChanged, this, [this] {
        showGrouping();
        updateInputs();
    });
    connect(&list, &ListViewModel::versionChanged, this, &GroupedLayoutView::updateInputs);
    connect(&list, &ListViewModel::sortChanged, this, &GroupedLayoutView::updateInputs);
    connect(&list, &ListViewModel::dataGenerationChanged, this, &GroupedLayoutView::updateInputs);
    connect(&columns, &ColumnLayoutStore::currentLayoutChanged, this,
            &GroupedLayoutView::updateInputs);
    // The signals report later changes only; this call hands over the state the list already has.
    updateInputs();
}

// The table is a child of this widget, and QWidget deletes its children after the members are
// gone. Left to that, the table would outlive the coordinator and its model, hence the explicit
// delete. Deleting a child also takes it off its parent's list, so it is not deleted twice.
GroupedLayoutView::~GroupedLayoutView() {
    coordinator_->teardown();
    // The table goes before the model it shows.
    delete table_;
}

// Returns null when the app or the list is missing, so the caller has to check. The reads and the
// builder are passed empty here; the constructor takes them as parameters so that a caller can
// supply its own.
QWidget* GroupedLayoutView::make(const LayoutInputs& inputs, QWidget* parent) {
    if (!inputs.app || !inputs.list) return nullptr;
    auto* view =
        new GroupedLayoutView(*inputs.list, inputs.app->columns(), inputs.app->preferences(),
                              &inputs.app->folderAccess(), {}, {}, parent);
    view->coordinator().setRowActions(
        makeRowActions(*inputs.app, *inputs.list, view, RowActionHooks::shared()));
    return view;
}

void GroupedLayoutView::showGrouping() {
    // findData gives -1 when no item holds the grouping; the box then keeps what it shows.
    const int item = picker_->findData(int(list_.groupBy()));
    if (item >= 0 && picker_->currentIndex() != item) picker_->setCurrentIndex(item);
}

GroupedInputs GroupedLayoutView::currentInputs() const {
    GroupedInputs inputs;
    inputs.version = list_.version();
    inputs.groupBy = list_.groupBy();
    inputs.layout = columns_.currentLayout();
    inputs.sort = list_.sort();
    inputs.sizeUnit = ValueFormatter::sizeUnitSetting(preferences_);
    // The key has to exist as well as be true, so an unset preference counts as thumbnails off.
    inputs.thumbnails =
        preferences_.contains("ShowThumbnails") && preferences_.boolean("ShowThumbnails");
    return inputs;
}

void GroupedLayoutView::updateInputs() {
    coordinator_->schedulePending(currentInputs());
}

}  // namespace kel
