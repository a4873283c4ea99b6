// The path order of a view: the depth-first outline of the list. Each row
// sorts under the order key of its folder (a folder's own row under its own
// folder, before the folder's files), then by name key, then by id; the
// folders' order keys are ranked once so that rows compare by rank.
//
// A view of a whole list that has its own name-key index is ordered without
// reading the rows: the index yields every id in (name key, id) order, the
// folder index yields each row's folder, and one stable counting pass by
// folder rank keeps the name order inside each folder. Other views read
// each row's folder and name key and sort them in memory.
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "store/library/PerListIndexes.h"
#include "store/types/ListStates.h"
#include "store/views/SortedRows.h"
#include "store/views/StoredPathOrder.h"
#include "store/views/ViewOrder.h"

namespace kel {

namespace {

// Byte strings compared as unsigned bytes, a proper prefix first: SQLite's
// order of BLOBs.
int compareBytes(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize) {
    size_t common = std::min(aSize, bSize);
    if (common > 0) {
        int c = std::memcmp(a, b, common);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return aSize < bSize ? -1 : (aSize > bSize ? 1 : 0);
}

// The list's folders ranked by order key. Equal keys share a rank; rows
// without a folder take the empty key, rank 0, before every other.
class FolderRanks {
  public:
    FolderRanks(db::Connection& c, ListID list) : list_(list) {
        struct Folder {
            int64_t id;
            std::optional<int64_t> row;
            std::optional<int64_t> rowFlags;  // of the folder's own row, when it exists
            db::Bytes key;
        };
        std::vector<Folder> folders;
        {
            db::Statement s = c.prepare(
                "SELECT f.id, f.row_id, f.order_key, r.flags FROM folder f LEFT JOIN file r ON "
                "r.id = f.row_id WHERE f.list_id = ?");
            s.bindInt64(1, list.rawValue);
            while (s.step()) {
                db::Row r = s.row();
                folders.push_back({r.int64(0), r.optionalInt64(1), r.optionalInt64(3), r.blob(2)});
            }
        }
        // A long sort stops soon after the read's cancellation.
        const std::function<void()> checkpoint = [&c] { c.throwIfCancelled(); };
        uint32_t comparisons = 0;
        std::sort(folders.begin(), folders.end(),
                  CheckedLess(
                      [](const Folder& a, const Folder& b) {
                          return compareBytes(a.key.data(), a.key.size(), b.key.data(),
                                              b.key.size()) < 0;
                      },
                      checkpoint, comparisons));
        count_ = folders.size();
        // Folder numbers are dense within a list, so ranks are looked up by
        // number; a folder of another numbering falls back to a map.
        uint32_t rank = 0;
        for (size_t i = 0; i < folders.size(); ++i) {
            const Folder& f = folders[i];
            if (i == 0 || compareBytes(folders[i - 1].key.data(), folders[i - 1].key.size(),
                                       f.key.data(), f.key.size()) != 0)
                rank = uint32_t(i) + (f.key.empty() ? 0 : 1);
            if (dense(f.id)) {
                size_t number = size_t(f.id & 0xFFFFFFFF);
                if (byNumber_.size() <= number) byNumber_.resize(number + 1, UINT32_MAX);
                byNumber_[number] = rank;
            } else {
                byID_[f.id] = rank;
            }
            if (f.row) {
                ofFolderRow_[*f.row] = rank;
                if (f.rowFlags && (*f.rowFlags & 4)) ofFlaggedFolderRow_[*f.row] = rank;
            }
        }
    }

    // How many folders the list has; ranks are at most count().
    size_t count() const { return count_; }
    // Whether every folder of the list is numbered within the list's range.
    bool allDense() const { return byID_.empty(); }

    std::optional<uint32_t> ofFolder(int64_t id) const {
        if (dense(id)) {
            size_t number = size_t(id & 0xFFFFFFFF);
            if (number < byNumber_.size() && byNumber_[number] != UINT32_MAX)
                return byNumber_[number];
            return std::nullopt;
        }
        auto it = byID_.find(id);
        if (it == byID_.end()) return std::nullopt;
        return it->second;
    }
    // The rank of the folder whose own row is `row`, for a row flagged as
    // standing for a folder.
    std::optional<uint32_t> ofFolderRow(int64_t row) const {
        auto it = ofFolderRow_.find(row);
        if (it == ofFolderRow_.end()) return std::nullopt;
        return it->second;
    }
    // Folders' own rows that exist and are flagged as folder rows, with the
    // rank they sort under.
    const std::unordered_map<int64_t, uint32_t>& flaggedFolderRows() const {
        return ofFlaggedFolderRow_;
    }

  private:
    bool dense(int64_t id) const {
        return ListID(id >> 32) == list_ && (id & 0xFFFFFFFF) < int64_t(4 * count_ + 64);
    }

    ListID list_;
    size_t count_ = 0;
    std::vector<uint32_t> byNumber_;
    std::unordered_map<int64_t, uint32_t> byID_;
    std::unordered_map<int64_t, uint32_t> ofFolderRow_;
    std::unordered_map<int64_t, uint32_t> ofFlaggedFolderRow_;
};

// The ascending path order of a whole list from its name-key and folder
// indexes, or nothing when the view, the list or its indexes don't allow it.
std::optional<std::vector<RowID>> indexedPathOrder(db::Connection& c, const ViewSpec& view,
                                                   const ViewSQL& sql, const FolderRanks& ranks) {
    const std::string range = listRangeCondition(view.list);
    const bool wholeList = sql.condition == range;
    const bool filesOnly = sql.condition == range + " AND flags & 4 = 0";
    if ((!wholeList && !filesOnly) || !ranks.allDense()) return std::nullopt;
    std::optional<std::pair<int64_t, int64_t>> counts;
    {
        db::Statement s = c.prepare("SELECT file_count, folder_row_count FROM list WHERE id = ?");
        s.bindInt64(1, view.list.rawValue);
        if (s.step() && !s.row().isNull(0) && !s.row().isNull(1))
            counts = {s.row().int64(0), s.row().int64(1)};
    }
    // Leaving folder rows out needs every row's flags: only a list without
    // folder rows is a files-only view of itself.
    if (!counts || counts->first < 0 ||
        (filesOnly && (counts->second != 0 || !ranks.flaggedFolderRows().empty())))
        return std::nullopt;
    const std::string index = perListIndexName(view.list, 0);
    if (!c.fetchOne<int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?",
                             index))
        return std::nullopt;
    std::optional<db::Statement> byName, byFolder;
    try {
        byName = c.prepare("SELECT id FROM file INDEXED BY " + index + " WHERE " + range +
                           " ORDER BY name_key, id");
        byFolder = c.prepare(
            "SELECT id, folder_id FROM file INDEXED BY file_folder WHERE "
            "folder_id BETWEEN " +
            std::to_string(listLowerBound(view.list)) + " AND " +
            std::to_string(listUpperBound(view.list)));
    } catch (const db::DatabaseError&) {
        return std::nullopt;  // an index of that name that can't serve
    }

    // Each record's group: twice its folder's rank, plus one except for a
    // folder's own row, which comes first in its folder. Records are dense
    // within a list; far sparser numbers are left to the general order.
    const uint64_t limit = 4 * uint64_t(counts->first) + 64;
    const int64_t first = listLowerBound(view.list);
    std::vector<uint32_t> group(size_t(counts->first) + 1, 1);
    auto groupOf = [&](int64_t id) -> uint32_t* {
        const uint64_t record = uint64_t(id - first);
        if (id < first || record >= limit) return nullptr;
        if (group.size() <= record)
            group.resize(
                size_t(std::min<uint64_t>(limit, std::max<uint64_t>(record + 1, 2 * group.size()))),
                1);
        return &group[record];
    };
    const int64_t last = listUpperBound(view.list);
    while (byFolder->step()) {
        db::Row r = byFolder->row();
        const int64_t id = r.int64(0);
        if (id < first || id > last) continue;  // a row of another list: not in the view
        uint32_t* g = groupOf(id);
        if (!g) return std::nullopt;
        *g = 2 * ranks.ofFolder(r.int64(1)).value_or(0) + 1;
    }
    for (const auto& [row, rank] : ranks.flaggedFolderRows())
        if (uint32_t* g = groupOf(row)) *g = 2 * rank;

    std::vector<int64_t> ids;
    ids.reserve(size_t(counts->first));
    std::vector<size_t> start(2 * ranks.count() + 4, 0);
    while (byName->step()) {
        const int64_t id = byName->row().int64(0);
        uint32_t* g = groupOf(id);
        if (!g) return std::nullopt;
        ids.push_back(id);
        ++start[*g + 1];
    }
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<RowID> out(ids.size());
    for (int64_t id : ids) out[start[group[size_t(id - first)]]++] = RowID(id);
    return out;
}

// The ascending path order of any view, from its rows' folders and names.
std::vector<RowID> sortedPathOrder(db::Connection& c, const ViewSQL& sql,
                                   const FolderRanks& ranks) {
    struct Item {
        int64_t id;
        uint32_t folderRank;  // 0: the empty key
        uint8_t rank;         // 0: a folder's own row under its own folder
        size_t nameOffset;
        size_t nameSize;
    };
    std::vector<Item> items;
    std::vector<uint8_t> names;  // every name key, back to back
    {
        db::Statement s = sql.select(c, "id, flags, folder_id, name_key");
        while (s.step()) {
            db::Row r = s.row();
            Item item{r.int64(0), 0, 1, names.size(), 0};
            std::optional<uint32_t> own;
            if (r.int64(1) & 4) own = ranks.ofFolderRow(item.id);
            if (own) {
                item.folderRank = *own;
                item.rank = 0;
            } else if (!r.isNull(2)) {
                item.folderRank = ranks.ofFolder(r.int64(2)).value_or(0);
            }
            std::span<const uint8_t> name = r.blobView(3);
            names.insert(names.end(), name.begin(), name.end());
            item.nameSize = name.size();
            items.push_back(item);
        }
    }
    // Rows grouped by folder rank in one counting pass; only the rows of one
    // folder are compared with each other.
    std::vector<size_t> start(ranks.count() + 2, 0);
    for (const Item& item : items) ++start[item.folderRank + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<Item> grouped(items.size());
    {
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (const Item& item : items) grouped[next[item.folderRank]++] = item;
    }
    items.clear();
    auto byRankNameAndID = [&](const Item& a, const Item& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        int byName = compareBytes(names.data() + a.nameOffset, a.nameSize,
                                  names.data() + b.nameOffset, b.nameSize);
        if (byName != 0) return byName < 0;
        return a.id < b.id;
    };
    const std::function<void()> checkpoint = [&c] { c.throwIfCancelled(); };
    uint32_t comparisons = 0;
    for (size_t g = 0; g + 1 < start.size(); ++g)
        if (start[g + 1] - start[g] > 1)
            std::sort(grouped.begin() + long(start[g]), grouped.begin() + long(start[g + 1]),
                      CheckedLess(byRankNameAndID, checkpoint, comparisons));
    std::vector<RowID> out;
    out.reserve(grouped.size());
    for (const Item& item : grouped) out.emplace_back(item.id);
    return out;
}

}  // namespace

std::vector<RowID> pathOrderedIDs(db::Connection& c, const ViewSpec& view, const ViewSQL& sql) {
    const std::string range = listRangeCondition(view.list);
    const bool wholeList = sql.condition == range;
    const bool filesOnly = sql.condition == range + " AND flags & 4 = 0";
    if (wholeList || filesOnly) {
        if (std::optional<std::vector<RowID>> kept = storedPathOrder(c, view.list, filesOnly)) {
            if (!view.sort[0].ascending) std::reverse(kept->begin(), kept->end());
            return std::move(*kept);
        }
    }
    const FolderRanks ranks(c, view.list);
    std::optional<std::vector<RowID>> indexed = indexedPathOrder(c, view, sql, ranks);
    std::vector<RowID> out = indexed ? std::move(*indexed) : sortedPathOrder(c, sql, ranks);
    if (!view.sort[0].ascending) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace kel
