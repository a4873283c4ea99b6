#include "app/duplicates/DuplicateSetListModel.h"

#include <algorithm>
#include <numeric>

#include "app/duplicates/DuplicatesTexts.h"
#include "app/table/ValueFormatter.h"

namespace kel {

std::vector<uint32_t> orderedGroupPositions(const DuplicateReport& report) {
    std::vector<int64_t> wasted;
    wasted.reserve(report.groups.size());
    for (const DuplicateGroup& group : report.groups) wasted.push_back(group.wastedBytes());
    std::vector<uint32_t> order(report.groups.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return wasted[a] > wasted[b]; });
    return order;
}

DuplicateSetListModel::DuplicateSetListModel(DuplicatesModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {
    connect(&model_, &DuplicatesModel::reportChanged, this, &DuplicateSetListModel::reload);
    connect(&model_, &DuplicatesModel::markedChanged, this, &DuplicateSetListModel::marksChanged);
    reload();
}

void DuplicateSetListModel::reload() {
    beginResetModel();
    report_ = model_.report();
    order_ = report_ ? orderedGroupPositions(*report_) : std::vector<uint32_t>();
    rowOfNumber_.clear();
    rowOfNumber_.reserve(order_.size());
    // The first row of a number wins, as a lookup by number finds it.
    for (size_t row = 0; row < order_.size(); ++row)
        rowOfNumber_.try_emplace(report_->groups[order_[row]].number, int(row));
    endResetModel();
}

void DuplicateSetListModel::marksChanged() {
    if (order_.empty()) return;
    emit dataChanged(index(0), index(int(order_.size()) - 1), {StatusRole, MarkedCountRole});
}

int DuplicateSetListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(order_.size());
}

const DuplicateGroup* DuplicateSetListModel::group(int row) const {
    if (row < 0 || size_t(row) >= order_.size()) return nullptr;
    return &report_->groups[order_[size_t(row)]];
}

std::optional<int> DuplicateSetListModel::row(int64_t number) const {
    auto it = rowOfNumber_.find(number);
    if (it == rowOfNumber_.end()) return std::nullopt;
    return it->second;
}

std::optional<int64_t> DuplicateSetListModel::number(int row) const {
    const DuplicateGroup* shown = group(row);
    if (!shown) return std::nullopt;
    return shown->number;
}

int64_t DuplicateSetListModel::markedCount(const DuplicateGroup& group) const {
    const DuplicatesModel::RecordSet& marked = model_.marked();
    if (marked.empty()) return 0;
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
            return shown->members.empty()
                       ? QVariant()
                       : QVariant(QString::fromStdString(shown->members.front().path.text()));
        case DetailsRole:
            return QString::fromStdString(duplicateSetDetails(*shown, formatter));
        case WastedRole:
            return QString::fromStdString(duplicateSetWasted(*shown, formatter));
        case StatusRole:
            return QString::fromStdString(duplicateSetStatus(markedCount(*shown), formatter));
        case MarkedCountRole:
            return qint64(markedCount(*shown));
        case FirstPathRole:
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
