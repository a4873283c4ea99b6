/*
 * Runs both kinds of Trash job over a list by pairing stored rows with their listed items and
 * handing those to a BinMover. The row job goes page by page: it narrows each page to candidates,
 * opens access, resolves items, then moves them singly so each outcome belongs to one target. The
 * ids of moved rows gather along the way, and a second pass over the same pages adds targets below
 * moved folders. The copy job resolves its whole plan first and lets the mover ask for each item
 * by record id.
 */
#include "usecases/ListedTrash.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "store/FileStore.h"
#include "store/views/ViewSpec.h"
#include "usecases/BinCandidates.h"
#include "usecases/ListedItems.h"

namespace kel {

namespace {

// The rows below a folder of the list (its own row and folder rows
// included), in the view's order.
std::vector<RowID> listedTrashRowsUnder(FileStore& store, ListID list, FolderID folder) {
    ViewSpec spec;
    spec.list = list;
    spec.scope = folder;
    spec.includeFolderRows = true;
    return store.views().viewIDs(spec);
}

}  // namespace

ListedTrash::ListedTrash(FileStore& store, ListID list, std::vector<FilePath> roots,
                         BinMover::FolderTrasher trasher)
    : store_(store), list_(list), roots_(std::move(roots)), trasher_(std::move(trasher)) {}

ListedTrash::Moved ListedTrash::moveRows(const BinTargets& bin, const PageAccess& access,
                                         size_t mostRefusalsListed) const {
    const BinMover mover(trasher_);
    Moved moved;
    std::vector<RowID> ids;
    std::vector<std::string> movedFolders;
    // Every refusal raises the count, but only the first ones are kept: with a limit of 2 and five
    // refusals, `refused` ends at 5 and `refusals` holds two.
    auto refuse = [&](const FilePath& path, std::string reason) {
        if (moved.refused++ < mostRefusalsListed)
            moved.refusals.emplace_back(FilePath(std::string(path.lastComponent())).text(),
                                        std::move(reason));
    };
    for (size_t page = 0; page < bin.rows.pageCount(); ++page) {
        const RowTargets candidates = binCandidates(bin.rows.page(store_, page), bin.folders);
        if (candidates.empty()) continue;
        // The holder must outlive both the item lookup and the moves of this page, so it stays in
        // scope until the iteration ends.
        std::shared_ptr<void> opened = access ? access(candidates) : nullptr;
        const std::vector<ListedItem> listed = listedItemsOf(store_, candidates, roots_);
        for (size_t i = 0; i < candidates.size(); ++i) {
            const RowTarget& target = candidates[i];
            const ListedItem& item = listed[i];
            // An item that is absent without a reason is passed over silently and not counted as
            // refused.
            if (!item.item) {
                if (item.refusal) refuse(target.url, *item.refusal);
                continue;
            }
            // A single item per call makes an empty `moved` mean that this very target stayed.
            const BinResult result = mover.moveScanned({*item.item});
            if (result.moved.empty()) {
                for (const BinResult::Skipped& s : result.skipped) refuse(s.path, s.reason);
                for (const BinResult::Skipped& f : result.failed) refuse(f.path, f.reason);
                continue;
            }
            if (target.rowID) ids.push_back(*target.rowID);
            if (!target.isFolder) continue;
            // Noted before the store is asked, so the second pass still finds targets below this
            // folder if the lookup throws.
            movedFolders.push_back(normalisedBinPath(target.url));
            try {
                // Targets built from records carry no folder id (rowTargetOf sets none), hence the
                // lookup by path.
                std::optional<FolderID> folder = target.folderID;
                if (!folder)
                    if (auto node = store_.folders().folderAtPath(list_, target.url))
                        folder = node->id;
                if (folder) {
                    const std::vector<RowID> under = listedTrashRowsUnder(store_, list_, *folder);
                    ids.insert(ids.end(), under.begin(), under.end());
                }
            } catch (...) {
                // Rows that can't be read stay listed.
            }
        }
    }
    // The rows below a moved folder left the list with it, the targets
    // dropped as its candidates' included.
    for (size_t page = 0; !movedFolders.empty() && page < bin.rows.pageCount(); ++page) {
        for (const RowTarget& target : bin.rows.page(store_, page)) {
            if (!target.rowID) continue;
            const std::string path = normalisedBinPath(target.url);
            for (const std::string& folder : movedFolders)
                if (isBelowBinFolder(path, folder)) {
                    ids.push_back(*target.rowID);
                    break;
                }
        }
    }
    // Duplicates are expected: a moved folder's row is pushed by itself and again among the rows
    // under it. Sorting comes first because unique drops only neighbours.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    moved.ids = std::move(ids);
    return moved;
}

BinResult ListedTrash::moveCopies(const KeepPlan& plan, const CancellationToken& cancel) const {
    std::vector<RowTarget> targets;
    for (const KeepPlan::Group& group : plan.groups)
        for (const DuplicateGroup::Member& m : group.remove) {
            RowTarget target;
            target.url = m.path;
            target.rowID = RowID(list_, uint32_t(m.recordID));
            targets.push_back(std::move(target));
        }
    std::vector<ListedItem> items = listedItemsOf(store_, targets, roots_);
    std::unordered_map<int64_t, std::optional<ScannedItem>> byRecord;
    // Every target above was given a row id, so the dereference holds; `items` runs parallel to
    // `targets`.
    for (size_t i = 0; i < targets.size(); ++i)
        byRecord[int64_t(targets[i].rowID->record())] = std::move(items[i].item);
    BinMover mover(trasher_);
    mover.confinedTo(roots_);
    return mover.executeListed(
        plan,
        [&byRecord](const DuplicateGroup::Member& m) -> std::optional<ScannedItem> {
            // A record that isn't in the map and one whose item was refused both answer with
            // nothing, which leaves the copy where it is.
            auto found = byRecord.find(m.recordID);
            return found == byRecord.end() ? std::nullopt : found->second;
        },
        cancel);
}

}  // namespace kel
