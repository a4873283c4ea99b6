/*
 * Presents the sidebar as a two-level item model: top-level rows, with a folder's scans as its
 * children. A change in the application model or the smart filter store leads to a snapshot of the
 * state, from which a complete set of wanted rows is made, on a background pool when there are
 * many lists. The shown rows are then brought to the wanted ones by the smallest set of removals,
 * insertions and updates the order allows, in slices with a row budget so that the event loop
 * keeps turning. Views read only the shown rows, whose texts are made on first request. Shown rows
 * share ownership of the list records they point to, so older lists stay alive until the last
 * slice has moved every row to the newer ones.
 */
#include "app/window/SidebarModel.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "app/model/Posting.h"
#include "model/ShownText.h"
#include "store/history/FolderIdentity.h"
#include "usecases/LibrarySettings.h"

namespace kel {

namespace {

// Takes the byte count from the string, so the text isn't cut at a null character.
QString qText(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const char* sectionTitle(SidebarModel::Section section) {
    switch (section) {
        case SidebarModel::Section::folders:
            return "Folders";
        case SidebarModel::Section::recentScans:
            return "Recent Scans";
        case SidebarModel::Section::savedLists:
            return "Saved Lists";
        case SidebarModel::Section::smartFilters:
            return "Smart Filters";
        case SidebarModel::Section::tools:
            return "Tools";
    }
    return "";
}

// The indexes of the longest increasing run (not necessarily contiguous)
// of `values`, skipping the -1 entries: the rows that keep their order.
std::vector<bool> sidebarKeptInOrder(const std::vector<int>& values) {
    // tailValue[n] is the smallest value that can end a run of n + 1 rows, and tailIndex[n] the
    // row it came from. For 2, 0, 1, -1, 3 the tails go from 2 to 0, then 0 1, then 0 1 3; walking
    // back from the last gives indexes 4, 2 and 1 as kept, and the row with value 2 has to move.
    std::vector<int> tailValue, tailIndex;
    std::vector<int> previous(values.size(), -1);
    for (int i = 0; i < int(values.size()); ++i) {
        if (values[i] < 0) continue;
        // tailValue stays sorted, which is what allows the binary search. The position found is
        // the length of the longest run this value can follow.
        auto at = std::lower_bound(tailValue.begin(), tailValue.end(), values[i]);
        const size_t length = size_t(at - tailValue.begin());
        previous[i] = length > 0 ? tailIndex[length - 1] : -1;
        if (at == tailValue.end()) {
            tailValue.push_back(values[i]);
            tailIndex.push_back(i);
        } else {
            *at = values[i];
            tailIndex[length] = i;
        }
    }
    std::vector<bool> kept(values.size(), false);
    // Follows the links back from the end of the longest run. With no usable value the loop starts
    // at -1 and nothing is kept.
    for (int i = tailIndex.empty() ? -1 : tailIndex.back(); i >= 0; i = previous[i]) kept[i] = true;
    return kept;
}

}  // namespace

// One row. The key is its identity across reloads and decides whether a shown row and a wanted row
// are the same; everything else but the children is payload, which can change in place without the
// row being removed.
struct SidebarModel::Node {
    Key key{RowKind::header, 0};
    // Headers, the caption, the hint and the tools: their fixed texts.
    std::string title;
    std::string toolTip;
    std::string symbol;
    // Points into the application model's lists of the reload it came from.
    std::shared_ptr<const KelvaneInfo> list;
    std::optional<TrackedFolderSummary> folder;
    std::optional<SmartFilter> smartFilter;
    bool applied = false;
    std::string displayName;
    bool disconnected = false;
    bool external = false;
    bool scanning = false;
    bool replaced = false;
    // A scan's size change against the next older scan of its folder.
    std::optional<int64_t> change;
    // The record equals the one of the same list in the lists the marks
    // were made against (SidebarModel::markedLists_).
    bool sameRecord = false;
    bool selectable = false;
    bool dimmed = false;
    std::vector<Node> children;

    // Made when first asked for; dropped with the payload.
    mutable bool textsMade = false;
    mutable QString shownTitle, detail, tip, accessible;

    // All but the list record.
    bool sameFields(const Node& other) const {
        // A field added to the payload has to go in here and in copyPayload. Left out here, a
        // change to it alone would send no signal; left out there, the row would differ from the
        // wanted one at every reload.
        return title == other.title && toolTip == other.toolTip && symbol == other.symbol &&
               folder == other.folder && smartFilter == other.smartFilter &&
               applied == other.applied && displayName == other.displayName &&
               disconnected == other.disconnected && external == other.external &&
               scanning == other.scanning && replaced == other.replaced && change == other.change &&
               selectable == other.selectable && dimmed == other.dimmed;
    }
    // Leaves the key, which is already equal, and the children, which sync compares row by row so
    // that a folder keeps its unchanged scan rows.
    void copyPayload(const Node& other) {
        title = other.title;
        toolTip = other.toolTip;
        symbol = other.symbol;
        list = other.list;
        folder = other.folder;
        smartFilter = other.smartFilter;
        applied = other.applied;
        displayName = other.displayName;
        disconnected = other.disconnected;
        external = other.external;
        scanning = other.scanning;
        replaced = other.replaced;
        change = other.change;
        sameRecord = other.sameRecord;
        selectable = other.selectable;
        dimmed = other.dimmed;
        // The cached texts belong to the payload just replaced; the next request makes them again.
        textsMade = false;
    }
};

// A snapshot of the state the rows depend on, taken on the main thread. Making rows from it needs
// no access to the application model, so that work can run on the pool.
struct SidebarModel::Inputs {
    struct Folder {
        TrackedFolderSummary summary;
        std::string displayName;
        bool disconnected = false;
    };
    struct Filter {
        SmartFilter filter;
        // The number that stands for the filter's Uuid in its row key, since a Key holds an
        // integer.
        int64_t key = 0;
    };
    Lists lists;
    // The lists the previously wanted rows were made from, used to mark the records that stayed
    // equal.
    Lists previous;
    std::vector<Folder> folders;
    std::optional<ListID> runningList;
    std::optional<TrackedFolderID> runningFolder;
    std::optional<ListID> replaced;
    int64_t recentScansToKeep = 3;
    std::vector<Filter> filters;
    bool open = false;
    std::optional<Uuid> appliedFilter;
};

SidebarModel::SidebarModel(AppModel& app, QObject* parent)
    : QAbstractItemModel(parent), app_(app), context_(&SidebarTextContext::current) {
    for (auto signal : {&AppModel::listsChanged, &AppModel::foldersChanged,
                        &AppModel::disconnectedFoldersChanged, &AppModel::openListChanged})
        connect(&app_, signal, this, &SidebarModel::rebuild);
    SmartFilterStore* filters = &app_.smartFilters();
    for (auto signal : {&SmartFilterStore::savedChanged, &SmartFilterStore::overridesChanged,
                        &SmartFilterStore::removedBuiltInsChanged})
        connect(filters, signal, this, &SidebarModel::rebuild);
    connect(&app_, &AppModel::openListChanged, this, &SidebarModel::watchOpenList);
    watchOpenList();
    // The progress connection is moved to the new scan before the rows are made again. When the
    // scan has ended, this only drops the old connection.
    connect(&app_, &AppModel::activeScanChanged, this, [this] {
        watchActiveScan();
        rebuild();
    });
    watchActiveScan();
    // A single shot with no delay runs one slice when control is back in the event loop, so input
    // and painting get their turn between slices.
    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, &SidebarModel::applySlice);
    // Nobody watches yet: every row at once.
    int unlimited = std::numeric_limits<int>::max();
    // Made directly, without the pool, so the rows are complete when the constructor returns,
    // however many lists there are.
    std::shared_ptr<const Inputs> in = inputs();
    takeWanted(rowsFrom(*in), in->lists, in->previous);
    sync({}, rows_, wanted_, unlimited);
    releaseLeftovers();
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::setTextContext(std::function<SidebarTextContext()> context) {
    context_ = std::move(context);
    // Only marks the texts of both levels as out of date. Each row makes its own again when it is
    // next asked for.
    for (Node& node : rows_) {
        node.textsMade = false;
        for (Node& child : node.children) child.textsMade = false;
    }
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0));
}

SidebarTextContext SidebarModel::context() const {
    // An empty function handed to setTextContext falls back to the current context.
    return context_ ? context_() : SidebarTextContext::current();
}

// Progress reports are frequent, so they go to scanProgressed, which signals a few rows, and not
// to a rebuild. The former connection is cut first; cutting one that was never made does nothing.
void SidebarModel::watchActiveScan() {
    disconnect(progressConnection_);
    if (ScanController* running = app_.activeScan())
        progressConnection_ =
            connect(running, &ScanController::changed, this, &SidebarModel::scanProgressed);
}

// Follows the applied filter of whichever list is open, since it decides which smart filter row is
// marked as applied.
void SidebarModel::watchOpenList() {
    disconnect(openListConnection_);
    if (ListViewModel* open = app_.openList())
        openListConnection_ =
            connect(open, &ListViewModel::smartFilterIDChanged, this, &SidebarModel::rebuild);
}

int64_t SidebarModel::smartFilterKey(const Uuid& id) const {
    // The size is read before the insertion, so new filters get 0, 1, 2 and so on. A known id
    // keeps its number, and with it the row's identity when the filter is renamed or its rule
    // edited.
    auto [it, added] = smartFilterKeys_.emplace(id, int64_t(smartFilterKeys_.size()));
    return it->second;
}

void SidebarModel::scanProgressed() {
    const ScanController* running = app_.activeScan();
    if (!running) return;
    // The rows a report can alter: the running list, the list it will replace and the tracked
    // folder. The shown rows may lag behind the application model during a sliced update, so an
    // index can be invalid and is then skipped.
    std::vector<QModelIndex> rows = {listIndex(running->listID())};
    if (std::optional<ListID> replaced = app_.listReplacedByActiveScan())
        rows.push_back(listIndex(*replaced));
    if (running->trackedFolderID()) rows.push_back(folderIndex(*running->trackedFolderID()));
    for (const QModelIndex& row : rows)
        if (row.isValid()) emit dataChanged(row, row);
}

// ---- Building the wanted rows ----

std::shared_ptr<const SidebarModel::Inputs> SidebarModel::inputs() const {
    auto in = std::make_shared<Inputs>();
    in->lists = app_.sharedLists();
    // Must be read before takeWanted replaces wantedLists_, or there would be nothing older to
    // compare with.
    in->previous = wantedLists_;
    const std::set<TrackedFolderID>& disconnected = app_.disconnectedFolders();
    in->folders.reserve(app_.folders().size());
    for (const TrackedFolderSummary& summary : app_.folders())
        in->folders.push_back({summary, app_.folderDisplayName(summary.folder),
                               disconnected.count(summary.id()) > 0});
    if (const ScanController* running = app_.activeScan()) {
        in->runningList = running->listID();
        in->runningFolder = running->trackedFolderID();
    }
    in->replaced = app_.listReplacedByActiveScan();
    const Preferences& preferences = app_.preferences();
    // Without a stored preference the default in Inputs stays, and the caption speaks of 3 scans.
    if (preferences.contains("RecentScansToKeep"))
        in->recentScansToKeep = preferences.integer("RecentScansToKeep");
    for (SmartFilter& filter : app_.smartFilters().visibleFilters()) {
        // The key is looked up first because the next line moves the filter away.
        const int64_t key = smartFilterKey(filter.id);
        in->filters.push_back({std::move(filter), key});
    }
    if (const ListViewModel* openList = app_.openList()) {
        // Kept apart from the applied filter, as an open list may have none applied. Without an
        // open list the filters and Duplicates are dimmed.
        in->open = true;
        in->appliedFilter = openList->smartFilterID();
    }
    return in;
}

// Makes the complete set of rows in display order and touches no member, which is what lets
// buildOnPool run it off the main thread. The result points into in.lists, so the rows share
// ownership of those lists.
std::vector<SidebarModel::Node> SidebarModel::rowsFrom(const Inputs& in) {
    std::vector<Node> rows;
    auto header = [&rows](Section section) {
        Node node;
        node.key = {RowKind::header, int64_t(section)};
        node.title = sectionTitle(section);
        rows.push_back(std::move(node));
    };
    // The records of the rows made before, to mark the unchanged ones.
    std::unordered_map<int64_t, const KelvaneInfo*> before;
    // No table is needed when both pointers are the same lists: every record is then equal to
    // itself.
    if (in.previous && in.previous != in.lists) {
        before.reserve(in.previous->size());
        for (const KelvaneInfo& info : *in.previous) before.emplace(info.id.rawValue, &info);
    }
    auto record = [&](Node& node, const KelvaneInfo& info) {
        // Shares ownership of the whole list vector while pointing at one record in it. Nothing is
        // copied, but a single row left on an older vector keeps all of that vector alive.
        node.list = std::shared_ptr<const KelvaneInfo>(in.lists, &info);
        if (in.previous == in.lists) {
            node.sameRecord = true;
        } else if (auto it = before.find(info.id.rawValue); it != before.end()) {
            // The full comparison of two records is done here, possibly on the pool, so that
            // samePayload can skip it on the main thread. A list not present before keeps
            // sameRecord false.
            node.sameRecord = *it->second == info;
        }
    };
    const std::optional<ListID>& running = in.runningList;

    // Folders, with their scans from one pass over the lists (which come
    // newest first, as a folder's scans are shown).
    header(Section::folders);
    if (in.folders.empty()) {
        Node hint;
        hint.key = {RowKind::folderHint, 0};
        hint.title = "Drop a folder here to scan it.";
        hint.symbol = "tray.and.arrow.down";
        hint.toolTip =
            "Each folder you scan keeps a history of its scans, so you can see what changed.";
        rows.push_back(std::move(hint));
    }
    const std::vector<KelvaneInfo>& lists = *in.lists;
    // Groups the scans in one pass, and each group keeps the order of the lists. Looking through
    // all lists once per folder would cost folders times lists.
    std::unordered_map<int64_t, std::vector<const KelvaneInfo*>> scansByFolder;
    for (const KelvaneInfo& info : lists)
        if (info.trackedFolderID) scansByFolder[info.trackedFolderID->rawValue].push_back(&info);
    // Room for the rows besides lists, folders and filters: five headers, the hint, the caption
    // and three tools make ten at the most.
    rows.reserve(lists.size() + in.folders.size() + in.filters.size() + 12);
    for (const Inputs::Folder& folder : in.folders) {
        const TrackedFolderSummary& summary = folder.summary;
        Node node;
        node.key = {RowKind::folder, summary.id().rawValue};
        node.folder = summary;
        node.displayName = folder.displayName;
        node.disconnected = folder.disconnected;
        node.external = isOnRemovableVolumePath(summary.folder.path);
        // An empty optional equals no id, so with no running scan, or one without a tracked
        // folder, no folder shows as scanning.
        node.scanning = in.runningFolder == summary.id();
        node.selectable = true;
        // A folder without scans gets an empty group here and so no children.
        const std::vector<const KelvaneInfo*>& scans = scansByFolder[summary.id().rawValue];
        node.children.reserve(scans.size());
        for (size_t i = 0; i < scans.size(); ++i) {
            Node scan;
            scan.key = {RowKind::scan, scans[i]->id.rawValue};
            record(scan, *scans[i]);
            scan.scanning = running == scans[i]->id;
            // Scans of 120, 100 and 100 bytes, newest first, get changes of +20 and 0. The oldest
            // has nothing to be compared with and keeps an empty change, which is not the same as
            // 0.
            if (i + 1 < scans.size()) scan.change = scans[i]->totalBytes - scans[i + 1]->totalBytes;
            scan.selectable = true;
            node.children.push_back(std::move(scan));
        }
        rows.push_back(std::move(node));
    }

    auto listRow = [&](const KelvaneInfo& info) {
        Node node;
        node.key = {RowKind::list, info.id.rawValue};
        record(node, info);
        node.scanning = running == info.id;
        node.replaced = in.replaced == info.id;
        node.selectable = true;
        return node;
    };
    bool anyRecent = false;
    for (const KelvaneInfo& info : lists) {
        // A scan of a tracked folder is shown under its folder only, whether saved or not. The
        // other lists go to one of the two sections by isSaved, so no list has two rows.
        if (info.isSaved || info.trackedFolderID) continue;
        // The header comes with the first row, so a section without lists isn't shown at all.
        if (!anyRecent) header(Section::recentScans);
        anyRecent = true;
        rows.push_back(listRow(info));
    }
    // The caption speaks of the recent scans above it and would have nothing to explain without
    // them.
    if (anyRecent) {
        Node caption;
        caption.key = {RowKind::caption, 0};
        caption.title = unsavedScanCaption(in.recentScansToKeep);
        caption.toolTip =
            "Save a list to keep it. Settings > General sets how many recent scans to keep.";
        rows.push_back(std::move(caption));
    }
    bool anySaved = false;
    for (const KelvaneInfo& info : lists) {
        if (!info.isSaved || info.trackedFolderID) continue;
        if (!anySaved) header(Section::savedLists);
        anySaved = true;
        rows.push_back(listRow(info));
    }

    header(Section::smartFilters);
    const bool open = in.open;
    for (const Inputs::Filter& filter : in.filters) {
        Node node;
        node.key = {RowKind::smartFilter, filter.key};
        // Tests `open` as well, so no filter is marked as applied when there is no list.
        node.applied = open && in.appliedFilter == filter.filter.id;
        node.dimmed = !open;
        node.smartFilter = filter.filter;
        rows.push_back(std::move(node));
    }

    header(Section::tools);
    Node duplicates;
    duplicates.key = {RowKind::toolDuplicates, 0};
    duplicates.title = "Duplicates";
    duplicates.symbol = "square.on.square";
    duplicates.toolTip =
        open ? "Find duplicate files in this list" : "Open a list to find duplicate files in it";
    // Selecting this row shows the open list's duplicates, so it can't be selected without one.
    // The two rows below are never selectable: they open windows.
    duplicates.selectable = open;
    duplicates.dimmed = !open;
    rows.push_back(std::move(duplicates));
    Node verify;
    verify.key = {RowKind::toolVerify, 0};
    verify.title = "Verify Files";
    verify.symbol = "checkmark.seal";
    verify.toolTip =
        "Check that files are unchanged, against a list scanned with checksums or a .sha256 or "
        ".md5 file";
    rows.push_back(std::move(verify));
    Node schedules;
    schedules.key = {RowKind::toolSchedules, 0};
    schedules.title = "Schedules";
    schedules.symbol = "calendar.badge.clock";
    schedules.toolTip = "Scan folders every day, week or month, and save a report each time";
    rows.push_back(std::move(schedules));
    return rows;
}

// ---- Applying the difference ----

namespace {

// What one insert or remove signal costs the views, in rows.
constexpr int kSidebarSignalRows = 8;
// Up to this many lists the wanted rows are made and applied at once;
// beyond it making them takes a turn of its own, which also gathers the
// signals of one reload (lists, then folders) into one.
constexpr size_t kSidebarListsAtOnce = 1000;

}  // namespace

// A folder is inserted or removed together with its scans, so they count against the budget too: a
// folder with 30 scans costs 31 rows.
int SidebarModel::rowsOf(const Node& node) {
    return 1 + int(node.children.size());
}

void SidebarModel::rebuild() {
    // A nested rebuild would change the rows the running one holds
    // references into (a folder row and its children).
    rebuildAgain_ = true;
    if (rebuilding_) return;
    if (app_.lists().size() <= kSidebarListsAtOnce)
        applySlice();
    else
        sliceTimer_.start();
}

// Runs one slice: takes new inputs if asked to, then syncs until the rows match or the budget is
// spent. It loops because a signal sent by sync can bring another reload, which is served with
// what is left of the budget.
void SidebarModel::applySlice() {
    rebuilding_ = true;
    int budget = sliceRows_;
    bool done = false;
    while (budget > 0) {
        if (rebuildAgain_) {
            rebuildAgain_ = false;
            std::shared_ptr<const Inputs> in = inputs();
            if (in->lists->size() > kSidebarListsAtOnce) {
                // The shown rows stay as they are until the pool's result arrives; that callback
                // calls applySlice again.
                buildOnPool(std::move(in));
                break;
            }
            // Raising the serial puts any build still on the pool out of date. Its result is no
            // longer waited for, so building_ is cleared by hand.
            ++buildSerial_;
            building_ = false;
            takeWanted(rowsFrom(*in), in->lists, in->previous);
        }
        // The wanted rows are about to be replaced, so bringing the shown ones closer to them
        // would be wasted work.
        if (building_) break;
        done = sync({}, rows_, wanted_, budget);
        if (done && !rebuildAgain_) break;
    }
    rebuilding_ = false;
    // Three ways to end. Waiting for the pool needs no timer, as the result starts the next slice;
    // a finished sync lets go of what it held; anything else goes on at the next turn of the event
    // loop.
    if (building_) {
        sliceTimer_.stop();
    } else if (done && !rebuildAgain_) {
        sliceTimer_.stop();
        releaseLeftovers();
    } else {
        sliceTimer_.start();
    }
}

void SidebarModel::buildOnPool(std::shared_ptr<const Inputs> in) {
    // Each build has its own serial, and the last function below is true only while no later build
    // has begun.
    const uint64_t serial = ++buildSerial_;
    building_ = true;
    // Both functions hold `in`, which keeps the lists alive while rows are being made from them
    // and hands the same lists to takeWanted.
    runInBackground(
        app_.jobs(), this, [in] { return rowsFrom(*in); },
        [this, in](BackgroundResult<std::vector<Node>> result) {
            building_ = false;
            if (rebuilding_) {
                // Arrived inside a slice (a view turned the event loop): made
                // again from there.
                rebuildAgain_ = true;
                return;
            }
            // Rows that couldn't be made (out of memory): the shown ones
            // stay until the next reload.
            if (result.value) takeWanted(std::move(*result.value), in->lists, in->previous);
            applySlice();
        },
        [this, serial] { return buildSerial_ == serial; });
}

void SidebarModel::takeWanted(std::vector<Node> rows, const Lists& lists, const Lists& marked) {
    // The rows may point into the lists wanted before until the slices
    // bring them to the new ones.
    if (wantedLists_ && wantedLists_ != lists) heldLists_.push_back(wantedLists_);
    // Destroying thousands of rows takes time, so the replaced ones are given to the pool instead
    // of being freed here.
    if (!wanted_.empty()) releaseOnPool(app_.jobs(), std::move(wanted_));
    wanted_ = std::move(rows);
    wantedLists_ = lists;
    // Remembers which lists the sameRecord marks refer to. samePayload may trust a mark only for a
    // shown row that came from these very lists.
    markedLists_ = marked;
}

// Called once the shown rows match the wanted ones. By then sync has moved even the unchanged rows
// to the records of the newest lists, so the older lists have no row left pointing into them.
// wantedLists_ stays, as the next reload compares against it.
void SidebarModel::releaseLeftovers() {
    if (!wanted_.empty()) releaseOnPool(app_.jobs(), std::move(wanted_));
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    wanted_ = {};
    if (!heldLists_.empty()) releaseOnPool(app_.jobs(), std::move(heldLists_));
    heldLists_ = {};
    markedLists_.reset();
}

// Compares cheapest first: the plain fields, then the record pointers, then the mark made with the
// rows. The mark counts only when the shown row's pointer shares its owner with markedLists_,
// which owner_before tells without looking at the records.
bool SidebarModel::samePayload(const Node& shown, const Node& wanted) const {
    if (!shown.sameFields(wanted)) return false;
    if (shown.list == wanted.list) return true;
    // Reached when just one of the two has a record, or neither pointer can settle it; a missing
    // record must not be dereferenced below.
    if (!shown.list || !wanted.list) return false;
    // Marked on the pool as unchanged since the lists the shown row came
    // from: no need to compare the records here.
    if (wanted.sameRecord && markedLists_ && !shown.list.owner_before(markedLists_) &&
        !markedLists_.owner_before(shown.list))
        return true;
    // The slow path: the record changed, or the row still points into lists older than the marked
    // ones because a reload came before its slice did.
    return *shown.list == *wanted.list;
}

// Rebuilds the lookups from key to row and from folder id to row. parent() and nodeAt() depend on
// them to resolve scan rows, so they must be right before a view is told that top-level rows
// changed.
void SidebarModel::reindex() {
    topRows_.clear();
    folderRows_.clear();
    for (int row = 0; row < int(rows_.size()); ++row) {
        topRows_[rows_[size_t(row)].key] = row;
        if (rows_[size_t(row)].key.kind == RowKind::folder)
            folderRows_[rows_[size_t(row)].key.id] = row;
    }
}

// Returns true when `current` matches `wanted`, false when the budget ran out. After each step the
// rows and the signals sent agree, so stopping is allowed anywhere between steps; the next call
// starts from the top and finds only the differences that are left.
bool SidebarModel::sync(const QModelIndex& parent, std::vector<Node>& current,
                        const std::vector<Node>& wanted, int& budget) {
    if (budget <= 0) return false;
    const bool top = !parent.isValid();
    // The internal id of the rows under `parent` (see index()).
    const quintptr rowId = top ? quintptr(0) : quintptr(nodeAt(parent)->key.id + 1);
    // 1. Remove the rows that go, and those that would have to move.
    std::unordered_map<Key, int, KeyHash> wantedAt;
    wantedAt.reserve(wanted.size());
    for (int i = 0; i < int(wanted.size()); ++i) wantedAt[wanted[size_t(i)].key] = i;
    // The place each shown row has among the wanted ones, or -1 for a row that goes.
    std::vector<int> positions(current.size(), -1);
    for (size_t i = 0; i < current.size(); ++i) {
        auto it = wantedAt.find(current[i].key);
        if (it != wantedAt.end()) positions[i] = it->second;
    }
    // There is no move signal, so a row out of order is removed here and inserted again in step 2.
    // With A B C shown and C A B wanted the positions are 1, 2, 0: A and B are kept and only C is
    // taken out and put back.
    const std::vector<bool> kept = sidebarKeptInOrder(positions);
    // Works from the end, so a removal doesn't shift the rows before it and their entries in
    // `kept` and `current` still correspond.
    for (int end = int(current.size()) - 1; end >= 0;) {
        if (kept[size_t(end)]) {
            --end;
            continue;
        }
        if (budget <= 0) return false;
        // The run of rows that go, from its end back as far as the budget
        // takes (one row at least).
        int start = end;
        // Neighbouring rows are joined into one removal, since every signal has a cost of its own.
        // The first is taken even if it alone exceeds the budget; otherwise a folder with very
        // many scans could never go.
        int rows = rowsOf(current[size_t(end)]);
        while (start > 0 && !kept[size_t(start - 1)] &&
               rows + rowsOf(current[size_t(start - 1)]) <= budget)
            rows += rowsOf(current[size_t(--start)]);
        // May take the budget below zero, which ends the slice. Three rows without children cost 3
        // + 8 = 11.
        budget -= rows + kSidebarSignalRows;
        // Qt requires this call before the rows change and endRemoveRows after it. The lookups are
        // renewed in between, because views may query the model from the end signal.
        beginRemoveRows(parent, start, end);
        current.erase(current.begin() + start, current.begin() + end + 1);
        if (top) reindex();
        endRemoveRows();
        end = start - 1;
    }
    // 2. Insert the new rows and bring the kept ones up to date.
    size_t at = 0;
    // After step 1 the shown rows are a subsequence of the wanted ones in the same order. Two
    // positions moving forward are therefore enough: where the keys differ, the wanted row is
    // missing and belongs at `at`.
    for (size_t j = 0; j < wanted.size();) {
        if (at < current.size() && current[at].key == wanted[j].key) {
            Node& node = current[at];
            if (!samePayload(node, wanted[j])) {
                if (budget <= 0) return false;
                --budget;
                // Updating in place keeps the row itself, and with it what views hold for it, such
                // as the selection. The budget is checked before, so a change is never stored
                // without its signal.
                node.copyPayload(wanted[j]);
                const QModelIndex changed = createIndex(int(at), 0, rowId);
                emit dataChanged(changed, changed);
            } else if (node.list != wanted[j].list) {
                // An equal record of the newer lists: the older ones can go.
                node.list = wanted[j].list;
            }
            // A folder's scans are synced with the same budget. If it runs out among them, the
            // whole call stops, and the next slice passes the finished rows above quickly.
            if (node.key.kind == RowKind::folder &&
                !sync(createIndex(int(at), 0, quintptr(0)), node.children, wanted[j].children,
                      budget))
                return false;
            ++at;
            ++j;
            continue;
        }
        if (budget <= 0) return false;
        // The run of new rows before the next kept one, as much of it as
        // the budget takes (one row at least).
        size_t end = j + 1;
        int rows = rowsOf(wanted[j]);
        // Stops at the next row already shown, so that one is updated and not inserted a second
        // time.
        while (end < wanted.size() &&
               !(at < current.size() && current[at].key == wanted[end].key)) {
            const int more = rowsOf(wanted[end]);
            if (rows + more > budget) break;
            rows += more;
            ++end;
        }
        budget -= rows + kSidebarSignalRows;
        // The last row is inclusive: with `at` 4, j 6 and end 9 three rows go in as 4 to 6.
        beginInsertRows(parent, int(at), int(at + (end - j) - 1));
        // Copied and not moved: the next slice compares from the top and needs every wanted row
        // intact.
        current.insert(current.begin() + ptrdiff_t(at), wanted.begin() + ptrdiff_t(j),
                       wanted.begin() + ptrdiff_t(end));
        if (top) reindex();
        endInsertRows();
        // The inserted rows are up to date already, folders with their scans included, so both
        // positions step past them.
        at += end - j;
        j = end;
    }
    return true;
}

// ---- The item model ----

// Top-level rows carry the internal id 0; a scan row carries its folder's
// id plus one, which stays right while rows move around it.
QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        if (row >= int(rows_.size())) return {};
        return createIndex(row, 0, quintptr(0));
    }
    // Only folders have children. A scan or any other row given as the parent yields an invalid
    // index.
    const Node* folder = nodeAt(parent);
    if (!folder || folder->key.kind != RowKind::folder || row >= int(folder->children.size()))
        return {};
    // The added one keeps a folder with id 0 apart from the top level. A scan in folder 7 carries
    // 8, and parent() takes one off to find folder 7.
    return createIndex(row, 0, quintptr(folder->key.id + 1));
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    // The folder's row is looked up at the time of asking, as rows inserted or removed above may
    // have moved it.
    auto it = folderRows_.find(int64_t(child.internalId()) - 1);
    if (it == folderRows_.end()) return {};
    return createIndex(it->second, 0, quintptr(0));
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(rows_.size());
    const Node* node = nodeAt(parent);
    return node ? int(node->children.size()) : 0;
}

int SidebarModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Resolves an index to its row, or to null for one that is invalid, of another model or past the
// end. The pointer is good only until the rows next change.
const SidebarModel::Node* SidebarModel::nodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    if (index.internalId() == 0) {
        if (index.row() >= int(rows_.size())) return nullptr;
        return &rows_[size_t(index.row())];
    }
    // A scan index names its folder by id, so a folder that is gone gives null and not the scans
    // of whichever folder took its row.
    auto it = folderRows_.find(int64_t(index.internalId()) - 1);
    if (it == folderRows_.end()) return nullptr;
    const Node& folder = rows_[size_t(it->second)];
    if (index.row() >= int(folder.children.size())) return nullptr;
    return &folder.children[size_t(index.row())];
}

void SidebarModel::fillTexts(const Node& node) const {
    // Texts are made once per payload, so rows that never scroll into view cost no formatting.
    if (node.textsMade) return;
    node.textsMade = true;
    switch (node.key.kind) {
        case RowKind::list: {
            const SidebarTextContext c = context();
            node.shownTitle = qText(visibleFormatting(node.list->name));
            node.detail = qText(listDetailText(*node.list, c));
            node.tip = qText(listToolTip(*node.list));
            break;
        }
        case RowKind::folder: {
            const SidebarTextContext c = context();
            node.shownTitle = qText(visibleFormatting(node.displayName));
            node.detail = qText(folderDetailText(*node.folder, node.disconnected, c));
            node.tip = qText(folderToolTip(*node.folder, node.disconnected));
            break;
        }
        case RowKind::scan: {
            const SidebarTextContext c = context();
            node.shownTitle = qText(scanTitleText(*node.list, c));
            node.detail = qText(scanDetailText(*node.list, node.change, c));
            break;
        }
        case RowKind::smartFilter: {
            const std::string description = node.smartFilter->description();
            node.shownTitle = qText(node.smartFilter->name);
            // A dimmed filter can't be used, so its tooltip says what is needed first and then
            // gives the rule.
            node.tip = qText(node.dimmed ? "Open a list to use smart filters. " + description + "."
                                         : description);
            node.accessible = qText(description);
            break;
        }
        default:
            // Headers, the hint, the caption and the tools have fixed texts; they get no detail.
            node.shownTitle = qText(node.title);
            node.tip = qText(node.toolTip);
            break;
    }
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeAt(index);
    if (!node) return {};
    const RowKind kind = node->key.kind;
    switch (role) {
        case Qt::DisplayRole:
            fillTexts(*node);
            return node->shownTitle;
        case DetailRole: {
            // The running scan's line changes with every report: made fresh.
            if (node->scanning) {
                // The scan may have ended while the row is still marked as scanning, because the
                // rows follow in slices. The text is then made without progress.
                const ScanController* running = app_.activeScan();
                return qText(scanningText(running ? running->progress() : std::nullopt));
            }
            fillTexts(*node);
            return node->detail;
        }
        case Qt::ToolTipRole:
            fillTexts(*node);
            // An invalid value, and not an empty string, tells the view that there is no tooltip.
            return node->tip.isEmpty() ? QVariant() : QVariant(node->tip);
        case Qt::AccessibleTextRole: {
            fillTexts(*node);
            // Goes through DetailRole and not node->detail, so a running scan is read out with its
            // current progress.
            const std::string detail = data(index, DetailRole).toString().toStdString();
            if (kind == RowKind::list) return qText(listAccessibleText(*node->list, detail));
            if (kind == RowKind::folder)
                return qText(node->displayName) + QStringLiteral(", ") + qText(detail);
            if (kind == RowKind::scan)
                return qText(scanAccessibleText(node->shownTitle.toStdString(), detail,
                                                node->list->isSaved));
            return node->shownTitle;
        }
        case Qt::AccessibleDescriptionRole:
            if (kind != RowKind::smartFilter) return {};
            fillTexts(*node);
            return node->accessible;
        case AccessibleValueRole:
            return node->applied ? QStringLiteral("Applied") : QString();
        case AppliedRole:
            return node->applied;
        case KindRole:
            return int(kind);
        case SymbolRole:
            if (kind == RowKind::list || kind == RowKind::scan)
                return QString::fromLatin1(node->list->isSaved ? "star" : "clock");
            if (kind == RowKind::folder) {
                // A folder that isn't on a removable volume has no symbol; the other two tell a
                // connected volume from a disconnected one.
                if (!node->external) return QString();
                return QString::fromLatin1(node->disconnected ? "externaldrive.badge.xmark"
                                                              : "externaldrive");
            }
            if (kind == RowKind::smartFilter) return qText(node->smartFilter->symbol);
            return QString::fromStdString(node->symbol);
        case SpinnerRole:
            // The list to be replaced spins too, as the running scan is about to take its place.
            return node->scanning || node->replaced;
        case ListIdRole:
            return node->list ? QVariant(qlonglong(node->list->id.rawValue)) : QVariant();
        case FolderIdRole:
            return node->folder ? QVariant(qlonglong(node->folder->id().rawValue)) : QVariant();
        case DimmedRole:
            return node->dimmed;
        case OpensWindowRole:
            return kind == RowKind::toolVerify || kind == RowKind::toolSchedules;
        default:
            return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    if (!node) return Qt::NoItemFlags;
    // A filter row is enabled but never selectable, because a click applies it or takes it off.
    // Without an open list it is not even enabled.
    if (node->key.kind == RowKind::smartFilter)
        return node->dimmed ? Qt::NoItemFlags : Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (node->selectable) flags |= Qt::ItemIsSelectable;
    // Top-level lists alone take drops and inline renaming; folders and scans get neither flag.
    if (node->key.kind == RowKind::list) flags |= Qt::ItemIsDropEnabled | Qt::ItemIsEditable;
    return flags;
}

SidebarModel::RowKind SidebarModel::kindAt(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    // An index without a row also answers `header`, so this can't be used to test whether an index
    // is valid.
    return node ? node->key.kind : RowKind::header;
}

std::optional<SidebarItem> SidebarModel::itemAt(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    // Rows that can't be selected have no item, so headers, the hint, the caption, filters and the
    // window tools end here.
    if (!node || !node->selectable) return std::nullopt;
    switch (node->key.kind) {
        case RowKind::list:
        case RowKind::scan:
            return SidebarItem::list(node->list->id);
        case RowKind::folder:
            return SidebarItem::folder(node->folder->id());
        case RowKind::toolDuplicates:
            // Asked of the application model again, since the list may have been closed after the
            // row was made selectable.
            if (const ListViewModel* open = app_.openList())
                return SidebarItem::duplicates(open->listID());
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

QModelIndex SidebarModel::folderIndex(TrackedFolderID folder) const {
    auto it = folderRows_.find(folder.rawValue);
    return it == folderRows_.end() ? QModelIndex() : createIndex(it->second, 0, quintptr(0));
}

QModelIndex SidebarModel::listIndex(ListID list) const {
    // Lists outside folders are found directly by key. For a scan the application model names the
    // folder, and that folder's rows are searched one by one.
    auto it = topRows_.find(Key{RowKind::list, list.rawValue});
    if (it != topRows_.end()) return createIndex(it->second, 0, quintptr(0));
    const std::optional<KelvaneInfo> info = app_.listInfo(list);
    if (!info || !info->trackedFolderID) return {};
    const QModelIndex folder = folderIndex(*info->trackedFolderID);
    const Node* node = nodeAt(folder);
    // The folder may have no row yet while an update is still under way; the result is then an
    // invalid index.
    if (!node) return {};
    for (size_t row = 0; row < node->children.size(); ++row)
        if (node->children[row].key.id == list.rawValue)
            return createIndex(int(row), 0, quintptr(node->key.id + 1));
    return {};
}

QModelIndex SidebarModel::indexOf(const SidebarItem& item) const {
    switch (item.kind) {
        case SidebarItem::Kind::list:
            return listIndex(ListID(item.id));
        case SidebarItem::Kind::folder:
            return folderIndex(TrackedFolderID(item.id));
        case SidebarItem::Kind::duplicates: {
            // There is one Duplicates row for whichever list is open, so the item's id plays no
            // part.
            auto it = topRows_.find(Key{RowKind::toolDuplicates, 0});
            return it == topRows_.end() ? QModelIndex() : createIndex(it->second, 0, quintptr(0));
        }
    }
    return {};
}

const KelvaneInfo* SidebarModel::listAt(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    // The pointer reaches into the lists the row holds, so it must not be kept across a reload.
    return node && node->list ? &*node->list : nullptr;
}

const TrackedFolderSummary* SidebarModel::folderAt(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    return node && node->folder ? &*node->folder : nullptr;
}

const SmartFilter* SidebarModel::smartFilterAt(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    return node && node->smartFilter ? &*node->smartFilter : nullptr;
}

QModelIndex SidebarModel::smartFilterIndex(const Uuid& id) const {
    // Uses find and not smartFilterKey, so asking about an unknown filter doesn't assign it a
    // number.
    auto key = smartFilterKeys_.find(id);
    if (key == smartFilterKeys_.end()) return {};
    auto it = topRows_.find(Key{RowKind::smartFilter, key->second});
    return it == topRows_.end() ? QModelIndex() : createIndex(it->second, 0, quintptr(0));
}

QModelIndex SidebarModel::smartFiltersHeaderIndex() const {
    auto it = topRows_.find(Key{RowKind::header, int64_t(Section::smartFilters)});
    return it == topRows_.end() ? QModelIndex() : createIndex(it->second, 0, quintptr(0));
}

std::vector<std::string> SidebarModel::headerTitles() const {
    std::vector<std::string> titles;
    // Follows the shown rows, so Recent Scans and Saved Lists are missing when they have no lists.
    for (const Node& node : rows_)
        if (node.key.kind == RowKind::header) titles.push_back(node.title);
    return titles;
}

}  // namespace kel
