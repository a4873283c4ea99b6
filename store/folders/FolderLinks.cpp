#include "store/folders/FolderLinks.h"

#include <limits>
#include <tuple>
#include <unordered_set>

#include "store/format/SizeSQL.h"
#include "store/types/ListStates.h"

namespace kel {

namespace {

// The file rows of a list that have an inode, and the sizes they add.
std::string linkedRowsSelect() {
    return "SELECT id, folder_id, kind, " + std::string(kRoundedSizeSQL) +
           ", inode, vol FROM file WHERE ";
}

// Rows ordered by inode, volume and id, grouped by (inode, volume, bytes):
// the groups of two names or more.
LinkedFiles groupedNames(db::Statement& s) {
    struct Keyed {
        uint64_t inode = 0;
        std::optional<int64_t> vol;
        LinkedName name;
    };
    std::vector<Keyed> run;  // the rows of one (inode, volume)
    LinkedFiles files;
    auto flush = [&] {
        // Few names share an inode: a quadratic pass over them is short.
        std::vector<bool> taken(run.size(), false);
        for (size_t i = 0; i < run.size(); ++i) {
            if (taken[i]) continue;
            std::vector<LinkedName> names{run[i].name};
            for (size_t j = i + 1; j < run.size(); ++j) {
                if (taken[j] || run[j].name.bytes != run[i].name.bytes) continue;
                taken[j] = true;
                names.push_back(run[j].name);
            }
            if (names.size() >= 2) files.push_back(std::move(names));
        }
        run.clear();
    };
    while (s.step()) {
        const db::Row row = s.row();
        Keyed k;
        k.inode = uint64_t(row.int64(4));
        k.vol = row.optionalInt64(5);
        k.name.row = row.int64(0);
        k.name.folder = row.optionalInt64(1);
        const int64_t kind = row.int64(2);
        k.name.kind = kind >= 0 && kind < int64_t(kFileKindCount) ? size_t(kind) : 0;
        k.name.bytes = row.isNull(3) ? 0 : row.int64(3);
        if (!run.empty() && (run.back().inode != k.inode || run.back().vol != k.vol)) flush();
        run.push_back(std::move(k));
    }
    flush();
    return files;
}

// a − b for byte sums: a sum that reached a limit no longer says what it
// holds, so it stays there.
int64_t lessBytes(int64_t a, int64_t b) {
    if (a == std::numeric_limits<int64_t>::max() || a == std::numeric_limits<int64_t>::min())
        return a;
    return a - b;
}

void leaveOut(FolderAccumulator& a, const LinkedName& name) {
    a.bytes = lessBytes(a.bytes, name.bytes);
    a.kindBytes[name.kind] = lessBytes(a.kindBytes[name.kind], name.bytes);
}

}  // namespace

LinkedFiles readLinkedFiles(db::Connection& c, ListID list) {
    const std::string range = listRangeCondition(list);
    db::Statement s =
        c.prepare(linkedRowsSelect() + range +
                  " AND flags & 4 = 0 AND inode IN (SELECT inode FROM file WHERE " + range +
                  " AND flags & 4 = 0 AND inode IS NOT NULL GROUP BY inode, vol "
                  "HAVING count(*) > 1) ORDER BY inode, vol, id");
    return groupedNames(s);
}

LinkedFiles readLinkedFiles(db::Connection& c, ListID list, std::span<const int64_t> rows) {
    if (rows.empty()) return {};
    std::string json = "[";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) json += ",";
        json += std::to_string(rows[i]);
    }
    json += "]";
    db::Statement s = c.prepare(linkedRowsSelect() + "id IN (SELECT value FROM json_each(?)) AND " +
                                listRangeCondition(list) +
                                " AND flags & 4 = 0 AND inode IS NOT NULL ORDER BY inode, vol, id");
    s.bindText(1, json);
    return groupedNames(s);
}

int64_t lessLinkedBytes(int64_t sum, const LinkedFiles& files) {
    for (const std::vector<LinkedName>& names : files)
        for (size_t i = 1; i < names.size(); ++i) sum = lessBytes(sum, names[i].bytes);
    return sum;
}

void discountLinkedNames(const LinkedFiles& files, const Hierarchy::Parents& tree,
                         std::unordered_map<int64_t, FolderAccumulator>& direct,
                         std::unordered_map<int64_t, FolderAccumulator>& total) {
    std::unordered_set<int64_t> ownSeen, belowSeen;
    for (const std::vector<LinkedName>& names : files) {
        ownSeen.clear();
        belowSeen.clear();
        for (const LinkedName& name : names) {
            if (!name.folder) continue;
            if (!ownSeen.insert(*name.folder).second) leaveOut(direct[*name.folder], name);
            // Every folder on the way up that already holds a name of the
            // file below it counts this one no more.
            for (std::optional<int64_t> at = name.folder; at;) {
                if (!belowSeen.insert(*at).second) leaveOut(total[*at], name);
                auto parent = tree.parent.find(*at);
                at = parent == tree.parent.end() ? std::nullopt : std::optional(parent->second);
            }
        }
    }
}

bool rowsShareAFile(db::Connection& c, ListID list, const std::string& rowsJSON) {
    const std::string range = listRangeCondition(list);
    db::Statement s = c.prepare(
        "SELECT 1 FROM file WHERE " + range +
        " AND flags & 4 = 0 AND inode IN (SELECT inode FROM file WHERE id IN (SELECT value FROM "
        "json_each(?)) AND flags & 4 = 0 AND inode IS NOT NULL) GROUP BY inode, vol, " +
        std::string(kRoundedSizeSQL) + " HAVING count(*) > 1 LIMIT 1");
    s.bindText(1, rowsJSON);
    return s.step();
}

}  // namespace kel
