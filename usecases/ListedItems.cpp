/*
 * Pairs each target with what the store recorded of its row, then settles the root it is reached
 * from. The records are fetched in one call and put in a map by row id, so the second loop can
 * follow the order of the targets whatever order the records come in. Targets with a record and
 * targets without a row both end in listedItemBelow, which fills in a missing root or refuses the
 * item.
 */
#include "usecases/ListedItems.h"

#include <unordered_map>

#include "store/FileStore.h"

namespace kel {

namespace {

// The list root that holds `path`, the deepest one when several do.
std::optional<FilePath> listedItemRoot(const FilePath& path, const std::vector<FilePath>& roots) {
    std::optional<FilePath> found;
    const FilePath standard = path.standardized();
    for (const FilePath& root : roots) {
        const FilePath candidate = root.standardized();
        if (!standard.isWithin(candidate)) continue;
        // Roots that hold the same path are nested, so the longer one is the deeper: "/a/b/c" gets
        // "/a/b" and not "/a", whichever comes first.
        if (!found || candidate.bytes().size() > found->bytes().size()) found = candidate;
    }
    return found;
}

ListedItem listedItemBelow(ScannedItem item, const std::vector<FilePath>& roots) {
    if (item.scanRoot.empty()) {
        std::optional<FilePath> root = listedItemRoot(item.path, roots);
        if (!root) return {std::nullopt, std::string(kScannedItemOutside)};
        item.scanRoot = *root;
    }
    // This also checks a root that came with the item, not only one chosen from the list's roots.
    if (!item.liesInScanRoot()) return {std::nullopt, std::string(kScannedItemOutside)};
    return {std::move(item), std::nullopt};
}

}  // namespace

std::vector<ListedItem> listedItemsOf(FileStore& store, std::span<const RowTarget> targets,
                                      const std::vector<FilePath>& listRoots) {
    std::vector<RowID> ids;
    for (const RowTarget& target : targets)
        if (target.rowID) ids.push_back(*target.rowID);
    std::unordered_map<int64_t, ScannedItem> recorded;
    if (!ids.empty())
        store.views().forEachRecordByID(ids, {ColumnID::size}, [&](FileRecord&& record) {
            ScannedItem item;
            item.path = record.url;
            item.scanRoot = record.scanRoot;
            item.isFolder = record.isDirectory;
            if (record.identity) item.fileID = record.identity->fileID;
            if (!record.isDirectory) item.size = record.size();
            // The map key is rebuilt from the first id's list and the record's number, so the
            // targets with rows must all belong to one list.
            const RowID id(ids.front().list(), uint32_t(record.id));
            recorded.emplace(id.rawValue, std::move(item));
            return true;
        });
    std::vector<ListedItem> items;
    items.reserve(targets.size());
    for (const RowTarget& target : targets) {
        if (target.rowID) {
            auto found = recorded.find(target.rowID->rawValue);
            if (found == recorded.end()) {
                // An empty entry holds the place, so that entry i still answers target i.
                items.push_back({});
                continue;
            }
            // The item is copied out of the map, so a row that is targeted twice gets it both
            // times.
            items.push_back(listedItemBelow(found->second, listRoots));
            continue;
        }
        ScannedItem folder;
        folder.path = target.url;
        folder.isFolder = target.isFolder;
        if (target.scanRoot) folder.scanRoot = *target.scanRoot;
        items.push_back(listedItemBelow(std::move(folder), listRoots));
    }
    return items;
}

}  // namespace kel
