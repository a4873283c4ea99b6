/*
 * Shows a flat table of header and record rows over a constant index of groups that a pool thread
 * builds. setInputs() or rebuild() starts a build, applyIndex() puts its result on screen, and
 * announceMoreRows() tells the views of the remaining rows in steps. Two numberings meet here:
 * table rows count the headers, positions count only the index's ids, and index_ converts between
 * them. rowCount() answers shownRows_, not the size of the index, so index_, the source's ids and
 * shownRows_ have to be replaced together.
 */
#include "app/layouts/GroupedModel.h"

#include <QElapsedTimer>

#include <algorithm>

#include "app/list/TableColumnPlan.h"
#include "app/model/LocaleNumber.h"
#include "app/model/Posting.h"
#include "app/values/ValueFormatter.h"
#include "model/ExceptionText.h"
#include "platform/Log.h"

namespace kel {

namespace {

// Drops the last references to an index no longer shown on a pool
// thread: freeing a million ids (unmapping thousands of pages) would
// otherwise stall the main thread.
void releaseGroupIndexInBackground(std::shared_ptr<const GroupIndex> index, RowSource::Ids ids) {
    ListViewModel::backgroundPool().start(
        [index = std::move(index), ids = std::move(ids)]() mutable {
            index.reset();
            ids.reset();
        });
}

}  // namespace

GroupedModel::GroupedModel(ListViewModel& list, FolderAccess* folderAccess, RowSource::Reads reads,
                           Builder builder, QObject* parent)
    : RecordTableModel(list, folderAccess, std::move(reads), parent), builder_(std::move(builder)) {
    if (!builder_) {
        // Captures the store and not the list, because this runs on a pool thread while the list
        // belongs to the main thread.
        builder_ = [store = list.store()](const ViewSpec& view, GroupBy by,
                                          const CancellationToken& cancel) {
            return GroupIndex::build(*store, view, by, Calendar::current(), cancel);
        };
    }
    // The source counts positions in the index's ids; the table shows them
    // one row further down per header above them.
    source().visibleRange = [this] { return visiblePositions(); };
    source().isRowShown = [this](int position) {
        const auto [lower, upper] = visibleRows();
        const int64_t row = index_->row(position);
        return row >= lower && row < upper;
    };
    // Positions next to each other can lie in different groups, with a header row between them, so
    // runs have to be formed from table rows and not from positions.
    source().refillRows = [this](const std::vector<int>& positions) {
        std::vector<int> rows;
        rows.reserve(positions.size());
        for (int position : positions) rows.push_back(int(index_->row(position)));
        refreshRowRuns(rows);
    };
}

GroupedModel::~GroupedModel() {
    teardown();
}

bool GroupedModel::setInputs(int64_t version, GroupBy by) {
    if (tornDown_) return false;
    const std::pair<int64_t, GroupBy> inputs{version, by};
    if (applied_ && *applied_ == inputs) return false;
    // Recorded when the build is asked for, not when it ends, so repeated calls with the same
    // inputs start nothing while it runs. A direct call of rebuild() skips this comparison.
    applied_ = inputs;
    rebuild();
    return true;
}

void GroupedModel::rebuild() {
    if (tornDown_) return;
    if (building_) {
        // A flag and not a count: three requests during one build still lead to a single further
        // build, started by the completion handler below once the cancelled one has returned.
        buildPending_ = true;
        buildCancel_.cancel();
        return;
    }
    building_ = true;
    ++buildsStarted_;
    // Each build gets its own source, since a request may have cancelled the one before, and a
    // cancelled token makes the handler drop the result.
    buildCancel_ = CancellationSource();
    const CancellationToken token = buildCancel_.token();
    const ViewSpec view = list().viewSpec();
    const GroupBy by = list().groupBy();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QPointer<GroupedModel> self(this);
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [builder = builder_, view, by, token] { return builder(view, by, token); },
        [this, token, by, clock](BackgroundResult<GroupIndex> result) {
            // Cleared before the pending check at the end, where rebuild() would otherwise find a
            // build running and only set the flag again. That check also runs after a cancelled
            // build, which is the usual way a pending one gets started.
            building_ = false;
            if (!token.isCancelled()) {
                if (result.value) {
                    lastBuildSeconds_ = double(clock->nsecsElapsed()) / 1e9;
                    GroupIndex& index = *result.value;
                    // Both counts are taken before the index is moved into applyIndex();
                    // afterwards the signal could no longer read them from it.
                    const int groups = int(index.groups.size());
                    const qint64 rows = qint64(index.ids.size());
                    applyIndex(std::move(index));
                    emit built(groups, rows, lastBuildSeconds_);
                } else {
                    if (!isCancellation(result.error))
                        log::error("groups", "The groups of the list couldn't be built: " +
                                                 exceptionText(result.error));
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
    cells().stop();
}

void GroupedModel::applyIndex(GroupIndex index) {
    // An index whose rows were still being announced never said whether
    // it changed the grouping: this one says it for both.
    const bool interruptedChange = isAnnouncingRows() && announcedGroupingChange_;
    const GroupBy shownBy = index_->by;
    const bool hadRows = shownRows_ > 0;
    auto shown = std::make_shared<const GroupIndex>(std::move(index));
    takeDataGeneration(list().dataGeneration());
    const int oldCount = shownRows_;
    const int newCount = int(shown->rowCount());
    // Shrinking happens in one step, growing in several. From 10 rows to 300,000 the first step
    // ends at 131,082 and the rest follows later; from 10 rows to 5 it ends at 5 and rows 5 to 9
    // are removed.
    const int firstStep = std::min(newCount, oldCount + kRowsPerStep);
    // The source reads the index's own ids (no copy of a million of them
    // here), and the index shown before is freed on the pool.
    RowSource::Ids ids(shown, &shown->ids);
    // Holds the old index and the old ids past the replacement below, so that dropping the
    // members' references doesn't free them here on the main thread.
    std::shared_ptr<const GroupIndex> before = index_;
    RowSource::Ids idsBefore = source().sharedIDs();
    if (firstStep < oldCount) {
        beginRemoveRows({}, firstStep, oldCount - 1);
        // Replaced between the begin and end calls: until then views may still ask for the old
        // rows, and by the end call rowCount() must give the new number.
        index_ = std::move(shown);
        source().setIDs(std::move(ids));
        shownRows_ = firstStep;
        endRemoveRows();
    } else if (firstStep > oldCount) {
        beginInsertRows({}, oldCount, firstStep - 1);
        index_ = std::move(shown);
        source().setIDs(std::move(ids));
        shownRows_ = firstStep;
        endInsertRows();
    } else {
        index_ = std::move(shown);
        source().setIDs(std::move(ids));
    }
    releaseGroupIndexInBackground(std::move(before), std::move(idsBefore));
    // Rows that exist before and after may now show another record or a header, and the insert or
    // remove signals don't cover them.
    if (oldCount > 0) refreshRows(0, std::min(oldCount, shownRows_) - 1);
    announcedGroupingChange_ = interruptedChange || shownBy != index_->by || !hadRows;
    // A step still queued for the index before compares its serial with this one and does nothing.
    const uint64_t serial = ++announceSerial_;
    if (isAnnouncingRows())
        announceMoreRows(serial);
    else
        emit indexApplied(announcedGroupingChange_);
}

void GroupedModel::announceMoreRows(uint64_t serial) {
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial != announceSerial_ || tornDown_) return;
            // An unchanged serial means index_ is still the one this step was queued for, so at
            // least one row is left and the inserted range isn't empty. With 131,082 of 300,000
            // rows shown, the next steps end at 262,154 and 300,000.
            const int total = int(index_->rowCount());
            const int upTo = std::min(total, shownRows_ + kRowsPerStep);
            beginInsertRows({}, shownRows_, upTo - 1);
            shownRows_ = upTo;
            endInsertRows();
            if (isAnnouncingRows())
                announceMoreRows(serial);
            else
                emit indexApplied(announcedGroupingChange_);
        },
        Qt::QueuedConnection);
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
    // Walks the ids in index order, so the rows come out ascending whatever the order of the set.
    // With groups of 2 and 3 files the headers are rows 0 and 3, and selecting all five ids gives
    // (1, 2) and (4, 6): the header's row breaks the run.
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
        // The division rounds down and the wasted bytes build on the rounded size: 3 copies with
        // 10 bytes in total give 3 each and 6 wasted. The check for at least 2 copies also keeps
        // the divisor from being zero.
        const int64_t each = group.bytes / group.count;
        const int64_t wasted = (group.count - 1) * each;
        return count + " copies, " + formatter.byteCountText(each) + " each, " +
               formatter.byteCountText(wasted) + " wasted";
    }
    return count + (group.count == 1 ? " file" : " files") + ", " +
           formatter.byteCountText(group.bytes);
}

std::pair<int, int> GroupedModel::visiblePositions() const {
    const auto [lower, upper] = visibleRows();
    if (lower >= upper) return {0, 0};
    const int first = int(index_->position(lower));
    const int last = int(index_->position(upper - 1));
    // The result is a half-open range. A record in the last row has to be included, so its
    // position gets 1 added; for a header its position serves as the end as it is. The maximum
    // keeps the end from falling below the start.
    const bool lastIsItem = index_->rowID(upper - 1).has_value();
    return {first, std::max(first, last + (lastIsItem ? 1 : 0))};
}

void GroupedModel::refreshVisibleRows() {
    const auto [lower, upper] = visibleRows();
    if (lower < upper) refreshRows(lower, upper - 1);
}

int GroupedModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

QVariant GroupedModel::data(const QModelIndex& index, int role) const {
    // Checks the row against rowCount(), so rows of the index that weren't announced yet get no
    // answer.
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
    return RecordTableModel::data(index, role);
}

int GroupedModel::sourceIndex(int row) const {
    const std::optional<GroupIndex::Entry> e = index_->entry(row);
    if (!e || e->kind == GroupIndex::Entry::Kind::header) return -1;
    // The entry's value means two things: for a record it is the position in the ids, for a header
    // the number of its group. Headers therefore have to be turned away before it is used as a
    // position.
    return int(e->value);
}

}  // namespace kel
