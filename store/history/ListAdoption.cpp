// Adopting plain lists as snapshots of tracked folders: every finished or
// cancelled list that scanned exactly one folder, carries no query and
// belongs to no folder is grouped with the lists of the same folder and the
// same list-changing settings, and each group is linked to a compatible
// folder, found or (for groups large enough) made. One write transaction:
// any error leaves every list as it was.
#include <algorithm>
#include <map>
#include <tuple>

#include "store/history/History.h"
#include "store/history/TrackedFolder.h"
#include "store/library/IdentityIndex.h"
#include "store/library/ListRows.h"
#include "store/library/ScanCoverage.h"

namespace kel {

namespace {

// What separates two groups: the folder and the five settings that change
// which files a scan lists.
struct AdoptionKey {
    std::string path;
    KindFilter kindFilter = KindFilter::any;
    bool subfolders = false;
    bool packages = false;
    bool hidden = false;
    bool quick = false;

    auto tied() const { return std::tie(path, kindFilter, subfolders, packages, hidden, quick); }
    bool operator<(const AdoptionKey& o) const { return tied() < o.tied(); }
};

AdoptionKey keyOf(const FilePath& root, const ScanProfile& p) {
    return {root.bytes(),   p.kindFilter,    p.includeSubfolders,
            p.scanPackages, p.includeHidden, p.quickScan};
}

// Lists sharing one key, oldest first.
struct AdoptionGroup {
    FilePath path;
    std::vector<KelvaneInfo> lists;
};

}  // namespace

std::vector<TrackedFolderID> History::trackList(int64_t minimumScans) {
    const size_t minimum = size_t(std::max<int64_t>(1, minimumScans));
    return library_.performWrite([&](db::Connection& c) {
        static const std::string sql =
            ListRows::listColumnsSelect() +
            " WHERE tracked_folder_id IS NULL AND state IN (1, 2) AND query IS NULL"
            " ORDER BY created, id";
        std::vector<KelvaneInfo> candidates;
        {
            db::StatementLease s = c.query(sql);
            while (s.step()) candidates.push_back(ListRows::decodeListRow(s.row()));
        }

        // Groups in the order their key first occurs.
        std::vector<AdoptionGroup> groups;
        std::map<AdoptionKey, size_t> groupOfKey;
        for (KelvaneInfo& info : candidates) {
            if (!info.profile) continue;
            // No query, one root, and one depth-0 folder that is a scan root
            // and no parent of dropped files; the root without trailing "/".
            std::optional<FilePath> root = ScanCoverage::singleFolderRoot(c, info);
            if (!root) continue;
            AdoptionKey key = keyOf(*root, *info.profile);
            auto [at, inserted] = groupOfKey.emplace(std::move(key), groups.size());
            if (inserted) groups.push_back({*root, {}});
            groups[at->second].lists.push_back(std::move(info));
        }

        std::vector<TrackedFolderID> adopted;
        for (const AdoptionGroup& group : groups) {
            const ScanProfile& newest = *group.lists.back().profile;
            std::optional<TrackedFolder> folder = findTrackedFolderByPath(c, group.path, newest);
            if (!folder) {
                if (group.lists.size() < minimum) continue;
                folder = insertTrackedFolder(c, group.path, newest, std::nullopt, std::nullopt, 10,
                                             group.lists.front().created);
            }
            for (const KelvaneInfo& info : group.lists) {
                c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", folder->id.rawValue,
                      info.id.rawValue);
                indexSnapshotIdentities(c, info.id);
            }
            adopted.push_back(folder->id);
        }
        return adopted;
    });
}

}  // namespace kel
