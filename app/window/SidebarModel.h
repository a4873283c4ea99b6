// The sidebar's rows as an item model over the application model, in five
// sections top to bottom: "Folders" (tracked folders with their scans as
// children, or the hint row when none is tracked), "Recent Scans" (unsaved
// plain lists, then the caption), "Saved Lists" (saved plain lists), the
// "Smart Filters" (the built-ins as shown, then the user's own), and
// "Tools" (Duplicates, Verify Files, Schedules).
// A section without rows is left out, except Folders, Smart Filters and
// Tools. A smart filter row is enabled only while a list is open, drawn in
// the secondary colour otherwise, and marked while it is the filter applied
// to the open list; it is a button, never selected. Headers,
// the caption, the hint and the two window tools can't be selected; the
// Duplicates tool only with a list open.
//
// Rows are kept in place: a reload of the lists or folders, a scan's
// progress and a rename insert, remove and change rows (rowsInserted,
// rowsRemoved, dataChanged), never reset the model, so the view keeps its
// selection, expansion and scroll position. A difference larger than one
// slice of rows (thousands of lists come or go) is applied a slice per turn
// of the event loop, so the window stays responsive; between slices the
// rows are a consistent mix of old and new, and a reload meanwhile takes
// over from where the rows stand. A progress report changes only
// the rows of the running scan (its list or scan row, the list it
// replaces, its folder). Texts are made when a row is first asked for and
// kept until its record changes.
//
// Over thousands of lists the main thread does little per list: the rows
// are made on the application model's pool from a copy of what they show,
// which also marks the records equal to those of the rows made before, so
// a slice compares those by pointer; the records and rows a reload leaves
// behind are freed on the pool.
//
// Threading: a QObject of the main thread; the application model outlives
// it. Rows are made on the pool only from an Inputs, never from `this`.
#pragma once

#include <QAbstractItemModel>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/model/AppModel.h"
#include "app/window/SidebarTexts.h"

namespace kel {

class SidebarModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    enum class RowKind {
        header,
        list,
        caption,
        folderHint,
        folder,
        scan,
        toolDuplicates,
        toolVerify,
        toolSchedules,
        smartFilter,
    };
    enum class Section { folders, recentScans, savedLists, smartFilters, tools };

    enum Role {
        KindRole = Qt::UserRole + 1,
        // The second line.
        DetailRole,
        // The row's symbol ("star", "clock", "externaldrive", …); empty for
        // none.
        SymbolRole,
        // The spinner instead of the symbol (scanning, or replaced).
        SpinnerRole,
        // The list of a list or scan row, the folder of a folder row.
        ListIdRole,
        FolderIdRole,
        // Drawn in the secondary colour (the Duplicates tool without a
        // list).
        DimmedRole,
        // A window tool's trailing "Opens a window" mark.
        OpensWindowRole,
        // A smart filter row: applied to the open list (checkmark,
        // semibold; spoken as the value "Applied").
        AppliedRole,
        AccessibleValueRole,
    };

    explicit SidebarModel(AppModel& app, QObject* parent = nullptr);
    ~SidebarModel() override;

    // Texts are made with this context when a row is first shown; tests
    // pin the time, calendar and locale.
    void setTextContext(std::function<SidebarTextContext()> context);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    RowKind kindAt(const QModelIndex& index) const;
    // What choosing the row selects, if it can be chosen.
    std::optional<SidebarItem> itemAt(const QModelIndex& index) const;
    // The row for a selection: a folder, a list or scan, the Duplicates
    // tool for the duplicates entry.
    QModelIndex indexOf(const SidebarItem& item) const;
    QModelIndex folderIndex(TrackedFolderID folder) const;
    QModelIndex listIndex(ListID list) const;
    // The record of a list or scan row, the summary of a folder row.
    const KelvaneInfo* listAt(const QModelIndex& index) const;
    const TrackedFolderSummary* folderAt(const QModelIndex& index) const;
    // The filter of a smart filter row, as the store shows it.
    const SmartFilter* smartFilterAt(const QModelIndex& index) const;
    QModelIndex smartFilterIndex(const Uuid& id) const;
    // The Smart Filters section's header row.
    QModelIndex smartFiltersHeaderIndex() const;
    // The row texts of the section headers, in order, for tests.
    std::vector<std::string> headerTitles() const;

    // Brings the rows up to the application model (what a reload does):
    // at once up to one slice of rows, the rest in later turns of the event
    // loop. Called again while it applies its difference (a view answering
    // a removed row may change the application model), it runs once more
    // after that, never inside it.
    void rebuild();
    // Rows one turn of the event loop inserts, removes or changes at most
    // (a folder's scans count with it; each signal counts as a few rows).
    void setSliceRows(int rows) { sliceRows_ = std::max(1, rows); }
    // Whether part of the difference waits for a later turn (or for its
    // rows, made on the pool).
    bool isApplying() const { return sliceTimer_.isActive() || building_; }
    // Resets ever made (tests: the model is never reset).
    int resets() const { return resets_; }

  private:
    struct Node;
    struct Key {
        RowKind kind;
        int64_t id;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const {
            return std::hash<int64_t>()(key.id) * 31 + size_t(key.kind);
        }
    };

    struct Inputs;
    using Lists = std::shared_ptr<const std::vector<KelvaneInfo>>;

    // What the rows show, copied from the application model (the lists
    // shared, not copied); `previous` are the lists of the rows made last.
    std::shared_ptr<const Inputs> inputs() const;
    // The rows `inputs` lead to; touches nothing else, so any thread may
    // call it.
    static std::vector<Node> rowsFrom(const Inputs& inputs);
    // Makes the rows on the pool; the newest made is taken, then applied.
    void buildOnPool(std::shared_ptr<const Inputs> inputs);
    // The rows to bring the model to from now on, made from `lists`.
    void takeWanted(std::vector<Node> rows, const Lists& lists, const Lists& marked);
    // Once the rows are what was wanted: what they no longer point into is
    // freed on the pool.
    void releaseLeftovers();
    // Brings `current` (the children of `parent`) closer to `wanted` with
    // removes, inserts and changes, spending `budget` rows; true once they
    // are equal. Stopped early, the rows left are in wanted order, so the
    // next call goes on from there.
    bool sync(const QModelIndex& parent, std::vector<Node>& current,
              const std::vector<Node>& wanted, int& budget);
    // Whether a kept row shows what its wanted row does.
    bool samePayload(const Node& shown, const Node& wanted) const;
    // The rows `node` takes: itself and its children.
    static int rowsOf(const Node& node);
    // One slice of the pending difference; schedules the next while some
    // is left.
    void applySlice();
    void reindex();
    // The rows that show the running scan: dataChanged for them only.
    void scanProgressed();
    void watchActiveScan();
    void watchOpenList();
    int64_t smartFilterKey(const Uuid& id) const;
    const Node* nodeAt(const QModelIndex& index) const;
    void fillTexts(const Node& node) const;
    SidebarTextContext context() const;

    AppModel& app_;
    std::vector<Node> rows_;
    // Row of each top-level key; row of each scan within its folder.
    std::unordered_map<Key, int, KeyHash> topRows_;
    std::unordered_map<int64_t, int> folderRows_;
    std::function<SidebarTextContext()> context_;
    QMetaObject::Connection progressConnection_;
    QMetaObject::Connection openListConnection_;
    // A row key for each smart filter id met, kept for the model's life.
    mutable std::map<Uuid, int64_t> smartFilterKeys_;
    int resets_ = 0;
    bool rebuilding_ = false;
    bool rebuildAgain_ = false;
    // The rows a pending difference leads to, kept between slices.
    std::vector<Node> wanted_;
    // The lists wanted_ was made from, and those its marks of unchanged
    // records compare with (the lists of the rows wanted before).
    Lists wantedLists_;
    Lists markedLists_;
    // Lists rows may still point into, held until the rows are what was
    // wanted, then let go of on the pool.
    std::vector<Lists> heldLists_;
    // Counts the rows asked for; a build on the pool is taken only while
    // current.
    uint64_t buildSerial_ = 0;
    bool building_ = false;
    int sliceRows_ = 400;
    QTimer sliceTimer_;
};

}  // namespace kel
