/*
 * Drives the changes screen of two scans as a chain of background steps. A result, handed in or
 * computed, is filtered into a list of positions, and applying that list raises the version. Rows,
 * tree and selection all speak in indexes into that list, so they are dropped together when a new
 * one applies. Page reads and tree builds start on demand, when row() or treeRoot() finds nothing
 * cached, and carry the version they began with so that late answers are discarded. The remaining
 * code words the titles and errors and passes the user's choices on to the application model.
 */
#include "app/model/ComparisonModel.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_map>

#include "app/model/AppModel.h"
#include "app/model/FolderAccess.h"
#include "app/model/Posting.h"
#include "model/Calendar.h"
#include "model/MountTable.h"
#include "model/RelativeDateText.h"
#include "model/Text.h"
#include "model/TextMatching.h"
#include "store/FileStore.h"
#include "store/types/HistoryError.h"
#include "usecases/ComparisonOptions.h"

namespace kel {

namespace {

// The positions of the entries that pass, or nothing once `serial` has
// moved on from `mine` (checked every few thousand entries).
std::optional<std::vector<uint32_t>> matchingPositions(const DiffResult& result,
                                                       const ChangeFilter& filter,
                                                       const std::atomic<uint64_t>& serial,
                                                       uint64_t mine) {
    const ChangeMatcher matcher(filter);
    std::vector<uint32_t> positions;
    const size_t count = result.entries.size();
    for (size_t i = 0; i < count; ++i) {
        // The test holds at i = 0, 4096, 8192 and so on, so a filtering replaced while still
        // queued stops at its first entry. Relaxed order is enough because the counter is a stop
        // signal and guards no other data.
        if ((i & 4095) == 0 && serial.load(std::memory_order_relaxed) != mine) return std::nullopt;
        if (matcher.passes(result.entries[i])) positions.push_back(uint32_t(i));
    }
    return positions;
}

using MutableNode = ComparisonModel::TreeNode;

// Folders by name; the changes of each folder by their entries' names
// (folder rows that no folder node stands for among them).
void sortTree(MutableNode& node, const DiffResult& result, const std::vector<uint32_t>& positions) {
    std::sort(node.children.begin(), node.children.end(),
              [](const std::shared_ptr<MutableNode>& a, const std::shared_ptr<MutableNode>& b) {
                  return compareTexts(a->name, b->name, false) < 0;
              });
    // A node's entry takes two steps to resolve: with positions {4, 9, 15}, index 2 means
    // result.entries[15].
    auto nameOf = [&](uint32_t index) {
        return nameOfPath(result.entries[positions[index]].path());
    };
    std::sort(node.entries.begin(), node.entries.end(), [&](uint32_t a, uint32_t b) {
        return compareTexts(nameOf(a), nameOf(b), false) < 0;
    });
    for (auto& child : node.children) sortTree(*child, result, positions);
}

// The folder tree of the filtered entries: a folder node for every folder
// holding a change (and the old folder of a moved entry), and in it every
// entry but folder rows that a folder node stands for.
ComparisonModel::TreePtr buildTree(const DiffResult& result, const std::vector<uint32_t>& positions,
                                   const std::string& rootName) {
    // Works in two passes: the first makes every folder node and notes each entry's owner, the
    // second hands out the entries. One pass wouldn't do, since a row for the folder "docs" may
    // come before "docs/a.txt", the entry that brings the node "docs" into being.
    auto root = std::make_shared<MutableNode>();
    root->name = rootName;
    // The map's plain pointers stay valid because each node is owned by its parent's children, up
    // to root. The entry for "" is what ends the recursion in ensureFolder.
    std::unordered_map<std::string, MutableNode*> folders{{std::string(), root.get()}};
    // Makes missing parents on the way up: "a/b" makes its own node, then asks for "a", which asks
    // for "" and finds the root; "a" is then attached to the root and "a/b" to "a".
    auto ensureFolder = [&](auto& self, std::string_view path) -> MutableNode* {
        if (auto it = folders.find(std::string(path)); it != folders.end()) return it->second;
        auto node = std::make_shared<MutableNode>();
        node->path = std::string(path);
        node->name = std::string(nameOfPath(path));
        // Taken before the move below, which leaves `node` empty.
        MutableNode* raw = node.get();
        folders.emplace(node->path, raw);
        self(self, folderOfPath(path))->children.push_back(std::move(node));
        return raw;
    };
    std::vector<MutableNode*> owners;
    owners.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const ChangeEntry& entry = result.entries[positions[i]];
        owners.push_back(ensureFolder(ensureFolder, entry.folder()));
        // The old folder gets a node but no entry, since the moved entry is listed under its new
        // folder. Such a node can end up without any rows.
        if (std::optional<std::string_view> previous = entry.previousPath();
            entry.change == ChangeType::moved && previous)
            ensureFolder(ensureFolder, folderOfPath(*previous));
    }
    for (size_t i = 0; i < positions.size(); ++i) {
        const ChangeEntry& entry = result.entries[positions[i]];
        // A folder row stays as an entry only when nothing made a node for its path, as with a
        // folder that has no listed change inside it.
        if (entry.isFolder() && folders.count(std::string(entry.path()))) continue;
        owners[i]->entries.push_back(uint32_t(i));
    }
    // Swapping with an empty vector gives the memory back before the sort; clear() would keep the
    // capacity.
    std::vector<MutableNode*>().swap(owners);
    sortTree(*root, result, positions);
    return root;
}

// The time alone, with seconds, in the locale's medium style.
std::string timeWithSeconds(TimePoint date) {
    // ICU hands over ownership of the format, and null when it can't make one; the text is then
    // empty.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium));
    if (!format) return {};
    icu::UnicodeString text;
    format->format(UDate(date.millisecondsSinceEpoch()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A scan without a finish date is dated by its creation.
TimePoint scanDate(const KelvaneInfo& info) {
    return info.finished.value_or(info.created);
}

// A root's file-system path without one trailing "/".
std::string rootPath(const FilePath& root) {
    // "/data/" becomes "/data", while "/" alone is kept, as it would otherwise become empty.
    std::string path = root.bytes();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// A result handed in goes straight to the volume check and the filtering; without one, both wait
// until the comparison succeeds. The serial lives in a shared counter rather than a plain member
// because pool tasks read it and may outlast this object.
ComparisonModel::ComparisonModel(QObject* app, std::shared_ptr<FileStore> store, KelvaneInfo base,
                                 KelvaneInfo target, DiffResultPtr result, QObject* parent,
                                 QThreadPool* pool)
    : QObject(parent),
      app_(app),
      store_(std::move(store)),
      base_(std::move(base)),
      target_(std::move(target)),
      pool_(pool ? pool : QThreadPool::globalInstance()),
      filterSerial_(std::make_shared<std::atomic<uint64_t>>(0)) {
    if (result) {
        result_ = std::move(result);
        checkTargetVolume();
        refilter();
    } else {
        startComparison();
    }
}

ComparisonModel::~ComparisonModel() {
    // A running filtering stops at its next check.
    filterSerial_->fetch_add(1);
}

// Without a library nothing starts, and neither a result nor an error text is set. The task copies
// the store pointer and the two ids, so it doesn't touch the model from the pool.
void ComparisonModel::startComparison() {
    if (!store_) return;
    runInBackground(
        *pool_, this,
        [store = store_, base = base_.id, target = target_.id] {
            return store->diff().compare(base, target, scanComparisonOptions());
        },
        [this](BackgroundResult<DiffResultPtr> outcome) {
            // Covers a thrown error, a missing value and a null result; the last two carry no
            // exception and get the general sentence.
            if (outcome.error || !outcome.value || !*outcome.value) {
                errorText_ = comparisonErrorText(outcome.error);
                emit errorTextChanged();
                return;
            }
            // Listeners of resultChanged see the result while entryCount() is still 0; the entries
            // arrive with versionChanged, once the filtering applies.
            result_ = std::move(*outcome.value);
            emit resultChanged();
            checkTargetVolume();
            refilter();
        });
}

// Needs result_ to be set, as it is read without a test. The mount table is read on the pool, and
// a failed lookup or a "no" leaves the root unset without a signal.
void ComparisonModel::checkTargetVolume() {
    const std::vector<DiffWarning>& warnings = result_->summary.warnings;
    const bool noIdentity =
        std::any_of(warnings.begin(), warnings.end(), [](const DiffWarning& warning) {
            return warning.kind == DiffWarning::Kind::noFileIdentity;
        });
    if (!noIdentity || target_.roots.empty()) return;
    runInBackground(
        *pool_, this,
        [root = target_.roots.front()] {
            return isOnLocalVolumeWithoutUUID(root, MountTable::read());
        },
        [this](BackgroundResult<bool> outcome) {
            if (!outcome.value || !*outcome.value) return;
            volumeWithoutUUIDRoot_ = lossyUtf8(rootPath(target_.roots.front()));
            emit volumeWithoutUUIDRootChanged();
        });
}

void ComparisonModel::setLayout(Layout layout) {
    if (layout == layout_) return;
    layout_ = layout;
    emit layoutChanged();
}

void ComparisonModel::setShownTypes(std::set<ChangeType> types) {
    if (types == shownTypes_) return;
    shownTypes_ = std::move(types);
    emit shownTypesChanged();
    refilter();
}

// Starting from the empty set, which stands for the default types, the first toggle leaves just
// that type shown; toggling it again empties the set and brings the defaults back.
void ComparisonModel::toggleType(ChangeType type) {
    std::set<ChangeType> types = shownTypes_;
    if (!types.erase(type)) types.insert(type);
    setShownTypes(std::move(types));
}

void ComparisonModel::setSearch(std::string text) {
    if (text == search_) return;
    search_ = std::move(text);
    emit searchChanged();
    refilter();
}

// A search of only spaces and tabs sets no path condition, so it filters like an empty one.
ChangeFilter ComparisonModel::currentFilter() const {
    ChangeFilter filter = ChangeFilter::defaultFilter();
    if (!shownTypes_.empty()) filter.changes = shownTypes_;
    std::string text(trimmedSpacesAndTabs(search_));
    if (!text.empty()) filter.pathContains = std::move(text);
    return filter;
}

void ComparisonModel::setFiltering(bool filtering) {
    if (filtering == isFiltering_) return;
    isFiltering_ = filtering;
    emit isFilteringChanged();
}

// Each call takes a new serial, which tells older filterings to stop and keeps their results from
// applying. The filter is copied here on the main thread, so later changes to the search or types
// can't reach a running task.
void ComparisonModel::refilter() {
    if (!result_) return;
    const uint64_t serial = filterSerial_->fetch_add(1) + 1;
    setFiltering(true);
    runInBackground(
        *pool_, this,
        [result = result_, filter = currentFilter(), serials = filterSerial_, serial] {
            return matchingPositions(*result, filter, *serials, serial);
        },
        [this](BackgroundResult<std::optional<std::vector<uint32_t>>> outcome) {
            if (outcome.error || !outcome.value || !*outcome.value) return;
            // Pages, tree and selection hold indexes into the old positions, so they must go in
            // the same step. Raising the version also makes page reads and tree builds under way
            // stale, which is why their pending marks can be cleared here.
            positions_ = std::make_shared<const std::vector<uint32_t>>(std::move(**outcome.value));
            pages_.clear();
            pendingPages_.clear();
            tree_.reset();
            treeBuilding_.reset();
            const bool hadSelection = !selection_.empty();
            selection_.clear();
            ++version_;
            emit versionChanged();
            if (hadSelection) emit selectionChanged();
            // Comes last, so whoever hears that the filtering ended already finds the new entries.
            setFiltering(false);
        },
        [this, serial] { return filterSerial_->load() == serial; });
}

// Before the first filtering applies entryCount() is 0, so the range test also keeps the null
// positions_ from being read. The pointer leads into the shared result and is good as long as that
// is held.
const ChangeEntry* ComparisonModel::entry(int64_t index) const {
    if (!result_ || index < 0 || index >= entryCount()) return nullptr;
    return &result_->entries[(*positions_)[size_t(index)]];
}

// Sorting and dropping duplicates first makes the comparison ignore order: {5, 2, 5} and {2, 5}
// are the same selection. Ranges aren't checked here; entry() answers null for an index outside.
void ComparisonModel::setSelection(std::vector<int64_t> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes == selection_) return;
    selection_ = std::move(indexes);
    emit selectionChanged();
}

// Index 120 lies on page 2 at offset 20. The page asked for is noted even when it isn't cached,
// because evictPages measures distance from it. The pointer holds only until its page is evicted
// or a new filtering applies.
const ChangeRow* ComparisonModel::row(int64_t index) {
    if (!result_ || index < 0 || index >= entryCount()) return nullptr;
    const int64_t page = index / kPageSize;
    lastPageAsked_ = page;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        fetchPage(page);
        return nullptr;
    }
    const size_t offset = size_t(index - page * kPageSize);
    // A page whose read failed is cached empty, so its rows stay absent and don't start another
    // read.
    return offset < it->second.size() ? &it->second[offset] : nullptr;
}

void ComparisonModel::fetchPage(int64_t page) {
    // Many rows of one page may be asked for before it arrives; the mark lets just the first start
    // a read.
    if (!pendingPages_.insert(page).second) return;
    const int64_t first = page * kPageSize;
    // The last page may be short: with 120 entries, page 2 covers 100 to 120, which is 20 rows.
    const int64_t end = std::min(entryCount(), first + kPageSize);
    std::vector<uint32_t> wanted(positions_->begin() + first, positions_->begin() + end);
    const int64_t version = version_;
    runInBackground(
        *pool_, this,
        [result = result_, store = store_, wanted = std::move(wanted)] {
            if (store) return store->diff().changeRows(*result, wanted);
            // Without a library the rows carry their entries alone.
            std::vector<ChangeRow> rows;
            for (uint32_t position : wanted) rows.push_back({result->entries[position], {}, {}});
            return rows;
        },
        [this, page, first, end](BackgroundResult<std::vector<ChangeRow>> outcome) {
            pendingPages_.erase(page);
            // A failed read stays an empty page until the next filtering.
            pages_[page] = outcome.value ? std::move(*outcome.value) : std::vector<ChangeRow>{};
            evictPages(page);
            emit rowsFetched(first, end - first);
        },
        [this, version] { return version_ == version; });
}

void ComparisonModel::evictPages(int64_t keep) {
    // 3000 rows at 50 a page make 60 pages.
    const size_t limit = size_t(kCachedRows / kPageSize);
    while (pages_.size() > limit) {
        // The page farthest from the one last asked for goes.
        const int64_t front = pages_.begin()->first, back = pages_.rbegin()->first;
        const int64_t victim =
            std::abs(front - lastPageAsked_) >= std::abs(back - lastPageAsked_) ? front : back;
        // The page just read stays even when it is the farthest, as the caller is about to
        // announce its rows.
        if (victim == keep) break;
        pages_.erase(victim);
    }
}

// Answers from the cache or starts one build per version: treeBuilding_ keeps repeated calls from
// queuing the same work. After a failed build the mark is cleared without a signal, so the next
// call tries again.
ComparisonModel::TreePtr ComparisonModel::treeRoot() {
    if (tree_ && tree_->first == version_) return tree_->second;
    if (!result_ || !positions_ || treeBuilding_ == version_) return nullptr;
    treeBuilding_ = version_;
    const int64_t version = version_;
    runInBackground(
        *pool_, this,
        [result = result_, positions = positions_, name = target_.name] {
            return buildTree(*result, *positions, name);
        },
        [this, version](BackgroundResult<TreePtr> outcome) {
            treeBuilding_.reset();
            if (!outcome.value) return;
            tree_.emplace(version, std::move(*outcome.value));
            emit treeChanged();
        },
        [this, version] { return version_ == version; });
    return nullptr;
}

// A scan without roots counts as not differing, which gives the single-folder wording in title()
// and subtitle().
bool ComparisonModel::rootsDiffer() const {
    if (base_.roots.empty() || target_.roots.empty()) return false;
    // The roots the application model resolved in the background: resolving
    // them here could wait for good on a mount that stopped answering.
    if (auto* app = qobject_cast<AppModel*>(app_.data()))
        return app->rootFolder(base_) != app->rootFolder(target_);
    return FolderAccess::standardizedPath(base_.roots.front()) !=
           FolderAccess::standardizedPath(target_.roots.front());
}

// The cast gives null both when the application model is gone and when `app` was some other
// QObject; callers then fall back to the scan's own data.
std::optional<TrackedFolder> ComparisonModel::trackedFolder() const {
    auto* app = qobject_cast<AppModel*>(app_.data());
    if (!app || !target_.trackedFolderID) return std::nullopt;
    std::optional<TrackedFolderSummary> summary = app->folderSummary(*target_.trackedFolderID);
    if (!summary) return std::nullopt;
    return summary->folder;
}

std::string ComparisonModel::title() const {
    if (rootsDiffer()) return base_.name + " and " + target_.name;
    if (std::optional<TrackedFolder> folder = trackedFolder())
        if (auto* app = qobject_cast<AppModel*>(app_.data()))
            return "Changes in " + app->folderDisplayName(*folder);
    return "Changes in " + target_.name;
}

// One `now` serves both dates, so they can't be worded against different moments. Two scans within
// the same minute may read alike; both then switch to times with seconds, so the line can still
// tell them apart.
std::string ComparisonModel::subtitle() const {
    const TimePoint now = TimePoint::now();
    const Calendar calendar = Calendar::current();
    std::string from = relativeDateTimeText(scanDate(base_), now, calendar);
    std::string to = relativeDateTimeText(scanDate(target_), now, calendar);
    if (from == to) {
        from = timeWithSeconds(scanDate(base_));
        to = timeWithSeconds(scanDate(target_));
    }
    return from + (rootsDiffer() ? " and " : " to ") + to;
}

void ComparisonModel::showInList(int64_t index) {
    auto* app = qobject_cast<AppModel*>(app_.data());
    const ChangeEntry* change = entry(index);
    if (!app || !change) return;
    // An entry without a row in the newer scan, such as a removed file, is shown in the older list
    // instead.
    const bool inTarget = change->target().has_value();
    const std::optional<RowID> row = inTarget ? change->target() : change->base();
    const ListID list = inTarget ? target_.id : base_.id;
    // Closing the screen destroys this object: nothing of it is used after.
    if (app->comparison() == this) {
        // The row and list id were copied above because `change` points into the result this
        // object holds, which may go with it.
        app->setComparison(nullptr);
        app->applyPendingRetention();
    }
    if (app->selectedListID() != list) {
        if (std::optional<KelvaneInfo> info = app->listInfo(list))
            if (info->trackedFolderID) app->setFolderExpanded(*info->trackedFolderID, true);
        app->selectList(list);
    }
    ListViewModel* open = app->openList();
    // Selecting the list may not have opened it, so the open one is checked before a row id is
    // used: the id belongs to the list it was taken from.
    if (!open || open->listID() != list || !row) return;
    if (open->layout() != ListViewModel::Layout::list) open->setLayout(ListViewModel::Layout::list);
    open->setSelection(ListViewModel::RowSet{*row});
    open->scheduleRefresh();
}

// Mirrors a single selected change into the open list, and only when that list is the newer scan.
// With several selected, or a change that has no row there, the list keeps its selection.
void ComparisonModel::followSelection() {
    auto* app = qobject_cast<AppModel*>(app_.data());
    if (!app || selection_.size() != 1) return;
    const ChangeEntry* change = entry(selection_.front());
    if (!change || !change->target()) return;
    ListViewModel* open = app->openList();
    if (!open || open->listID() != target_.id) return;
    ListViewModel::RowSet wanted{*change->target()};
    if (open->selection() != wanted) open->setSelection(std::move(wanted));
}

// Indexes out of range go first, so the later entry() calls can be dereferenced. The paths to
// reveal may be fewer than the indexes, since an entry missing from the newer scan adds to the
// copied text alone.
ComparisonModel::MenuChoice ComparisonModel::menuChoice(const std::vector<int64_t>& indexes) const {
    MenuChoice choice;
    for (int64_t index : indexes)
        if (entry(index)) choice.indexes.push_back(index);
    std::sort(choice.indexes.begin(), choice.indexes.end());
    choice.indexes.erase(std::unique(choice.indexes.begin(), choice.indexes.end()),
                         choice.indexes.end());
    if (choice.indexes.empty()) return choice;
    // The lowest index decides for the whole choice.
    choice.showsOlderScan = !entry(choice.indexes.front())->target();
    const std::optional<std::string> root =
        target_.roots.empty() ? std::nullopt : std::optional(rootPath(target_.roots.front()));
    for (size_t i = 0; i < choice.indexes.size(); ++i) {
        const ChangeEntry& change = *entry(choice.indexes[i]);
        if (i) choice.copyText += '\n';
        choice.copyText += lossyUtf8(change.path());
        if (!root || !change.target()) continue;
        const std::string_view path = change.path();
        // An empty path is the scan's root itself. A root of "/" is left out before joining, so
        // "etc/hosts" gives "/etc/hosts" and not "//etc/hosts"; "/data" with "a.txt" gives
        // "/data/a.txt".
        choice.revealPaths.push_back(
            path.empty() ? *root : (*root == "/" ? "" : *root) + "/" + std::string(path));
    }
    return choice;
}

// Rethrows the stored exception to sort it by type. Null is accepted and gets the general
// sentence, which startComparison relies on when a comparison ends without a result or an
// exception.
std::string comparisonErrorText(const std::exception_ptr& error) {
    if (!error) return "The scans couldn't be compared.";
    try {
        std::rethrow_exception(error);
    } catch (const HistoryError& e) {
        switch (e.kind()) {
            case HistoryError::Kind::notAFolderScan:
                return "Only scans of a single folder can be compared.";
            case HistoryError::Kind::settingsMismatch: {
                std::string names;
                for (ScanSettingDifference difference : e.differences()) {
                    if (!names.empty()) names += ", ";
                    names += title(difference);
                }
                return "The scans used different settings (" + names +
                       "), so they list different files.";
            }
            case HistoryError::Kind::baseNotComparable:
                return "The older scan was stopped before it finished, so it can't be compared.";
            case HistoryError::Kind::targetStillScanning:
                return "The scan is still running.";
            default:
                return e.what();
        }
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "The scans couldn't be compared.";
    }
}

}  // namespace kel
