#include "app/table/FileTableModel.h"

#include <QMimeData>

#include <algorithm>

#include "app/list/ListViewModel.h"
#include "app/list/TableColumnPlan.h"
#include "platform/dbus/FileManagerReveal.h"

namespace kel {

FileTableModel::FileTableModel(ListViewModel& list, FolderAccess* folderAccess,
                               RowSource::Reads reads, QObject* parent)
    : QAbstractTableModel(parent),
      list_(list),
      cells_(list, folderAccess),
      source_(reads ? std::make_unique<RowSource>(list.listID(), std::move(reads))
                    : std::make_unique<RowSource>(list.store(), list.listID())),
      appliedGeneration_(list.dataGeneration()),
      checkedSection_(sectionOfIdentifier(kCheckedColumn).value_or(-1)),
      artworkSection_(sectionOfIdentifier(kArtworkColumn).value_or(-1)) {
    source_->refillRows = [this](const std::vector<int>& rows) {
        // One announcement per run of adjacent rows.
        size_t i = 0;
        while (i < rows.size()) {
            size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
            refreshRows(rows[i], rows[j]);
            i = j + 1;
        }
    };
}

FileTableModel::~FileTableModel() = default;

void FileTableModel::setVisibleRows(std::function<std::pair<int, int>()> visibleRows) {
    visibleRows_ = visibleRows;
    source_->visibleRange = std::move(visibleRows);
}

std::pair<int, int> FileTableModel::visibleRows() const {
    if (!visibleRows_) return {0, 0};
    auto [lower, upper] = visibleRows_();
    const int count = source_->count();
    lower = std::clamp(lower, 0, count);
    upper = std::clamp(upper, lower, count);
    return {lower, upper};
}

void FileTableModel::applyIDs(RowSource::Ids ids, int64_t dataGeneration) {
    if (dataGeneration != appliedGeneration_) {
        appliedGeneration_ = dataGeneration;
        source_->cache().clear();
    }
    const int oldCount = source_->count();
    const int newCount = ids ? int(ids->size()) : 0;
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        source_->setIDs(std::move(ids));
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        source_->setIDs(std::move(ids));
        endInsertRows();
    } else {
        source_->setIDs(std::move(ids));
    }
    const auto [lower, upper] = visibleRows();
    if (lower < upper) refreshRows(lower, upper - 1);
}

void FileTableModel::refreshRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, source_->count() - 1);
    if (first > last) return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void FileTableModel::thumbnailArrived(const std::string& path) {
    if (!cells_.showsThumbnails() || artworkSection_ < 0) return;
    const auto [lower, upper] = visibleRows();
    for (int row = lower; row < upper; ++row) {
        const FileRecord* record = source_->cachedRecord(source_->ids()[size_t(row)]);
        if (record && record->url.bytes() == path)
            emit dataChanged(index(row, artworkSection_), index(row, artworkSection_));
    }
}

int FileTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_->count();
}

int FileTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kTableSectionCount;
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FileRecord* record = source_->record(index.row());
    return cells_.data(record, identifierOfSection(index.column()), role);
}

bool FileTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != checkedSection_ ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row();
    if (!source_->cachedRecord(source_->ids()[size_t(row)])) return false;
    std::vector<RowID> ids =
        checkTargets ? checkTargets(row) : std::vector<RowID>{source_->ids()[size_t(row)]};
    const bool on = Qt::CheckState(value.toInt()) == Qt::Checked;
    if (!on && list_.checked().empty()) return true;
    // One notification for the whole change.
    ListViewModel::RowSet checked = list_.checked();
    for (RowID id : ids) {
        if (on)
            checked.insert(id);
        else
            checked.erase(id);
    }
    list_.setChecked(std::move(checked));
    if (ids.size() < 2) {
        emit dataChanged(index, index, {Qt::CheckStateRole});
    } else {
        const auto [lower, upper] = visibleRows();
        const int first = std::min(lower, row);
        const int last = std::max(upper - 1, row);
        emit dataChanged(this->index(first, checkedSection_), this->index(last, checkedSection_),
                         {Qt::CheckStateRole});
    }
    return true;
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && header) return header(section, orientation, role);
    return {};
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == checkedSection_) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QStringList FileTableModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

std::vector<FileRecord> FileTableModel::cachedRecords(std::vector<int> rows) const {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<FileRecord> records;
    for (int row : rows) {
        if (row < 0 || row >= source_->count()) continue;
        if (const FileRecord* record = source_->cachedRecord(source_->ids()[size_t(row)]))
            records.push_back(*record);
    }
    return records;
}

QMimeData* FileTableModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    rows.reserve(size_t(indexes.size()));
    for (const QModelIndex& index : indexes) rows.push_back(index.row());
    QByteArray uris;
    for (const FileRecord& record : cachedRecords(std::move(rows))) {
        const std::string uri = fileURI(record.url);
        uris.append(uri.data(), qsizetype(uri.size()));
        uris.append("\r\n");
    }
    if (uris.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/uri-list"), uris);
    return mime;
}

Qt::DropActions FileTableModel::supportedDragActions() const {
    return Qt::CopyAction;
}

}  // namespace kel
