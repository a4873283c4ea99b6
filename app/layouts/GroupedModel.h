// The grouped layout's table model: one header row per group followed by
// that group's rows, with the file table's columns, cells, check boxes and
// drags (RecordTableModel; the source's row indexes are positions in the
// index's ids); header rows answer their title (DisplayRole) and detail
// (DetailRole) in every column, have no flags (not enabled, so the arrow
// keys pass over them; not selectable; no drag) and are painted across
// the row by the view.
//
// The group index is built on the list's pool, at most one build at a
// time: a request while one runs cancels its token and asks for exactly
// one more, which reads the list's view and grouping as they are when it
// starts. A result is applied only while the model lives, only when its
// token was not cancelled, and never after teardown(). A failed build
// shows the grouping with no groups (logged, no message).
//
// Applying an index never resets the model: the row count changes at the
// end and every row is announced changed, so the view keeps its scroll
// position; the view puts the selection back from the list's. New rows are
// announced at most kRowsPerStep at a time, one step per turn of the event
// loop (a view's row header makes and touches an entry for every row it is
// told of: a million at once stalls the main thread); indexApplied follows
// the last step.
//
// Threading: main thread; the build runs on a pool thread with copies.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/layouts/GroupIndex.h"
#include "app/list/ListViewModel.h"
#include "app/table/RecordTableModel.h"

namespace kel {

class ValueFormatter;

class GroupedModel : public RecordTableModel {
    Q_OBJECT

  public:
    // Builds the index of a view on a pool thread.
    using Builder =
        std::function<GroupIndex(const ViewSpec& view, GroupBy by, const CancellationToken&)>;

    // Reads through the list's store unless `reads` or `builder` replace
    // its page reads or its group build (tests).
    GroupedModel(ListViewModel& list, FolderAccess* folderAccess, RowSource::Reads reads = {},
                 Builder builder = {}, QObject* parent = nullptr);
    ~GroupedModel() override;

    const GroupIndex& groupIndex() const { return *index_; }
    // The index shown, for work on the pool that maps rows and ids.
    const std::shared_ptr<const GroupIndex>& sharedIndex() const { return index_; }

    // The list's version and grouping now: builds when either differs from
    // the last applied (or nothing was applied yet). Whether it built.
    bool setInputs(int64_t version, GroupBy by);
    // Builds the index of the list's current view and grouping.
    void rebuild();
    // Cancels a running build and ignores its result; nothing more is
    // applied after this.
    void teardown();

    static constexpr int kRowsPerStep = 131072;

    bool isBuilding() const { return building_; }
    // Whether rows of the shown index are still to be announced.
    bool isAnnouncingRows() const { return shownRows_ < index_->rowCount(); }
    bool buildPending() const { return buildPending_; }
    int buildsStarted() const { return buildsStarted_; }
    double lastBuildSeconds() const { return lastBuildSeconds_; }

    // The row id of a record row; nothing for headers and out of range.
    std::optional<RowID> rowID(int row) const override;
    bool isHeader(int row) const;
    // The table rows of the ids in `selection`, as ascending ranges.
    static std::vector<std::pair<int, int>> selectionRanges(const GroupIndex& index,
                                                            const ListViewModel::RowSet& selection);

    // "1 file, 12 KB", "1,234 files, 3 MB"; for a duplicate set of at least
    // 2 copies "3 copies, 1 MB each, 2 MB wasted" (each = bytes / count).
    static std::string headerDetail(const GroupIndex::Group& group, GroupBy by,
                                    const ValueFormatter& formatter);

    // Announces the table rows on screen changed in every column.
    void refreshVisibleRows();

    int rowCount(const QModelIndex& parent = {}) const override;
    // A header row's title and detail; a record row's cell.
    QVariant data(const QModelIndex& index, int role) const override;

  signals:
    // A new index is shown; `groupingChanged` when its grouping differs
    // from the one shown before.
    void indexApplied(bool groupingChanged);
    // A build's index was applied: its groups, rows and wall-clock seconds.
    void built(int groups, qint64 rows, double seconds);

  protected:
    int sourceIndex(int row) const override;

  private:
    void applyIndex(GroupIndex index);
    // Announces the next step of the shown index's rows on the next turn
    // of the event loop, unless another index came meanwhile.
    void announceMoreRows(uint64_t serial);
    std::pair<int, int> visiblePositions() const;

    Builder builder_;
    std::shared_ptr<const GroupIndex> index_ = std::make_shared<const GroupIndex>();
    std::optional<std::pair<int64_t, GroupBy>> applied_;
    // The rows views were told of; the shown index's rows up to here.
    int shownRows_ = 0;
    uint64_t announceSerial_ = 0;
    // Whether the index whose rows are being announced changed the
    // grouping shown (said with indexApplied after the last step).
    bool announcedGroupingChange_ = false;
    bool building_ = false;
    bool buildPending_ = false;
    bool tornDown_ = false;
    int buildsStarted_ = 0;
    CancellationSource buildCancel_;
    double lastBuildSeconds_ = 0;
};

}  // namespace kel
