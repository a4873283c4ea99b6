#include "store/views/KindFolderMatches.h"

#include <algorithm>
#include <array>
#include <string>

#include "store/folders/FolderHierarchy.h"
#include "store/folders/FolderTotals.h"
#include "store/format/ExactReal.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/TreeOrderedMatches.h"

namespace kel {

namespace {

// The kinds of a filter that selects by kind alone: a kind test, or a
// group of that one test; nothing for any other filter.
const QueryFilter::Kind* kindTest(const QueryFilter& filter) {
    if (const auto* kind = std::get_if<QueryFilter::Kind>(&filter.node())) return kind;
    if (const auto* all = std::get_if<QueryFilter::And>(&filter.node()))
        return all->members.size() == 1 ? kindTest(all->members.front()) : nullptr;
    if (const auto* any = std::get_if<QueryFilter::Or>(&filter.node()))
        return any->members.size() == 1 ? kindTest(any->members.front()) : nullptr;
    return nullptr;
}

// Folder numbers a list may have for this read: a table of that many
// shares stays under a hundred megabytes.
constexpr int64_t kMostFolderNumbers = int64_t(1) << 21;

// Room for order keys set aside per folder before they are read.
constexpr size_t kKeyBytesGuess = 128;

struct FolderShare {
    bool present = false;
    int64_t parent = 0;
    bool hasParent = false;
    int64_t total = 0;     // rows of the kinds in the subtree
    int64_t bytes = 0;     // and their bytes
    int64_t children = 0;  // rows of the kinds in the child folders' subtrees
};

}  // namespace

std::optional<KindSet> kindsOnlyFilter(const ViewSpec& view) {
    if (view.scope || view.nameSearch || !view.filter) return std::nullopt;
    const QueryFilter::Kind* test = kindTest(*view.filter);
    if (!test || test->kinds.empty()) return std::nullopt;
    KindSet kinds{};
    for (FileKind kind : test->kinds) {
        // Folders' totals hold image to pdf apart; other files and folders
        // are not counted by kind.
        if (kind < FileKind::image || kind > FileKind::pdf) return std::nullopt;
        kinds[size_t(rawValue(kind))] = true;
    }
    return kinds;
}

std::optional<std::vector<FolderMatch>> folderMatchesFromKindTotals(db::Connection& c,
                                                                    const ViewSpec& view,
                                                                    const ViewSQL& sql) {
    if (sql.attributesIndex.empty()) return std::nullopt;
    const std::optional<KindSet> kinds = kindsOnlyFilter(view);
    if (!kinds) return std::nullopt;

    // The list's rows of each of those kinds that the totals count (in a
    // folder, not folder rows), counted in the attributes index without
    // reading a row; when folder rows count in the view, all rows of the
    // kind too, which must be the same rows.
    const bool folderRowsCount = view.includeFolderRows;
    std::array<int64_t, kFileKindCount> rows{};
    for (size_t k = 0; k < kFileKindCount; ++k) {
        if (!(*kinds)[k]) continue;
        const std::string ofKind = "SELECT count(*) FROM file INDEXED BY " + sql.attributesIndex +
                                   " WHERE " + listRangeCondition(view.list) +
                                   " AND kind = " + std::to_string(k);
        rows[k] = c.fetchOne<int64_t>(ofKind + " AND folder_id IS NOT NULL AND flags & 4 = 0")
                      .value_or(0);
        if (folderRowsCount && c.fetchOne<int64_t>(ofKind).value_or(0) != rows[k])
            return std::nullopt;
    }

    // Every folder of the list with its totals of those kinds, by folder
    // number (the id less the list's lowest); the nodes of those holding
    // some.
    std::vector<FolderShare> folders;
    const int64_t lowest = listLowerBound(view.list);
    std::array<int64_t, kFileKindCount> inTopFolders{};
    TreeOrderedMatches matches;
    const int64_t listFolders =
        c.fetchOne<int64_t>("SELECT folder_count FROM list WHERE id = ?", view.list.rawValue)
            .value_or(0);
    if (listFolders > 0 && listFolders < kMostFolderNumbers) {
        folders.reserve(size_t(listFolders));
        matches.reserve(size_t(listFolders), size_t(listFolders) * kKeyBytesGuess);
    }
    db::Statement s = c.prepare(std::string(Hierarchy::folderColumns()) +
                                ", CAST(order_key AS BLOB) FROM folder WHERE " +
                                listRangeCondition(view.list) + " AND +list_id = ?");
    s.bindInt64(1, view.list.rawValue);
    while (s.step()) {
        const db::Row row = s.row();
        if (row.isNull(17) || row.isNull(10)) return std::nullopt;
        const DecodedKindTotals decoded = decodeKindTotals(row.blobView(17));
        int64_t sum = 0;
        for (size_t k = 0; k < kFileKindCount; ++k)
            if (decoded.present[k]) sum = saturatingAdd(sum, decoded.files[k]);
        if (sum != row.int64(10)) return std::nullopt;
        const int64_t number = row.int64(0) - lowest;
        if (number >= kMostFolderNumbers) return std::nullopt;
        if (size_t(number) >= folders.size())
            folders.resize(std::max<size_t>(size_t(number) + 1, folders.size() * 2));
        FolderShare& share = folders[size_t(number)];
        share.present = true;
        if (!row.isNull(1)) {
            share.parent = row.int64(1);
            share.hasParent = true;
        }
        for (size_t k = 0; k < kFileKindCount; ++k) {
            if (!(*kinds)[k] || !decoded.present[k]) continue;
            if (decoded.bytes[k] > kLargestExactReal || decoded.bytes[k] < -kLargestExactReal)
                return std::nullopt;
            share.total += decoded.files[k];
            share.bytes += decoded.bytes[k];
            if (share.bytes > kLargestExactReal || share.bytes < -kLargestExactReal)
                return std::nullopt;
            if (!share.hasParent) inTopFolders[k] += decoded.files[k];
        }
        if (share.total >= 1)
            matches.add(row.blobView(18),
                        FolderMatch{Hierarchy::decodeNode(row), 0, share.total, share.bytes});
    }
    if (inTopFolders != rows) return std::nullopt;

    // A folder's own rows: its subtree's less its child folders'.
    for (const FolderShare& share : folders) {
        if (!share.present || !share.hasParent) continue;
        const int64_t parent = share.parent - lowest;
        if (parent < 0 || size_t(parent) >= folders.size() || !folders[size_t(parent)].present)
            return std::nullopt;
        folders[size_t(parent)].children += share.total;
    }
    for (FolderMatch& m : matches.added()) {
        const FolderShare& share = folders[size_t(m.folder.id.rawValue - lowest)];
        m.directMatches = share.total - share.children;
        if (m.directMatches < 0) return std::nullopt;
    }
    return std::move(matches).take();
}

}  // namespace kel
