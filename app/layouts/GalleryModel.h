// The gallery's items: a list model over the rows the gallery shows, with
// the record, the caption lines and the thumbnail bucket shown of each.
//
// Its owner (the gallery view) hands it the gallery's state on every change
// (`schedule`); the newest state is applied once, on the next turn of the
// event loop, and each change does only the work it needs:
//
//   version or media-only   the rows are loaded again (after new layout
//                           values when the side or caption changed too)
//   side or caption only    new layout values, visible items drawn again
//   size unit only          a new caption formatter, visible items again
//   selection only          the list's selection is shown
//
// All items are the list's own ordered rows, applied at once. Photos and
// videos are a query of the view's images and videos (no folder rows) run
// on the pool, one at a time: reloads asked for while one runs give
// exactly one more when it ends. Rows of a new query key (the view without
// its reference time, plus the media-only flag) scroll to the lowest
// selected item or the top; a refresh of the same key keeps the scroll.
// New rows change the row count at the end and refresh the rest; the model
// is never reset, so the view's selection and scroll survive.
//
// The view learns what to do through signals (layout values, drawing the
// visible items again, the selection wanted, a scroll) and keeps the
// pictures; the decisions about which picture an item shows are here.
//
// Threading: a QObject of the main thread; the query runs on the pool with
// copies and is applied only while the model lives.
#pragma once

#include <QAbstractListModel>
#include <QThreadPool>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/layouts/GalleryCaption.h"
#include "app/layouts/GalleryLayout.h"
#include "app/layouts/GalleryPager.h"
#include "model/SizeUnit.h"
#include "store/views/ViewSpec.h"

namespace kel {

using GalleryRowSet = std::unordered_set<RowID>;
// Ascending, disjoint ranges of item positions [first, last].
using GalleryRanges = std::vector<std::pair<int64_t, int64_t>>;

struct GalleryState {
    int64_t version = 0;
    double side = 160;
    bool mediaOnly = true;
    GalleryCaption caption = GalleryCaption::details;
    SizeUnit sizeUnit = SizeUnit::automatic;
    // Never changed in place (the list's shared selection); none is empty.
    std::shared_ptr<const GalleryRowSet> selection;

    bool sameSelection(const GalleryState& other) const;
    bool operator==(const GalleryState& other) const;
};

// What the shown rows were loaded for. Two keys are equal when their views
// agree in every field but the reference time `now`.
struct GalleryQueryKey {
    ViewSpec spec;
    bool mediaOnly = false;
    bool operator==(const GalleryQueryKey& other) const;
};

// What an item's picture area shows, and what it asks for.
struct GalleryPicture {
    enum class Kind : uint8_t { nothing, folderIcon, placeholder, image };
    // `shownBucket`: 0 a placeholder, 1 an image of another bucket, the
    // bucket for the exact image, kFolder for a folder's icon.
    static constexpr int kOtherBucket = 1;
    static constexpr int kFolder = INT_MAX;

    Kind kind = Kind::nothing;
    int shownBucket = 0;
    std::optional<int> request;  // the bucket to load, if any
    bool operator==(const GalleryPicture&) const = default;
};

// Where the rows come from. `query` runs on the pool and may throw (no
// rows then).
struct GallerySource {
    std::function<ViewSpec()> viewSpec;
    std::function<std::vector<RowID>()> orderedIDs;
    std::function<std::vector<RowID>(const ViewSpec&)> query;
};

class GalleryModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        RowIDRole = Qt::UserRole + 1,  // qint64 of the RowID; absent past the end
        ItemStateRole,                 // int of GalleryPager::ItemState
        NameRole,                      // QString; empty without a record
        DetailRole,                    // QString; empty unless captions show details
        PlainFolderRole,               // bool
        ShownBucketRole,               // int (GalleryPicture::shownBucket)
    };

    GalleryModel(GalleryPager* pager, GallerySource source, QThreadPool* pool,
                 QObject* parent = nullptr);
    ~GalleryModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Whether a view shows the model: without one, states are dropped and
    // rows are not applied.
    void setAttached(bool attached) { attached_ = attached; }
    bool attached() const { return attached_; }

    void schedule(GalleryState state);
    void applyPending();
    bool hasPending() const { return pending_.has_value(); }

    const std::optional<GalleryState>& applied() const { return applied_; }
    const std::optional<GalleryQueryKey>& appliedQuery() const { return appliedQuery_; }
    double side() const { return side_; }
    double captionHeight() const { return galleryCaptionHeight(caption_); }
    GalleryCaption caption() const { return caption_; }
    const CaptionFormatter& formatter() const { return formatter_; }
    const std::vector<RowID>& ids() const { return pager_->ids(); }
    GalleryPager& pager() { return *pager_; }
    bool isQuerying() const { return querying_; }
    int queryCount() const { return queryCount_; }
    int applyCount() const { return applyCount_; }
    int reloadCount() const { return reloadCount_; }

    // The items of the list's selection, examined in one pass over the rows.
    const GalleryRanges& wantedSelection() const { return wantedSelection_; }
    // The rows of these items; positions past the end are ignored.
    GalleryRowSet rowsOfItems(const GalleryRanges& ranges) const;
    static GalleryRanges itemsOfRows(const std::vector<RowID>& ids, const GalleryRowSet& rows);
    // Selections of more rows than this are mapped to items on the pool.
    static constexpr size_t kSelectionOnPoolAbove = 20000;
    // Whether the list's selection is being mapped to items on the pool.
    bool isMappingSelection() const { return mappingSelection_; }

    // The record of an item when it is read: what opens and drags. An item
    // whose record is pending or missing gives none.
    std::optional<FileRecord> readyRecord(int64_t position) const;
    // The cached records of these items, in item order.
    std::vector<FileRecord> readyRecords(const GalleryRanges& ranges) const;

    // The thumbnail bucket of the layout's cell width at a pixel ratio
    // (2 without a window).
    static int thumbnailBucket(double cellWidth, std::optional<double> pixelRatio);
    // The picture of an item: `cachedBucket` is the bucket of the image the
    // cache has for the row (none: nothing cached). A missing record shows
    // nothing; a plain folder its icon, asking for nothing.
    static GalleryPicture choosePicture(const FileRecord* record, int bucket,
                                        std::optional<int> cachedBucket);
    // Whether an image of `delivered` replaces what shows: never a smaller
    // bucket, never a folder's icon.
    static bool replacesShown(int delivered, int shownBucket) { return delivered >= shownBucket; }

    // The bucket each row on screen shows; rows leaving the screen forget
    // theirs.
    int shownBucket(RowID row) const;
    // Whether the row's picture was decided since it came on screen.
    bool hasShown(RowID row) const { return shown_.count(row) != 0; }
    void setShownBucket(RowID row, int bucket) { shown_[row] = bucket; }
    void forgetShown(RowID row) { shown_.erase(row); }
    // A delivered image: true (and remembered) when it replaces the shown one.
    bool acceptDelivery(RowID row, int bucket);

  signals:
    // The side or caption height changed: the layout is to be prepared again.
    void layoutValuesChanged();
    // Captions or pictures of the visible items are to be drawn again.
    void visibleItemsChanged();
    // `wantedSelection` is to be shown (without feeding back to the list).
    void selectionWanted();
    // Scroll to this item (centred), or to the top for −1.
    void scrollWanted(qint64 item);
    // The number of items after every new list of rows.
    void countChanged(qint64 count);

  private:
    void reloadIDs();
    void applyIDs(std::vector<RowID> rows, const GalleryQueryKey& key);
    // Shows the list's selection as items; with `scroll`, then scrolls to
    // the lowest of them, or the top.
    void showListSelection(bool scroll = false);
    void selectionMapped(GalleryRanges ranges, bool scroll);
    void recordsArrived(const QList<qint64>& positions);

    GalleryPager* pager_;
    GallerySource source_;
    QThreadPool* pool_;
    uint64_t selectionSerial_ = 0;
    bool mappingSelection_ = false;
    bool attached_ = false;
    std::optional<GalleryState> applied_;
    std::optional<GalleryState> pending_;
    std::optional<GalleryQueryKey> appliedQuery_;
    bool querying_ = false;
    bool requery_ = false;
    double side_ = 160;
    GalleryCaption caption_ = GalleryCaption::details;
    CaptionFormatter formatter_;
    GalleryRanges wantedSelection_;
    std::unordered_map<RowID, int> shown_;
    int queryCount_ = 0;
    int applyCount_ = 0;
    int reloadCount_ = 0;
};

}  // namespace kel
