/*
 * Implements the Qt model interface that the record tables share. A cell request goes from the row
 * through sourceIndex() to the RowSource and from there to FileCells, which also copes with a
 * record that is not read yet. Changes are announced for as few cells as possible, mostly through
 * visibleRows(). Checks, flags and drags find their records through rowID(), so rows without an id
 * drop out of them.
 */
#include "app/table/RecordTableModel.h"

#include <QMimeData>

#include <algorithm>

#include "app/list/ListViewModel.h"
#include "app/list/TableColumnPlan.h"
#include "app/window/FileDragData.h"
#include "platform/dbus/FileManagerReveal.h"

namespace kel {

// The generation starts at the list's current one, so a first apply of the same data keeps the
// cache. A section that is not found becomes -1, which matches no valid column.
RecordTableModel::RecordTableModel(ListViewModel& list, FolderAccess* folderAccess,
                                   RowSource::Reads reads, QObject* parent)
    : QAbstractTableModel(parent),
      list_(list),
      cells_(list, folderAccess),
      source_(reads ? std::make_unique<RowSource>(list.listID(), std::move(reads))
                    : std::make_unique<RowSource>(list.store(), list.listID())),
      appliedGeneration_(list.dataGeneration()),
      checkedSection_(sectionOfIdentifier(kCheckedColumn).value_or(-1)),
      artworkSection_(sectionOfIdentifier(kArtworkColumn).value_or(-1)) {}

RecordTableModel::~RecordTableModel() = default;

void RecordTableModel::setVisibleRows(std::function<std::pair<int, int>()> visibleRows) {
    visibleRows_ = std::move(visibleRows);
}

std::pair<int, int> RecordTableModel::visibleRows() const {
    if (!visibleRows_) return {0, 0};
    auto [lower, upper] = visibleRows_();
    const int count = rowCount();
    // `lower` is clamped first because it is the floor for `upper`. With 10 rows, (-2, 15) becomes
    // (0, 10) and (12, 8) becomes the empty (10, 10).
    lower = std::clamp(lower, 0, count);
    upper = std::clamp(upper, lower, count);
    return {lower, upper};
}

void RecordTableModel::takeDataGeneration(int64_t generation) {
    // Applies that bring just another order or filter of the same data keep the records already
    // read.
    if (generation == appliedGeneration_) return;
    appliedGeneration_ = generation;
    source_->cache().clear();
}

void RecordTableModel::refreshRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    // Also catches an empty table, where `last` becomes -1 and no valid index exists.
    if (first > last) return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

// Rows 3, 4, 5 and 9 give two announcements, 3 to 5 and 9 alone. Descending input would still be
// announced, but one row at a time.
void RecordTableModel::refreshRowRuns(const std::vector<int>& rows) {
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        refreshRows(rows[i], rows[j]);
        i = j + 1;
    }
}

void RecordTableModel::thumbnailArrived(const std::string& path) {
    if (!cells_.showsThumbnails() || artworkSection_ < 0) return;
    const auto [lower, upper] = visibleRows();
    // The loop goes on after a match, since nothing here rules out a second row with the same
    // path. Rows without a cached record are passed over.
    for (int row = lower; row < upper; ++row) {
        const std::optional<RowID> id = rowID(row);
        if (!id) continue;
        const FileRecord* record = source_->cachedRecord(*id);
        if (record && record->url.bytes() == path)
            emit dataChanged(index(row, artworkSection_), index(row, artworkSection_));
    }
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kTableSectionCount;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int position = sourceIndex(index.row());
    if (position < 0) return {};
    // The record may be null while its page is unread; FileCells then answers the placeholder role
    // and leaves the text empty.
    const FileRecord* record = source_->record(position);
    return cells_.data(record, identifierOfSection(index.column()), role);
}

bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != checkedSection_ ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row();
    const std::optional<RowID> id = rowID(row);
    // A row that is still a placeholder can't be checked, as its box isn't shown yet.
    if (!id || !source_->cachedRecord(*id)) return false;
    std::vector<RowID> ids = checkTargets ? checkTargets(row) : std::vector<RowID>{*id};
    const bool on = Qt::CheckState(value.toInt()) == Qt::Checked;
    // With nothing checked there is nothing to clear, so the click counts as handled and no change
    // is announced.
    if (!on && list_.checked().empty()) return true;
    // One notification for the whole change, and no copy of the checks.
    list_.changeChecked(ids, on);
    if (ids.size() < 2) {
        emit dataChanged(index, index, {Qt::CheckStateRole});
    } else {
        // The selection may reach far beyond the screen, so one range covers the visible boxes and
        // the clicked row. With rows 20 to 39 visible and a click on row 50, it runs from 20 to
        // 50.
        const auto [lower, upper] = visibleRows();
        const int first = std::min(lower, row);
        const int last = std::max(upper - 1, row);
        emit dataChanged(this->index(first, checkedSection_), this->index(last, checkedSection_),
                         {Qt::CheckStateRole});
    }
    return true;
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && header) return header(section, orientation, role);
    return {};
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !rowID(index.row())) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == checkedSection_) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QStringList RecordTableModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

std::vector<FileRecord> RecordTableModel::cachedRecords(std::vector<int> rows) const {
    // A selection brings one index per selected cell, so the same row can come many times; rows 5,
    // 2, 5 become 2, 5 and a file is dragged once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<FileRecord> records;
    for (int row : rows) {
        const std::optional<RowID> id = rowID(row);
        if (!id) continue;
        if (const FileRecord* record = source_->cachedRecord(*id)) records.push_back(*record);
    }
    return records;
}

QMimeData* RecordTableModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    rows.reserve(size_t(indexes.size()));
    for (const QModelIndex& index : indexes) rows.push_back(index.row());
    std::vector<std::string> uris;
    for (const FileRecord& record : cachedRecords(std::move(rows)))
        uris.push_back(fileURI(record.url));
    return fileDragData(uris);
}

Qt::DropActions RecordTableModel::supportedDragActions() const {
    // Copy is the one action offered, so a drag does not invite its target to move the files away
    // from under their rows.
    return Qt::CopyAction;
}

}  // namespace kel
