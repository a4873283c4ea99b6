#include "app/layouts/GroupedModel.h"

#include <QElapsedTimer>
#include <QMimeData>

#include <algorithm>

#include "app/list/TableColumnPlan.h"
#include "app/model/LocaleNumber.h"
#include "app/table/ValueFormatter.h"
#include "app/window/Posting.h"
#include "platform/Log.h"
#include "platform/dbus/FileManagerReveal.h"

namespace kel {

namespace {

std::string groupBuildFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

GroupedModel::GroupedModel(ListViewModel& list, FolderAccess* folderAccess, RowSource::Reads reads,
                           Builder builder, QObject* parent)
    : QAbstractTableModel(parent),
      list_(list),
      cells_(list, folderAccess),
      source_(reads ? std::make_unique<RowSource>(list.listID(), std::move(reads))
                    : std::make_unique<RowSource>(list.store(), list.listID())),
      builder_(std::move(builder)),
      appliedGeneration_(list.dataGeneration()),
      checkedSection_(sectionOfIdentifier(kCheckedColumn).value_or(-1)),
      artworkSection_(sectionOfIdentifier(kArtworkColumn).value_or(-1)) {
    if (!builder_) {
        builder_ = [store = list.store()](const ViewSpec& view, GroupBy by,
                                          const CancellationToken& cancel) {
            return GroupIndex::build(*store, view, by, Calendar::current(), cancel);
        };
    }
    // The source counts positions in the index's ids; the table shows them
    // one row further down per header above them.
    source_->visibleRange = [this] { return visiblePositions(); };
    source_->isRowShown = [this](int position) {
        const auto [lower, upper] = visibleRows();
        const int64_t row = index_->row(position);
        return row >= lower && row < upper;
    };
    source_->refillRows = [this](const std::vector<int>& positions) {
        std::vector<int> rows;
        rows.reserve(positions.size());
        for (int position : positions) rows.push_back(int(index_->row(position)));
        size_t i = 0;
        while (i < rows.size()) {
            size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
            refreshRows(rows[i], rows[j]);
            i = j + 1;
        }
    };
}

GroupedModel::~GroupedModel() {
    teardown();
}

bool GroupedModel::setInputs(int64_t version, GroupBy by) {
    if (tornDown_) return false;
    const std::pair<int64_t, GroupBy> inputs{version, by};
    if (applied_ && *applied_ == inputs) return false;
    applied_ = inputs;
    rebuild();
    return true;
}

void GroupedModel::rebuild() {
    if (tornDown_) return;
    if (building_) {
        buildPending_ = true;
        buildCancel_.cancel();
        return;
    }
    building_ = true;
    ++buildsStarted_;
    buildCancel_ = CancellationSource();
    const CancellationToken token = buildCancel_.token();
    const ViewSpec view = list_.viewSpec();
    const GroupBy by = list_.groupBy();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QPointer<GroupedModel> self(this);
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [builder = builder_, view, by, token] { return builder(view, by, token); },
        [this, token, by, clock](BackgroundResult<GroupIndex> result) {
            building_ = false;
            if (!token.isCancelled()) {
                if (result.value) {
                    lastBuildSeconds_ = double(clock->nsecsElapsed()) / 1e9;
                    GroupIndex& index = *result.value;
                    const int groups = int(index.groups.size());
                    const qint64 rows = qint64(index.ids.size());
                    applyIndex(std::move(index));
                    emit built(groups, rows, lastBuildSeconds_);
                } else {
                    if (!isCancellation(result.error))
                        log::error("groups", "The groups of the list couldn't be built: " +
                                                 groupBuildFailure(result.error));
                    applyIndex(GroupIndex(by, {}, {}));
                }
            }
            if (buildPending_) {
                buildPending_ = false;
                rebuild();
            }
        },
        [self] { return self && !self->tornDown_; });
}

void GroupedModel::teardown() {
    tornDown_ = true;
    buildPending_ = false;
    buildCancel_.cancel();
    cells_.stop();
}

void GroupedModel::applyIndex(GroupIndex index) {
    const GroupBy shownBy = index_->by;
    const bool hadRows = index_->rowCount() > 0;
    auto shown = std::make_shared<const GroupIndex>(std::move(index));
    if (list_.dataGeneration() != appliedGeneration_) {
        appliedGeneration_ = list_.dataGeneration();
        source_->cache().clear();
    }
    const int oldCount = int(index_->rowCount());
    const int newCount = int(shown->rowCount());
    auto ids = std::make_shared<const std::vector<RowID>>(shown->ids);
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        index_ = std::move(shown);
        source_->setIDs(std::move(ids));
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        index_ = std::move(shown);
        source_->setIDs(std::move(ids));
        endInsertRows();
    } else {
        index_ = std::move(shown);
        source_->setIDs(std::move(ids));
    }
    if (newCount > 0) refreshRows(0, newCount - 1);
    emit indexApplied(shownBy != index_->by || !hadRows);
}

std::optional<RowID> GroupedModel::rowID(int row) const {
    return index_->rowID(row);
}

bool GroupedModel::isHeader(int row) const {
    const std::optional<GroupIndex::Entry> e = index_->entry(row);
    return e && e->kind == GroupIndex::Entry::Kind::header;
}

std::vector<std::pair<int, int>> GroupedModel::selectionRanges(
    const GroupIndex& index, const ListViewModel::RowSet& selection) {
    std::vector<std::pair<int, int>> ranges;
    if (selection.empty()) return ranges;
    for (size_t position = 0; position < index.ids.size(); ++position) {
        if (!selection.count(index.ids[position])) continue;
        const int row = int(index.row(int64_t(position)));
        if (!ranges.empty() && ranges.back().second == row - 1)
            ranges.back().second = row;
        else
            ranges.emplace_back(row, row);
    }
    return ranges;
}

std::string GroupedModel::headerDetail(const GroupIndex::Group& group, GroupBy by,
                                       const ValueFormatter& formatter) {
    const std::string count = localeGroupedNumber(group.count);
    if (by == GroupBy::duplicateSet && group.duplicateSet && group.count >= 2) {
        const int64_t each = group.bytes / group.count;
        const int64_t wasted = (group.count - 1) * each;
        return count + " copies, " + formatter.byteCountText(each) + " each, " +
               formatter.byteCountText(wasted) + " wasted";
    }
    return count + (group.count == 1 ? " file" : " files") + ", " +
           formatter.byteCountText(group.bytes);
}

void GroupedModel::setVisibleRows(std::function<std::pair<int, int>()> visibleRows) {
    visibleRows_ = std::move(visibleRows);
}

std::pair<int, int> GroupedModel::visibleRows() const {
    if (!visibleRows_) return {0, 0};
    auto [lower, upper] = visibleRows_();
    const int count = rowCount();
    lower = std::clamp(lower, 0, count);
    upper = std::clamp(upper, lower, count);
    return {lower, upper};
}

std::pair<int, int> GroupedModel::visiblePositions() const {
    const auto [lower, upper] = visibleRows();
    if (lower >= upper) return {0, 0};
    const int first = int(index_->position(lower));
    const int last = int(index_->position(upper - 1));
    const bool lastIsItem = index_->rowID(upper - 1).has_value();
    return {first, std::max(first, last + (lastIsItem ? 1 : 0))};
}

void GroupedModel::refreshRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (first > last) return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void GroupedModel::refreshVisibleRows() {
    const auto [lower, upper] = visibleRows();
    if (lower < upper) refreshRows(lower, upper - 1);
}

void GroupedModel::thumbnailArrived(const std::string& path) {
    if (!cells_.showsThumbnails() || artworkSection_ < 0) return;
    const auto [lower, upper] = visibleRows();
    for (int row = lower; row < upper; ++row) {
        const std::optional<RowID> id = index_->rowID(row);
        if (!id) continue;
        const FileRecord* record = source_->cachedRecord(*id);
        if (record && record->url.bytes() == path)
            emit dataChanged(index(row, artworkSection_), index(row, artworkSection_));
    }
}

int GroupedModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(index_->rowCount());
}

int GroupedModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kTableSectionCount;
}

QVariant GroupedModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const std::optional<GroupIndex::Entry> e = index_->entry(index.row());
    if (!e) return {};
    if (e->kind == GroupIndex::Entry::Kind::header) {
        const GroupIndex::Group& group = index_->groups[size_t(e->value)];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString::fromStdString(group.title);
        if (role == DetailRole)
            return QString::fromStdString(
                headerDetail(group, index_->by, ValueFormatter::shared()));
        return {};
    }
    const FileRecord* record = source_->record(int(e->value));
    return cells_.data(record, identifierOfSection(index.column()), role);
}

bool GroupedModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != checkedSection_ ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row();
    const std::optional<RowID> id = index_->rowID(row);
    if (!id || !source_->cachedRecord(*id)) return false;
    std::vector<RowID> ids = checkTargets ? checkTargets(row) : std::vector<RowID>{*id};
    const bool on = Qt::CheckState(value.toInt()) == Qt::Checked;
    if (!on && list_.checked().empty()) return true;
    // One notification for the whole change.
    ListViewModel::RowSet checked = list_.checked();
    for (RowID target : ids) {
        if (on)
            checked.insert(target);
        else
            checked.erase(target);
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

QVariant GroupedModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && header) return header(section, orientation, role);
    return {};
}

Qt::ItemFlags GroupedModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || !index_->rowID(index.row())) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == checkedSection_) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QStringList GroupedModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

std::vector<FileRecord> GroupedModel::cachedRecords(std::vector<int> rows) const {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<FileRecord> records;
    for (int row : rows) {
        const std::optional<RowID> id = index_->rowID(row);
        if (!id) continue;
        if (const FileRecord* record = source_->cachedRecord(*id)) records.push_back(*record);
    }
    return records;
}

QMimeData* GroupedModel::mimeData(const QModelIndexList& indexes) const {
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

Qt::DropActions GroupedModel::supportedDragActions() const {
    return Qt::CopyAction;
}

}  // namespace kel
