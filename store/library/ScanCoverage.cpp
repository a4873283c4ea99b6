// The one folder a list scanned and the folders its scan could not read.
#include "store/library/ScanCoverage.h"

#include "model/Json.h"
#include "store/format/StorePath.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"

namespace kel {

std::optional<FilePath> ScanCoverage::singleFolderRoot(db::Connection& c, const KelvaneInfo& list) {
    if (list.query || list.roots.size() != 1) return std::nullopt;
    // Top folders are exactly those without a parent; naming that lets the
    // (list_id, parent_id) index find them instead of reading every folder.
    std::vector<int64_t> flags = c.fetchColumn<int64_t>(
        "SELECT flags FROM folder WHERE list_id = ? AND parent_id IS NULL AND depth = 0",
        list.id.rawValue);
    if (flags.size() != 1) return std::nullopt;
    // Folder flags: 2 scan root, 4 parent of dropped files (1, package, does
    // not matter here).
    if ((flags[0] & 6) != 2) return std::nullopt;
    return FilePath(storepath::stripTrailingSlashes(list.roots[0].bytes()));
}

std::vector<std::string> ScanCoverage::fetchUnreadableFolders(db::Connection& c, ListID list) {
    static const std::string sql = "SELECT unreadable FROM list WHERE id = ? AND state <> " +
                                   std::to_string(kListStateDeleted);
    std::optional<std::optional<std::string>> text =
        c.fetchOne<std::optional<std::string>>(sql, list.rawValue);
    if (!text) throw FileStoreError::listNotFound(list);
    if (!*text) return {};
    try {
        Json value = parseJson(**text);
        if (!value.is_array()) return {};
        std::vector<std::string> paths;
        for (const Json& item : value) {
            if (!item.is_string()) return {};
            paths.push_back(item.get<std::string>());
        }
        return paths;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace kel
