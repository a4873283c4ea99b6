/*
 * Maps table rows one to one onto the ids of the list's view, and turns a new view into row
 * inserts or removes at the end plus a refresh of the rows on screen.
 */
#include "app/table/FileTableModel.h"

namespace kel {

FileTableModel::FileTableModel(ListViewModel& list, FolderAccess* folderAccess,
                               RowSource::Reads reads, QObject* parent)
    : RecordTableModel(list, folderAccess, std::move(reads), parent) {
    source().refillRows = [this](const std::vector<int>& rows) { refreshRowRuns(rows); };
}

FileTableModel::~FileTableModel() = default;

void FileTableModel::setVisibleRows(std::function<std::pair<int, int>()> visibleRows) {
    // The base gets a copy first; moving into the source before that would leave the base an empty
    // function.
    RecordTableModel::setVisibleRows(visibleRows);
    source().visibleRange = std::move(visibleRows);
}

std::optional<RowID> FileTableModel::rowID(int row) const {
    const std::vector<RowID>& ids = source().ids();
    if (row < 0 || row >= int(ids.size())) return std::nullopt;
    return ids[size_t(row)];
}

void FileTableModel::applyIDs(RowSource::Ids ids, int64_t dataGeneration) {
    // Must come before the refresh below, or the rows on screen could be redrawn from records of
    // the old generation.
    takeDataGeneration(dataGeneration);
    RowSource& rows = source();
    const int oldCount = rows.count();
    const int newCount = ids ? int(ids->size()) : 0;
    if (newCount < oldCount) {
        // Going from 10 rows to 7 removes rows 7 to 9. The ids are swapped between begin and end
        // because Qt expects the row count to change just there.
        beginRemoveRows({}, newCount, oldCount - 1);
        rows.setIDs(std::move(ids));
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        rows.setIDs(std::move(ids));
        endInsertRows();
    } else {
        rows.setIDs(std::move(ids));
    }
    const auto [lower, upper] = visibleRows();
    if (lower < upper) refreshRows(lower, upper - 1);
}

int FileTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source().count();
}

}  // namespace kel
