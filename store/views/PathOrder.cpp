// The path order of a view: the depth-first outline of the list. Each row
// sorts under the order key of its folder (a folder's own row under its own
// folder, before the folder's files), then by name key, then by id; the
// folders' order keys are ranked once so that rows compare by rank.
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "store/views/SortedRows.h"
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

}  // namespace

std::vector<RowID> pathOrderedIDs(db::Connection& c, const ViewSpec& view, const ViewSQL& sql) {
    // Every folder's order key, ranked once: two rows under the same key
    // compare by rank instead of by their (long) keys. Equal keys share a
    // rank; rows without a folder take the empty key, before every other.
    struct Folder {
        int64_t id;
        std::optional<int64_t> row;
        db::Bytes key;
    };
    std::vector<Folder> folders;
    {
        db::Statement s = c.prepare("SELECT id, row_id, order_key FROM folder WHERE list_id = ?");
        s.bindInt64(1, view.list.rawValue);
        while (s.step()) {
            db::Row r = s.row();
            folders.push_back({r.int64(0), r.optionalInt64(1), r.blob(2)});
        }
    }
    // A long sort stops soon after the read's cancellation.
    const std::function<void()> checkpoint = [&c] { c.throwIfCancelled(); };
    uint32_t comparisons = 0;
    std::sort(folders.begin(), folders.end(),
              CheckedLess(
                  [](const Folder& a, const Folder& b) {
                      return compareBytes(a.key.data(), a.key.size(), b.key.data(), b.key.size()) <
                             0;
                  },
                  checkpoint, comparisons));
    // Folder numbers are dense within a list, so ranks are looked up by
    // number; a folder of another numbering falls back to a map.
    std::vector<uint32_t> rankByNumber;
    std::unordered_map<int64_t, uint32_t> rankByID;
    std::unordered_map<int64_t, uint32_t> rankOfFolderRow;
    const auto dense = [&](int64_t id) {
        return ListID(id >> 32) == view.list &&
               (id & 0xFFFFFFFF) < int64_t(4 * folders.size() + 64);
    };
    uint32_t rank = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        const Folder& f = folders[i];
        if (i == 0 || compareBytes(folders[i - 1].key.data(), folders[i - 1].key.size(),
                                   f.key.data(), f.key.size()) != 0)
            rank = uint32_t(i) + (f.key.empty() ? 0 : 1);
        if (dense(f.id)) {
            size_t number = size_t(f.id & 0xFFFFFFFF);
            if (rankByNumber.size() <= number) rankByNumber.resize(number + 1, UINT32_MAX);
            rankByNumber[number] = rank;
        } else {
            rankByID[f.id] = rank;
        }
        if (f.row) rankOfFolderRow[*f.row] = rank;
    }
    auto rankOfFolder = [&](int64_t id) -> std::optional<uint32_t> {
        if (dense(id)) {
            size_t number = size_t(id & 0xFFFFFFFF);
            if (number < rankByNumber.size() && rankByNumber[number] != UINT32_MAX)
                return rankByNumber[number];
            return std::nullopt;
        }
        auto it = rankByID.find(id);
        if (it == rankByID.end()) return std::nullopt;
        return it->second;
    };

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
            auto own = (r.int64(1) & 4) ? rankOfFolderRow.find(item.id) : rankOfFolderRow.end();
            if (own != rankOfFolderRow.end()) {
                item.folderRank = own->second;
                item.rank = 0;
            } else if (!r.isNull(2)) {
                item.folderRank = rankOfFolder(r.int64(2)).value_or(0);
            }
            std::span<const uint8_t> name = r.blobView(3);
            names.insert(names.end(), name.begin(), name.end());
            item.nameSize = name.size();
            items.push_back(item);
        }
    }
    // Rows grouped by folder rank in one counting pass; only the rows of one
    // folder are compared with each other.
    std::vector<size_t> start(folders.size() + 2, 0);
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
    for (size_t g = 0; g + 1 < start.size(); ++g)
        if (start[g + 1] - start[g] > 1)
            std::sort(grouped.begin() + long(start[g]), grouped.begin() + long(start[g + 1]),
                      CheckedLess(byRankNameAndID, checkpoint, comparisons));
    items = std::move(grouped);
    std::vector<RowID> out;
    out.reserve(items.size());
    for (const Item& item : items) out.emplace_back(item.id);
    if (!view.sort[0].ascending) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace kel
