/*
 * Groups the files of a view by their values in chosen columns and returns the largest groups of
 * each column by bytes. compute() passes the records one by one to a Tally, which holds one table
 * per column, in the order of its column list; buckets() then sorts and shortens the tables
 * without changing them. A file with several values in a column counts under each of them, so the
 * counts of a column can add up to more than the number of files.
 */
#include "analysis/breakdown/ColumnBreakdown.h"

#include <algorithm>

#include "analysis/stats/TextOrder.h"
#include "model/Hasher.h"
#include "model/Text.h"
#include "store/FileStore.h"

namespace kel::ColumnBreakdown {
namespace {

// White space and line ends trimmed from both ends.
std::string_view trimmedWithLineEnds(std::string_view text) {
    // Each trim can uncover characters that only the other one removes, so both repeat until a
    // round changes nothing. The result is a view into the caller's text and must not outlive it.
    for (;;) {
        std::string_view next = trimmedWhiteSpace(trimmed(text));
        if (next.size() == text.size()) return next;
        text = next;
    }
}

}  // namespace

// Columns whose text is read as a comma-separated list. In any other column a comma is part of the
// value.
const std::set<ColumnID>& multiValueColumns() {
    static const std::set<ColumnID> columns = {ColumnID::tags, ColumnID::keywords,
                                               ColumnID::authors, ColumnID::codecs,
                                               ColumnID::category};
    return columns;
}

std::vector<std::string> values(const FileRecord& record, ColumnID column) {
    const CellValue* cell = record.values.find(column);
    if (!cell) return {};
    // Kept in a local because the trimmed view below points into it.
    const std::string form = cell->textForm();
    std::string_view text = trimmedWithLineEnds(form);
    if (text.empty()) return {};
    if (!multiValueColumns().contains(column)) return {std::string(text)};
    std::vector<std::string> items;
    // "a, b,,a" gives "a" and "b": the empty piece and the repeat are dropped, so a file counts
    // once per value.
    for (size_t start = 0; start <= text.size();) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view piece = trimmedWhiteSpace(text.substr(start, comma - start));
        if (!piece.empty() && std::find(items.begin(), items.end(), piece) == items.end())
            items.emplace_back(piece);
        start = comma + 1;
    }
    return items;
}

Tally::Tally(std::vector<ColumnID> columns)
    : columns_(std::move(columns)), tables_(columns_.size()) {}

void Tally::count(Table& table, std::string_view key, int64_t bytes) {
    auto found = table.find(key);
    // A string is made from the key only when the table doesn't have it yet.
    if (found == table.end()) found = table.emplace(std::string(key), Total{}).first;
    found->second.count += 1;
    found->second.bytes += bytes;
}

void Tally::add(const FileRecord& record) {
    // Plain folders are skipped before counted_ is set, so a list of nothing else gives an empty
    // result. Packages count like files.
    if (record.isDirectory && !record.isPackage) return;
    counted_ = true;
    int64_t bytes = record.size().value_or(0);
    // A later name of a file met before (a hard link) counts, but its bytes
    // are in the groups already: the groups share out the list's total.
    if (record.identity) {
        Hasher h;
        h.feed(record.identity->volumeUUID.value_or(std::string()));
        // Tells a missing volume id from an empty one, which feed the same text above.
        h.feed(record.identity->volumeUUID.has_value());
        h.feed(record.identity->fileID);
        h.feed(bytes);
        // For two links to a 100-byte file, the first one met adds 100 bytes to its groups and the
        // second adds 0, though both are counted.
        if (!files_.insert(h.value()).second) bytes = 0;
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
        const CellValue* cell = record.values.find(columns_[i]);
        // A single-valued text cell is counted without copying it.
        if (cell && cell->isText() && !multiValueColumns().contains(columns_[i])) {
            // Has to give the same key as values() would, since both ways fill the same table.
            std::string_view text = trimmedWithLineEnds(*cell->stringValue());
            count(tables_[i], text.empty() ? noValueKey : text, bytes);
            continue;
        }
        std::vector<std::string> keys = values(record, columns_[i]);
        if (keys.empty()) count(tables_[i], noValueKey, bytes);
        // The size is not split: a 100-byte file with two tags adds 100 bytes to each.
        for (const std::string& key : keys) count(tables_[i], key, bytes);
    }
}

Result Tally::buckets(int64_t limit) const {
    Result result;
    if (!counted_) return result;
    // A limit of zero or less acts as 1.
    const size_t keep = size_t(std::max<int64_t>(limit, 1));
    for (size_t i = 0; i < columns_.size(); ++i) {
        std::vector<FolderStats::Bucket> buckets;
        std::optional<FolderStats::Bucket> none;
        for (const auto& [key, total] : tables_[i]) {
            FolderStats::Bucket bucket{key, total.count, total.bytes};
            // Files without a value stay out of the sort, so they are never merged into the rest
            // and always come last.
            if (key == noValueKey)
                none = std::move(bucket);
            else
                buckets.push_back(std::move(bucket));
        }
        std::sort(buckets.begin(), buckets.end(),
                  [](const FolderStats::Bucket& a, const FolderStats::Bucket& b) {
                      if (a.bytes != b.bytes) return a.bytes > b.bytes;
                      // Equal sizes are ordered by key, so the result doesn't depend on the
                      // table's order.
                      return textPrecedes(a.key, b.key);
                  });
        // With a limit of 2 and sizes 50, 30, 20 and 10, the first two stay and the rest become
        // one bucket of 30. That bucket stays behind them even when it is larger.
        if (buckets.size() > keep) {
            FolderStats::Bucket other{std::string(otherKey), 0, 0};
            for (size_t j = keep; j < buckets.size(); ++j) {
                other.count += buckets[j].count;
                other.bytes += buckets[j].bytes;
            }
            buckets.resize(keep);
            buckets.push_back(std::move(other));
        }
        if (none) buckets.push_back(std::move(*none));
        result[columns_[i]] = std::move(buckets);
    }
    return result;
}

Result compute(FileStore& store, const ViewSpec& view, const std::vector<ColumnID>& columns,
               int64_t limit, const std::function<bool()>& shouldContinue) {
    if (columns.empty()) return {};
    ViewSpec unordered = view;
    // The order of the records is of no use here, as buckets() does its own sorting.
    unordered.sort.clear();
    unordered.foldersFirst = false;
    // The size is read even when not asked for, because add() needs it for the bytes; the loop
    // keeps it from being listed twice.
    std::vector<ColumnID> read = {ColumnID::size};
    for (ColumnID column : columns)
        if (column != ColumnID::size) read.push_back(column);
    Tally tally(columns);
    store.views().forEachRecord(unordered, read, [&](FileRecord&& record) {
        // Added before shouldContinue is asked, so the record at which it says no is still
        // counted.
        tally.add(record);
        return shouldContinue ? shouldContinue() : true;
    });
    return tally.buckets(limit);
}

}  // namespace kel::ColumnBreakdown
