/*
 * Shows the sets of the duplicates model's report as a flat list, with a row number leading to a
 * set in two steps: the figures hold an order of positions, and each position points into the
 * report's groups. The report and its figures are taken together inside one model reset, so the
 * order fits the groups it points into. Marks are not copied here: markedCount() asks the
 * duplicates model for them whenever a row's status is wanted.
 */
#include "app/duplicates/DuplicateSetListModel.h"

#include <algorithm>

#include "app/duplicates/DuplicatesTexts.h"
#include "app/values/ValueFormatter.h"
#include "model/ShownText.h"

namespace kel {

DuplicateSetListModel::DuplicateSetListModel(DuplicatesModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {
    // The signals tell only of later changes, so the constructor also calls reload() itself to
    // take up a report the model already has.
    connect(&model_, &DuplicatesModel::reportChanged, this, &DuplicateSetListModel::reload);
    connect(&model_, &DuplicatesModel::markedChanged, this, &DuplicateSetListModel::marksChanged);
    reload();
}

void DuplicateSetListModel::reload() {
    beginResetModel();
    report_ = model_.report();
    figures_ = model_.figures();
    endResetModel();
}

void DuplicateSetListModel::marksChanged() {
    // With no rows the last index would be row -1, which is no valid index to announce.
    const int rows = rowCount();
    if (rows == 0) return;
    emit dataChanged(index(0), index(rows - 1), {StatusRole, MarkedCountRole});
}

int DuplicateSetListModel::rowCount(const QModelIndex& parent) const {
    // A list has no children, so a valid parent has zero rows. The figures are null whenever the
    // report is, so a row count above zero also means that report_ can be used.
    return parent.isValid() || !figures_ ? 0 : int(figures_->order.size());
}

const DuplicateGroup* DuplicateSetListModel::group(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    // With an order of {2, 0, 1}, row 0 shows groups[2] and row 1 shows groups[0].
    return &report_->groups[figures_->order[size_t(row)]];
}

std::optional<int> DuplicateSetListModel::row(int64_t number) const {
    return figures_ ? figures_->rowOf(number) : std::nullopt;
}

std::optional<int64_t> DuplicateSetListModel::number(int row) const {
    const DuplicateGroup* shown = group(row);
    if (!shown) return std::nullopt;
    return shown->number;
}

int64_t DuplicateSetListModel::markedCount(const DuplicateGroup& group) const {
    const DuplicatesModel::RecordSet& marked = model_.marked();
    if (marked.empty()) return 0;
    // The marked set holds a record number at most once, so count() gives 0 or 1 and serves as the
    // test.
    return std::count_if(group.members.begin(), group.members.end(),
                         [&](const DuplicateGroup::Member& m) { return marked.count(m.recordID); });
}

QVariant DuplicateSetListModel::data(const QModelIndex& index, int role) const {
    const DuplicateGroup* shown = group(index.row());
    if (!shown || index.parent().isValid()) return {};
    const ValueFormatter& formatter = ValueFormatter::shared();
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(duplicateSetTitle(*shown));
        case Qt::AccessibleTextRole:
            return QString::fromStdString(duplicateSetTitle(*shown) + ", " +
                                          duplicateSetDetails(*shown, formatter) + ", " +
                                          duplicateSetWasted(*shown, formatter) + " " +
                                          duplicateSetStatus(markedCount(*shown), formatter));
        case Qt::ToolTipRole:
            return shown->members.empty() ? QVariant()
                                          : QVariant(QString::fromStdString(visibleFormatting(
                                                shown->members.front().path.text())));
        case DetailsRole:
            return QString::fromStdString(duplicateSetDetails(*shown, formatter));
        case WastedRole:
            return QString::fromStdString(duplicateSetWasted(*shown, formatter));
        case StatusRole:
            return QString::fromStdString(duplicateSetStatus(markedCount(*shown), formatter));
        case MarkedCountRole:
            return qint64(markedCount(*shown));
        case FirstPathRole:
            // The path goes out as raw bytes, since a file name need not be valid UTF-8 and a text
            // conversion could lose the way to the file.
            return shown->members.empty()
                       ? QByteArray()
                       : QByteArray::fromStdString(shown->members.front().path.bytes());
        case NumberRole:
            return qint64(shown->number);
        default:
            return {};
    }
}

}  // namespace kel
