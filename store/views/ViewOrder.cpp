// The rows of a view in the view's order, and its totals. Every sort but
// the path sort is ordered by SQL; the path sort is the depth-first outline
// of the list (folder order keys, then name keys), built in memory.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "store/FolderTotals.h"
#include "store/views/ViewSQL.h"

namespace kel {

namespace {

void appendIDs(db::Statement& s, std::vector<RowID>& out) {
    while (s.step()) out.emplace_back(s.row().int64(0));
}

std::string joinedTerms(const std::vector<std::string>& terms) {
    std::string out;
    for (const std::string& t : terms) {
        if (!out.empty()) out += ", ";
        out += t;
    }
    return out;
}

// The ORDER BY terms of a sort: name keys for `name`; for every other
// column rows without a value after those with one, in both directions.
std::vector<std::string> orderTerms(const std::vector<QuerySort>& sort) {
    std::vector<std::string> terms;
    for (const QuerySort& key : sort) {
        const char* direction = key.ascending ? "" : " DESC";
        if (key.column == ColumnID::name) {
            terms.push_back(std::string("name_key") + direction);
        } else {
            const std::string& c = storedColumnName(key.column);
            terms.push_back("(" + c + " IS NULL)");
            terms.push_back(c + direction);
        }
    }
    terms.push_back("id");
    return terms;
}

std::vector<RowID> sqlOrderedIDs(db::Connection& c, const ViewSpec& view, const ViewSQL& sql) {
    std::vector<std::string> segments;
    if (view.foldersFirst)
        segments = {"flags & 4 <> 0", "flags & 4 = 0"};
    else
        segments = {""};
    std::vector<RowID> out;
    auto run = [&](const std::string& extra, const std::vector<std::string>& terms) {
        std::string rest;
        if (!extra.empty()) rest = " AND " + extra;
        rest += " ORDER BY " + joinedTerms(terms);
        db::Statement s = sql.select(c, "id", rest);
        appendIDs(s, out);
    };
    for (const std::string& segment : segments) {
        auto withSegment = [&](const std::string& keyCondition) {
            if (segment.empty()) return keyCondition;
            if (keyCondition.empty()) return segment;
            return segment + " AND " + keyCondition;
        };
        if (view.sort.size() == 1 && view.sort[0].column != ColumnID::name) {
            // Two plain ordered scans (which the per-list indexes serve)
            // instead of one ordered by a computed NULL test: rows without a
            // value come last, in id order, in both directions.
            const QuerySort& key = view.sort[0];
            const std::string& column = storedColumnName(key.column);
            run(withSegment(column + " IS NOT NULL"),
                {column + (key.ascending ? "" : " DESC"), "id"});
            run(withSegment(column + " IS NULL"), {"id"});
        } else {
            run(withSegment(""), orderTerms(view.sort));
        }
    }
    return out;
}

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
    std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        return compareBytes(a.key.data(), a.key.size(), b.key.data(), b.key.size()) < 0;
    });
    std::unordered_map<int64_t, uint32_t> rankOfFolder;
    std::unordered_map<int64_t, uint32_t> rankOfFolderRow;
    rankOfFolder.reserve(folders.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        const Folder& f = folders[i];
        if (i == 0 || compareBytes(folders[i - 1].key.data(), folders[i - 1].key.size(),
                                   f.key.data(), f.key.size()) != 0)
            rank = uint32_t(i) + (f.key.empty() ? 0 : 1);
        rankOfFolder[f.id] = rank;
        if (f.row) rankOfFolderRow[*f.row] = rank;
    }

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
                auto parent = rankOfFolder.find(r.int64(2));
                if (parent != rankOfFolder.end()) item.folderRank = parent->second;
            }
            std::span<const uint8_t> name = r.blobView(3);
            names.insert(names.end(), name.begin(), name.end());
            item.nameSize = name.size();
            items.push_back(item);
        }
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.folderRank != b.folderRank) return a.folderRank < b.folderRank;
        if (a.rank != b.rank) return a.rank < b.rank;
        int byName = compareBytes(names.data() + a.nameOffset, a.nameSize,
                                  names.data() + b.nameOffset, b.nameSize);
        if (byName != 0) return byName < 0;
        return a.id < b.id;
    });
    std::vector<RowID> out;
    out.reserve(items.size());
    for (const Item& item : items) out.emplace_back(item.id);
    if (!view.sort[0].ascending) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<RowID> FileStore::orderedViewIDs(db::Connection& c, const ViewSpec& view,
                                             const ViewSQL& sql) {
    if (view.sort.size() == 1 && view.sort[0].column == ColumnID::path)
        return pathOrderedIDs(c, view, sql);
    return sqlOrderedIDs(c, view, sql);
}

std::vector<RowID> FileStore::viewIDs(const ViewSpec& view) {
    return performViewRead(
        view, [&](db::Connection& c, const ViewSQL& sql) { return orderedViewIDs(c, view, sql); });
}

ViewTotals FileStore::viewTotals(const ViewSpec& view) {
    return performViewRead(view, [&](db::Connection& c, const ViewSQL& sql) {
        db::Statement s =
            sql.select(c,
                       "count(*), total(flags & 4 <> 0), total(CASE WHEN flags & 4 = 0 THEN "
                       "(CASE typeof(c_size) WHEN 'integer' THEN c_size WHEN 'real' THEN "
                       "CAST(round(c_size) AS INTEGER) END) END)");
        ViewTotals totals;
        if (s.step()) {
            db::Row r = s.row();
            totals.count = r.int64(0);
            totals.folderRows = saturatingInt64(r.real(1));
            totals.bytes = saturatingInt64(r.real(2));
        }
        return totals;
    });
}

}  // namespace kel
