// Pages of a comparison's entries with the records of their two sides.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "store/diff/ChangeFilter.h"
#include "store/diff/ChangeRows.h"
#include "store/diff/Diff.h"
#include "store/diff/DiffResult.h"
#include "store/views/Views.h"

namespace kel {

namespace {

// The records of the entries' rows, read with one statement per list.
std::vector<ChangeRow> rowsWithRecords(const std::vector<const ChangeEntry*>& page,
                                       Library& library) {
    if (page.empty()) return {};

    // Identifiers are gathered per list first, so the number of reads follows the lists involved
    // and not the page size. An entry with one side, such as an added one, contributes a single
    // identifier.
    std::map<ListID, std::vector<RowID>> byList;
    for (const ChangeEntry* entry : page) {
        for (const std::optional<RowID>& row : {entry->base(), entry->target()})
            if (row) byList[row->list()].push_back(*row);
    }

    // Keyed by the full row identifier because record numbers can repeat between lists: record 5
    // of list 3 is stored under 3 * 2^32 + 5 = 12884901893.
    std::unordered_map<RowID, FileRecord> found;
    for (const auto& [list, ids] : byList) {
        std::vector<FileRecord> records = library.performRead(
            [&](db::Connection& c) { return Views::fetchRecords(c, ids, library.rootsCache()); });
        // A stored record carries its number within the list; the row's
        // identifier puts the list in front of it.
        for (FileRecord& record : records)
            found.insert_or_assign(RowID((list.rawValue << 32) | record.id), std::move(record));
    }

    // Hands out a copy and leaves the map intact, since a page built from positions may name the
    // same entry twice. A row the read did not return gives an absent side.
    auto recordOf = [&](const std::optional<RowID>& row) -> std::optional<FileRecord> {
        if (!row) return std::nullopt;
        auto it = found.find(*row);
        if (it == found.end()) return std::nullopt;
        return it->second;
    };
    std::vector<ChangeRow> rows;
    rows.reserve(page.size());
    for (const ChangeEntry* entry : page)
        rows.push_back(ChangeRow{*entry, recordOf(entry->base()), recordOf(entry->target())});
    return rows;
}

}  // namespace

std::vector<ChangeRow> Diff::changeRows(const DiffResult& result, const ChangeFilter& filter,
                                        int64_t offset, int64_t limit) {
    // A limit of zero or below becomes 1, which the stop test after the push relies on.
    limit = std::max<int64_t>(limit, 1);
    const ChangeMatcher matcher(filter);
    std::vector<const ChangeEntry*> page;
    int64_t skipped = 0;
    for (const ChangeEntry& entry : result.entries) {
        if (!matcher.passes(entry)) continue;
        // The offset counts passing entries, not indexes. With passing entries at 0, 3, 4, 7 and
        // 9, offset 2 and limit 2 give 4 and 7, and the walk ends at 7. A negative offset skips
        // nothing.
        if (skipped < offset) {
            ++skipped;
            continue;
        }
        page.push_back(&entry);
        if (int64_t(page.size()) >= limit) break;
    }
    return rowsWithRecords(page, library_);
}

std::vector<ChangeRow> Diff::changeRows(const DiffResult& result,
                                        std::span<const uint32_t> positions) {
    // Pointers into the result suffice here because the entries are copied into the rows before
    // returning. A repeated position gives a repeated row.
    std::vector<const ChangeEntry*> page;
    page.reserve(positions.size());
    for (uint32_t position : positions)
        if (position < result.entries.size()) page.push_back(&result.entries[position]);
    return rowsWithRecords(page, library_);
}

}  // namespace kel
