/*
 * Compares each new gallery state with the last one applied and turns the difference into row
 * changes and signals. Control runs from `schedule` through `applyPending` to `reloadIDs`,
 * `applyIDs` and `showListSelection`, and a state that leaves the rows alone stops short of the
 * reload. The ids and records live in the pager; the model adds the selection as item ranges and
 * the bucket shown per row. The model must be attached before a state is applied, or that state is
 * lost.
 */
#include "app/layouts/GalleryModel.h"

#include <algorithm>

#include "app/layouts/GalleryThumbnailQueue.h"
#include "app/model/Posting.h"

namespace kel {

// The shared pointer is compared first, which spares comparing large sets when the list hands over
// the same one. A null selection equals an empty set.
bool GalleryState::sameSelection(const GalleryState& other) const {
    if (selection == other.selection) return true;
    const bool emptyHere = !selection || selection->empty();
    const bool emptyThere = !other.selection || other.selection->empty();
    if (emptyHere || emptyThere) return emptyHere && emptyThere;
    return *selection == *other.selection;
}

bool GalleryState::operator==(const GalleryState& other) const {
    return version == other.version && side == other.side && mediaOnly == other.mediaOnly &&
           caption == other.caption && sizeUnit == other.sizeUnit && sameSelection(other);
}

bool GalleryQueryKey::operator==(const GalleryQueryKey& other) const {
    if (mediaOnly != other.mediaOnly) return false;
    // The other spec is copied and given this one's `now`, so the comparison of whole specs covers
    // the remaining fields without listing them here.
    ViewSpec theirs = other.spec;
    theirs.now = spec.now;
    return spec == theirs;
}

GalleryModel::GalleryModel(GalleryPager* pager, GallerySource source, QThreadPool* pool,
                           QObject* parent)
    : QAbstractListModel(parent), pager_(pager), source_(std::move(source)), pool_(pool) {
    // As a child of the model, the pager is deleted with it.
    pager_->setParent(this);
    connect(pager_, &GalleryPager::recordsArrived, this, &GalleryModel::recordsArrived);
}

GalleryModel::~GalleryModel() = default;

int GalleryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return int(std::min<size_t>(pager_->ids().size(), size_t(INT_MAX)));
}

QVariant GalleryModel::data(const QModelIndex& index, int role) const {
    const int64_t position = index.row();
    if (!index.isValid() || position >= int64_t(pager_->ids().size())) return {};
    const RowID row = pager_->ids()[size_t(position)];
    // These two roles are answered before the pager is asked for a record, because asking can
    // start a page read. Looking up ids or buckets therefore reads nothing.
    switch (role) {
        case RowIDRole:
            return qint64(row.rawValue);
        case ShownBucketRole:
            return shownBucket(row);
        default:
            break;
    }
    // For a record that is not cached this starts its page and gives `pending`; `recordsArrived`
    // later emits `dataChanged`, and the item is asked for again.
    const GalleryPager::Item item = pager_->record(position);
    const FileRecord* record = item.state == GalleryPager::ItemState::ready ? item.record : nullptr;
    switch (role) {
        case ItemStateRole:
            return int(item.state);
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case NameRole:
            return record ? QString::fromStdString(record->name()) : QString();
        case DetailRole:
            if (!record || caption_ != GalleryCaption::details) return QString();
            return QString::fromStdString(formatter_.caption(*record));
        case PlainFolderRole:
            return record && record->isDirectory && !record->isPackage;
        default:
            return {};
    }
}

void GalleryModel::schedule(GalleryState state) {
    // A state already waiting means a call is already queued, and that call takes whatever
    // `pending_` holds by then. Only the first of several changes queues one.
    const bool waiting = pending_.has_value();
    pending_ = std::move(state);
    if (waiting) return;
    QMetaObject::invokeMethod(
        this, [this] { applyPending(); }, Qt::QueuedConnection);
}

void GalleryModel::applyPending() {
    // A direct call may have taken the state before the queued one runs, which then finds nothing
    // to do.
    if (!pending_) return;
    if (!attached_) {
        pending_.reset();
        return;
    }
    GalleryState state = std::move(*pending_);
    pending_.reset();
    ++applyCount_;
    const std::optional<GalleryState> old = std::move(applied_);
    // Stored before any of the steps below, since `reloadIDs` and `showListSelection` read
    // `applied_`.
    applied_ = state;

    bool layoutStep = false;
    if (!old || old->side != state.side || old->caption != state.caption) {
        layoutStep = true;
        // Clamped values are compared: going from side 20 to 50 gives 80 both times, so the layout
        // is not announced as changed, though the visible items are still drawn again.
        const double side = GalleryLayout::clampedSide(state.side);
        const bool layoutChanged =
            side != side_ || galleryCaptionHeight(state.caption) != galleryCaptionHeight(caption_);
        side_ = side;
        caption_ = state.caption;
        // The first state is announced even when it equals the defaults.
        if (layoutChanged || !old) emit layoutValuesChanged();
        if (!old) {
            formatter_ = CaptionFormatter(state.sizeUnit);
            reloadIDs();
            return;
        }
    }
    // A reload makes the other steps needless: `applyIDs` refreshes the kept rows and shows the
    // selection itself, hence the early returns below.
    const bool rowsChanged = old->version != state.version || old->mediaOnly != state.mediaOnly;
    if (old->sizeUnit != state.sizeUnit) {
        formatter_ = CaptionFormatter(state.sizeUnit);
        if (rowsChanged) {
            reloadIDs();
            return;
        }
        emit visibleItemsChanged();
    } else {
        if (rowsChanged) {
            reloadIDs();
            return;
        }
        if (layoutStep) emit visibleItemsChanged();
    }
    if (!state.sameSelection(*old)) showListSelection();
}

void GalleryModel::reloadIDs() {
    // Even a switch to all items waits for the running query. Its rows are applied first, then the
    // reload runs with the state and view of that moment.
    if (querying_) {
        requery_ = true;
        return;
    }
    if (!applied_) return;
    ++reloadCount_;
    ViewSpec spec = source_.viewSpec ? source_.viewSpec() : ViewSpec{};
    // The key is taken before the media filter is added below, so it holds the view's own spec and
    // the flag tells the two modes apart.
    GalleryQueryKey key{spec, applied_->mediaOnly};
    if (!applied_->mediaOnly) {
        applyIDs(source_.orderedIDs ? source_.orderedIDs() : std::vector<RowID>{}, key);
        return;
    }
    spec.filter =
        QueryFilter::allOf({spec.filter, QueryFilter::kind({FileKind::image, FileKind::video})});
    spec.includeFolderRows = false;
    querying_ = true;
    ++queryCount_;
    // Copied so that the work on the pool does not touch the model.
    auto query = source_.query;
    runInBackground(
        *pool_, this,
        [query, spec] {
            if (!query) return std::vector<RowID>{};
            try {
                return query(spec);
            } catch (...) {
                return std::vector<RowID>{};
            }
        },
        [this, key = std::move(key)](BackgroundResult<std::vector<RowID>> result) {
            // Cleared before the reload below, which would otherwise only set `requery_` again and
            // never start.
            querying_ = false;
            applyIDs(result.value ? std::move(*result.value) : std::vector<RowID>{}, key);
            if (requery_) {
                requery_ = false;
                reloadIDs();
            }
        });
}

void GalleryModel::applyIDs(std::vector<RowID> rows, const GalleryQueryKey& key) {
    if (!attached_) return;
    // The first rows do not ask for a scroll, as there is no earlier key to differ from.
    const bool scroll = appliedQuery_ && !(*appliedQuery_ == key);
    appliedQuery_ = key;
    const int before = rowCount();
    const int after = int(std::min<size_t>(rows.size(), size_t(INT_MAX)));
    // The ids shown before are freed on the pool: a million of them would
    // take the main thread a while to unmap.
    std::shared_ptr<const std::vector<RowID>> shownBefore = pager_->sharedIDs();
    // `rowCount` reads the pager's ids, so they must be replaced between the begin and end calls.
    // Going from 100 rows to 130 announces 100 to 129 as inserted, wherever the new rows really
    // stand; the `dataChanged` below covers 0 to 99.
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        pager_->replaceIDs(std::move(rows));
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        pager_->replaceIDs(std::move(rows));
        endRemoveRows();
    } else {
        pager_->replaceIDs(std::move(rows));
    }
    pool_->start([ids = std::move(shownBefore)]() mutable { ids.reset(); });
    // Pictures are decided again for the new rows on screen.
    shown_.clear();
    const int kept = std::min(before, after);
    if (kept > 0) emit dataChanged(index(0), index(kept - 1));
    showListSelection(scroll);
    emit countChanged(qint64(pager_->ids().size()));
}

void GalleryModel::showListSelection(bool scroll) {
    if (!attached_) return;
    static const GalleryRowSet kNone;
    // Raised on the direct path too, so that a mapping still running on the pool for an earlier
    // selection can be told from the current one.
    const uint64_t serial = ++selectionSerial_;
    std::shared_ptr<const GalleryRowSet> rows = applied_ ? applied_->selection : nullptr;
    if (!rows || rows->size() <= kSelectionOnPoolAbove) {
        mappingSelection_ = false;
        selectionMapped(itemsOfRows(pager_->ids(), rows ? *rows : kNone), scroll);
        return;
    }
    // One pass over a million ids with a set lookup each is too long for
    // the main thread: the pool maps them while the ids stay shown.
    mappingSelection_ = true;
    std::shared_ptr<const std::vector<RowID>> ids = pager_->sharedIDs();
    QPointer<GalleryModel> self(this);
    runInBackground(
        *pool_, this, [ids, rows] { return itemsOfRows(*ids, *rows); },
        [this, scroll](BackgroundResult<GalleryRanges> result) {
            mappingSelection_ = false;
            selectionMapped(result.value ? std::move(*result.value) : GalleryRanges{}, scroll);
        },
        [self, serial, ids] {
            // True while no later selection was shown and the pager still has the very list that
            // was mapped. Holding `ids` keeps that list alive, so a newer one cannot take its
            // address and pass for it.
            return self && self->selectionSerial_ == serial && self->pager_->sharedIDs() == ids;
        });
}

void GalleryModel::selectionMapped(GalleryRanges ranges, bool scroll) {
    // Stored before the signals, whose receivers read `wantedSelection`. The ranges ascend, so the
    // first position of the first range is the lowest selected item.
    wantedSelection_ = std::move(ranges);
    emit selectionWanted();
    if (scroll) emit scrollWanted(wantedSelection_.empty() ? -1 : wantedSelection_.front().first);
}

// Neighbouring items join into one range with both ends included: items 0, 1 and 3 selected give
// (0, 1) and (3, 3). Rows that are not among the ids are left out.
GalleryRanges GalleryModel::itemsOfRows(const std::vector<RowID>& ids, const GalleryRowSet& rows) {
    GalleryRanges ranges;
    if (rows.empty()) return ranges;
    for (int64_t i = 0; i < int64_t(ids.size()); ++i) {
        if (!rows.count(ids[size_t(i)])) continue;
        if (!ranges.empty() && ranges.back().second == i - 1)
            ranges.back().second = i;
        else
            ranges.emplace_back(i, i);
    }
    return ranges;
}

GalleryRowSet GalleryModel::rowsOfItems(const GalleryRanges& ranges) const {
    const std::vector<RowID>& ids = pager_->ids();
    GalleryRowSet rows;
    for (const auto& [first, last] : ranges)
        for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < int64_t(ids.size()); ++i)
            rows.insert(ids[size_t(i)]);
    return rows;
}

// Goes through the pager's `record`, so asking for an item that is not cached also starts its
// read.
std::optional<FileRecord> GalleryModel::readyRecord(int64_t position) const {
    if (position < 0 || position >= int64_t(pager_->ids().size())) return std::nullopt;
    const GalleryPager::Item item = pager_->record(position);
    if (item.state != GalleryPager::ItemState::ready || !item.record) return std::nullopt;
    return *item.record;
}

// Looks only in the cache and starts no read; items without a cached record are skipped, so the
// result can be shorter than the ranges.
std::vector<FileRecord> GalleryModel::readyRecords(const GalleryRanges& ranges) const {
    const std::vector<RowID>& ids = pager_->ids();
    std::vector<FileRecord> records;
    for (const auto& [first, last] : ranges)
        for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < int64_t(ids.size()); ++i)
            if (const FileRecord* record = pager_->cached(ids[size_t(i)]))
                records.push_back(*record);
    return records;
}

// A cell 186 wide without a known ratio asks for the bucket of (186 - 12) * 2 = 348.
int GalleryModel::thumbnailBucket(double cellWidth, std::optional<double> pixelRatio) {
    return GalleryThumbnailQueue::bucket((cellWidth - 12) * pixelRatio.value_or(2.0));
}

// The order decides: a directory that is a package passes the folder case and gets a picture like
// a file. With bucket 256 wanted and 128 cached, the cached image shows as `kOtherBucket` while
// 256 is requested.
GalleryPicture GalleryModel::choosePicture(const FileRecord* record, int bucket,
                                           std::optional<int> cachedBucket) {
    using Kind = GalleryPicture::Kind;
    if (!record) return {Kind::nothing, 0, std::nullopt};
    if (record->isDirectory && !record->isPackage)
        return {Kind::folderIcon, GalleryPicture::kFolder, std::nullopt};
    if (cachedBucket && *cachedBucket == bucket) return {Kind::image, bucket, std::nullopt};
    if (cachedBucket) return {Kind::image, GalleryPicture::kOtherBucket, bucket};
    return {Kind::placeholder, 0, bucket};
}

// 0 stands both for a placeholder and for a row not decided yet; `hasShown` tells them apart.
int GalleryModel::shownBucket(RowID row) const {
    auto it = shown_.find(row);
    return it == shown_.end() ? 0 : it->second;
}

bool GalleryModel::acceptDelivery(RowID row, int bucket) {
    auto it = shown_.find(row);
    if (it == shown_.end()) return false;  // not on screen: the cache serves it later
    // With 256 shown, a delivered 128 is refused and another 256 accepted. An image shown as
    // `kOtherBucket` counts as 1, so the requested bucket replaces it whatever the size of the old
    // image.
    if (!replacesShown(bucket, it->second)) return false;
    it->second = bucket;
    return true;
}

void GalleryModel::recordsArrived(const QList<qint64>& positions) {
    if (positions.isEmpty()) return;
    // One signal spans the lowest to the highest position, including items between them that did
    // not arrive.
    const auto [low, high] = std::minmax_element(positions.begin(), positions.end());
    const int count = rowCount();
    const int first = int(std::clamp<qint64>(*low, 0, count));
    const int last = int(std::clamp<qint64>(*high, 0, count - 1));
    if (count > 0 && first <= last) emit dataChanged(index(first), index(last));
}

}  // namespace kel
