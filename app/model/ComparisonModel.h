// The open changes screen of two scans: the base (older) and target
// (newer) list records, the comparison (computed on a pool when the caller
// has none), its entries filtered by change type and search text, the rows
// the changes table shows page by page, the folder tree of the changes tree,
// and the screen's actions. The application model reads `base` and
// `target` to close the screen when either list is gone or the selection
// moves away from the target.
//
// Memory: the result is shared, never copied. A filtering keeps the
// positions of the passing entries in it (4 bytes an entry); rows with
// their records are read 50 at a time and at most 3000 are kept.
//
// Threading: a QObject of the main thread; every member is called there.
// The comparison, each filtering, each page read and each tree build run
// on the pool and take only values; their results apply only while the
// model lives and belong to the newest serial. The application model is
// held weakly (it owns this object).
#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/diff/ChangeFilter.h"
#include "store/diff/ChangeRows.h"
#include "store/diff/DiffOptions.h"
#include "store/diff/DiffResult.h"
#include "store/history/TrackedFolder.h"
#include "store/types/ChangeType.h"
#include "store/types/StoreTypes.h"

namespace kel {

class FileStore;

class ComparisonModel : public QObject {
    Q_OBJECT

  public:
    enum class Layout : uint8_t { list, tree };

    // A folder of the changes tree: its folders, then its changes, each
    // sorted by name. A change is held as its index among the filtered
    // entries (4 bytes; its name is its entry's), so a tree of a million
    // changes costs little more than its folders.
    struct TreeNode {
        std::string path;  // relative to the scan root; "" for the root
        std::string name;  // the text after the last "/" (the list's name for the root)
        std::vector<std::shared_ptr<TreeNode>> children;
        std::vector<uint32_t> entries;
        size_t rowCount() const { return children.size() + entries.size(); }
    };
    using TreePtr = std::shared_ptr<const TreeNode>;

    static constexpr int64_t kPageSize = 50;
    // Rows kept at most; pages far from the last one asked for go first.
    static constexpr int64_t kCachedRows = 3000;

    // `app` is the application model, held weakly; `store` its library.
    // Without `result` the comparison starts on `pool` (the global pool when
    // none is given; a given pool must outlive the model).
    ComparisonModel(QObject* app, std::shared_ptr<FileStore> store, KelvaneInfo base,
                    KelvaneInfo target, DiffResultPtr result = nullptr, QObject* parent = nullptr,
                    QThreadPool* pool = nullptr);
    ~ComparisonModel() override;

    QObject* app() const { return app_.data(); }
    const std::shared_ptr<FileStore>& store() const { return store_; }
    const KelvaneInfo& base() const { return base_; }
    const KelvaneInfo& target() const { return target_; }
    // Absent while computing or after a failure.
    const DiffResultPtr& result() const { return result_; }
    // Why the comparison failed; empty otherwise.
    const std::string& errorText() const { return errorText_; }
    // The newer scan's folder (its path as shown) once found to lie on a
    // local volume without a UUID, the cause of a result's noFileIdentity
    // warning; looked up on the pool after the result comes, and only for
    // that warning. Nothing otherwise.
    const std::optional<std::string>& volumeWithoutUUIDRoot() const {
        return volumeWithoutUUIDRoot_;
    }

    Layout layout() const { return layout_; }
    void setLayout(Layout layout);

    // Empty when made, meaning every type but unchanged; a different set
    // notifies and filters again.
    const std::set<ChangeType>& shownTypes() const { return shownTypes_; }
    void setShownTypes(std::set<ChangeType> types);
    void toggleType(ChangeType type);

    // The text that filters the shown changes by path; a different text
    // notifies and filters again.
    const std::string& search() const { return search_; }
    void setSearch(std::string text);

    // The filter the shown types and the search make.
    ChangeFilter currentFilter() const;

    // The applied filtering: how many entries passed and the one at an
    // index (into the shared result). Raised by one per applied filtering.
    int64_t entryCount() const { return positions_ ? int64_t(positions_->size()) : 0; }
    const ChangeEntry* entry(int64_t index) const;
    // The passing entries' positions in result()->entries.
    std::shared_ptr<const std::vector<uint32_t>> positions() const { return positions_; }
    int64_t version() const { return version_; }
    // From the start of a filtering until the newest one applies.
    bool isFiltering() const { return isFiltering_; }

    // Indexes among the filtered entries, ascending.
    const std::vector<int64_t>& selection() const { return selection_; }
    void setSelection(std::vector<int64_t> indexes);

    // The row at `index` when its page is read; otherwise nothing, and the
    // page is read on the pool (rowsFetched tells when).
    const ChangeRow* row(int64_t index);
    // The folder tree of the current version once built; otherwise nullptr,
    // and it is built on the pool (treeChanged tells when).
    TreePtr treeRoot();

    // "Changes in FOLDER", or the two list names when the roots differ.
    std::string title() const;
    // The two scans' dates, joined by " to " (by " and " when the roots
    // differ).
    std::string subtitle() const;
    // Both lists have a root and their first roots differ, as the
    // application model resolved them off the main thread (standardised
    // paths without one); never reaches the disk.
    bool rootsDiffer() const;
    std::optional<TrackedFolder> trackedFolder() const;

    // Actions; each does nothing when the application model is gone or the
    // index is out of range.
    void showInList(int64_t index);
    void followSelection();

    // The context menu's choices for `indexes` (out-of-range ones dropped).
    struct MenuChoice {
        std::vector<int64_t> indexes;          // ascending
        bool showsOlderScan = false;           // "Show in Older Scan" (else "Show in List")
        std::vector<std::string> revealPaths;  // file-system paths (bytes) for the file manager
        std::string copyText;                  // the relative paths, one a line (lossy UTF-8)
    };
    MenuChoice menuChoice(const std::vector<int64_t>& indexes) const;

  signals:
    void resultChanged();
    void errorTextChanged();
    void layoutChanged();
    void shownTypesChanged();
    void searchChanged();
    void isFilteringChanged();
    // A filtering applied: entries, rows and the selection are new.
    void versionChanged();
    void selectionChanged();
    // Rows [first, first + count) were read.
    void rowsFetched(int64_t first, int64_t count);
    void treeChanged();
    void volumeWithoutUUIDRootChanged();

  private:
    void startComparison();
    void checkTargetVolume();
    void refilter();
    void setFiltering(bool filtering);
    void fetchPage(int64_t page);
    void evictPages(int64_t keep);

    QPointer<QObject> app_;
    std::shared_ptr<FileStore> store_;
    KelvaneInfo base_;
    KelvaneInfo target_;
    QThreadPool* pool_;
    DiffResultPtr result_;
    std::string errorText_;
    std::optional<std::string> volumeWithoutUUIDRoot_;
    Layout layout_ = Layout::list;
    std::set<ChangeType> shownTypes_;
    std::string search_;
    std::shared_ptr<const std::vector<uint32_t>> positions_;
    int64_t version_ = 0;
    bool isFiltering_ = false;
    std::vector<int64_t> selection_;

    // The serial of the newest filtering; a running one stops once it is
    // no longer the newest.
    std::shared_ptr<std::atomic<uint64_t>> filterSerial_;
    std::map<int64_t, std::vector<ChangeRow>> pages_;
    std::set<int64_t> pendingPages_;
    int64_t lastPageAsked_ = 0;
    std::optional<std::pair<int64_t, TreePtr>> tree_;
    std::optional<int64_t> treeBuilding_;
};

// The text of a failed comparison: the sentences of the history errors the
// comparison refuses with, any other error's own text.
std::string comparisonErrorText(const std::exception_ptr& error);

}  // namespace kel
