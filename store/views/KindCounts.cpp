// Two aggregate reads over a view: how many rows there are of each kind,
// and the first step of the duplicate search, the plain files whose size
// another file of the view shares. Each reads the view's rows once, only
// the values it needs, and groups them in memory; only the candidates are
// decoded, with only the columns asked for.
#include <algorithm>
#include <array>
#include <string>

#include "store/format/IdentifierList.h"
#include "store/format/SizeSQL.h"
#include "store/library/PerListIndexes.h"
#include "store/types/StoredBytes.h"
#include "store/views/RecordReads.h"
#include "store/views/ViewSQL.h"

namespace kel {

namespace {

using KnownKindCounts = std::array<int64_t, kFileKindCount>;

// Rows of kinds 1 to 7 under their kind; the rest, kind other and kinds
// this build does not know, in one entry of other.
std::map<FileKind, int64_t> kindCountMap(int64_t rows, const KnownKindCounts& known) {
    std::map<FileKind, int64_t> out;
    int64_t other = rows;
    for (size_t k = 1; k < kFileKindCount; ++k) {
        other -= known[k];
        if (known[k] > 0) out[kAllFileKinds[k]] = known[k];
    }
    if (other > 0) out[FileKind::other] = other;
    return out;
}

// The counts from the list's attributes index, which holds the rows in kind
// order: the view's rows, then those of each known kind, counted inside
// SQLite without handing a row out. "kind = k" holds exactly for rows whose
// kind is stored as the integer k (the column's integer affinity stores
// every integral value so). False when the view reads other columns.
bool countsFromAttributes(db::Connection& c, const ViewSQL& sql, int64_t& rows,
                          KnownKindCounts& known) {
    // Rows found through a scope's folders or by id stay found that way.
    if (sql.attributesIndex.empty() || !ViewSQL::readsOnlyAttributes(sql.condition) ||
        sql.condition.find("folder_id IN") != std::string::npos ||
        sql.condition.find("json_each") != std::string::npos ||
        sql.condition.find("file_fts") != std::string::npos)
        return false;
    auto count = [&](const std::string& rest) {
        db::Statement s = sql.select(c, "count(*)", rest);
        return s.step() ? s.row().int64(0) : 0;
    };
    // Every stored kind falls in exactly one of these ranges of the index:
    // an integer 1 to 7, NULL, below 1, between two of those integers (a
    // real), above 7 (texts and blobs sort above numbers). Only the known
    // kinds' ranges hold rows in a sound library; the others are a seek
    // each, so the rows are read once in all.
    rows = 0;
    for (size_t k = 1; k < kFileKindCount; ++k) {
        known[k] = count(" AND kind = " + std::to_string(k));
        rows += known[k];
        if (k + 1 < kFileKindCount)
            rows +=
                count(" AND kind > " + std::to_string(k) + " AND kind < " + std::to_string(k + 1));
    }
    rows += count(" AND kind IS NULL") + count(" AND kind < 1") +
            count(" AND kind > " + std::to_string(kFileKindCount - 1));
    return true;
}

// The sizes of the view's plain files. Within a folder scope whose other
// tests read only the narrow attributes, they are read from the list's
// index of attributes by folder, which holds them all, instead of looking
// each row up in the table.
db::Statement sizesStatement(db::Connection& c, const ViewSQL& sql, ListID list) {
    const std::string from = " FROM file";
    const std::string where = " WHERE " + sql.condition + " AND flags & 3 = 0) WHERE sz > 0";
    const std::string head =
        "SELECT id, sz FROM (SELECT id, " + std::string(kBoundedSizeSQL) + " AS sz";
    if (sql.condition.find("folder_id IN (SELECT") != std::string::npos &&
        sql.condition.find("+folder_id") == std::string::npos &&
        sql.condition.find("json_each") == std::string::npos &&
        sql.condition.find("file_fts") == std::string::npos &&
        ViewSQL::readsOnlyAttributes(head + where)) {
        const std::string index = perListIndexName(list, kFolderAttributesIndex);
        if (c.indexExists(index)) {
            try {
                db::Statement s = c.prepare(head + from + " INDEXED BY " + index + where);
                db::bindValues(s, sql.arguments);
                return s;
            } catch (const db::DatabaseError&) {
                // an index of that name that can't serve: read the table
            }
        }
    }
    db::Statement s = c.prepare(head + from + where);
    db::bindValues(s, sql.arguments);
    return s;
}

}  // namespace

std::map<FileKind, int64_t> Views::kindCounts(const ViewSpec& view,
                                              const CancellationToken& cancel) {
    // One pass that counts every kind at once, reading only the kind of each
    // row: grouping by kind would sort the whole view first, and a filtered
    // count per kind costs SQLite as much again as the read. A kind counts
    // as one of the known kinds when it is stored as that integer (as SQL's
    // "kind = k" decides); kinds this build does not know are told as
    // other, in one entry with the rows of kind other.
    return performViewRead(
        view,
        [&](db::Connection& c, const ViewSQL& sql) {
            std::array<int64_t, kFileKindCount> known{};
            int64_t rows = 0;
            if (countsFromAttributes(c, sql, rows, known)) return kindCountMap(rows, known);
            db::Statement s = sql.select(c, "kind");
            while (s.step()) {
                ++rows;
                sqlite3_value* kind = s.row().value(0);
                if (sqlite3_value_type(kind) != SQLITE_INTEGER) continue;
                const int64_t k = sqlite3_value_int64(kind);
                if (k >= 1 && k < int64_t(kFileKindCount)) ++known[size_t(k)];
            }
            return kindCountMap(rows, known);
        },
        cancel);
}

Views::SizeCandidates Views::duplicateSizeCandidates(const ViewSpec& view,
                                                     const std::vector<ColumnID>& columns,
                                                     const CancellationToken& cancel) {
    std::vector<ColumnID> requested = columns;
    if (std::find(requested.begin(), requested.end(), ColumnID::size) == requested.end())
        requested.push_back(ColumnID::size);
    const RecordColumns projection(requested);

    return performViewRead(
        view,
        [&](db::Connection& c, const ViewSQL& sql) {
            // Plain files only: directories and packages never pair up with a
            // file of the same size. Their sizes are read once; the sizes that
            // are shared and their rows are found in memory.
            std::vector<std::pair<int64_t, int64_t>> sized;  // (size, id)
            {
                db::Statement s = sizesStatement(c, sql, view.list);
                while (s.step()) sized.emplace_back(s.row().int64(1), s.row().int64(0));
            }
            SizeCandidates out;
            out.count = int64_t(sized.size());
            std::sort(sized.begin(), sized.end());
            std::vector<RowID> shared;
            for (size_t start = 0; start < sized.size();) {
                size_t end = start + 1;
                while (end < sized.size() && sized[end].first == sized[start].first) ++end;
                if (end - start > 1)
                    for (size_t i = start; i < end; ++i) shared.emplace_back(sized[i].second);
                start = end;
            }
            if (shared.empty()) return out;
            std::sort(shared.begin(), shared.end());
            db::Statement s = c.prepare("SELECT " + projection.selectList +
                                        " FROM file WHERE id IN (SELECT value FROM json_each(?)) "
                                        "ORDER BY id");
            s.bindText(1, identifierArrayJSON(shared));
            // Reserved once: records are large, and a list that grows by
            // doubling holds up to three times their room while it moves.
            out.records.reserve(shared.size());
            while (s.step())
                out.records.push_back(
                    decodeRecord(s.row(), projection, c, library_.rootsCache()).second);
            return out;
        },
        cancel);
}

}  // namespace kel
