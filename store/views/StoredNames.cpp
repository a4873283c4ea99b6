/*
 * Packs a list's names into blob rows and hands those blobs back undecoded. storeNames walks the
 * file rows in id order, filling two buffers that are written out whenever a chunk is full.
 * storedNames copies the blobs without checking them; forEachName does that while it walks them.
 * noteNameRestores changes no chunk: it looks each record up and, at the first one not found,
 * drops all of the list's chunks.
 */
#include "store/views/StoredNames.h"

#include <algorithm>
#include <string>

#include "store/types/ListStates.h"

namespace kel {

namespace {

constexpr size_t kNameChunkRows = 65536;

void appendUInt32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t((value >> (8 * i)) & 0xFF));
}

uint32_t readUInt32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 128 or more shifted by
    // 24 would not fit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool keepsNames(db::Connection& c) {
    return c.tableExists("list_name_chunk");
}

}  // namespace

void storeNames(db::Connection& c, ListID list) {
    if (!keepsNames(c)) return;
    forgetNames(c, list);
    db::StatementLease insert = c.cached(
        "INSERT INTO list_name_chunk (list_id, first, records, names) VALUES (?, ?, ?, ?)");
    std::vector<uint8_t> records, names;
    int64_t first = -1;  // the chunk's first record number; -1 before its first row
    size_t rows = 0;
    auto flush = [&] {
        // Makes the last flush harmless for an empty list, and when the row count is an exact
        // multiple of the chunk size and the loop has already written everything.
        if (first < 0) return;
        insert->reset();
        insert->bindAll(list.rawValue, first, db::Blob(records), db::Blob(names));
        insert->run();
        records.clear();
        names.clear();
        first = -1;
        rows = 0;
    };
    // The order is needed twice: the first row names its chunk, and noteNameRestores searches the
    // records by halves.
    db::Statement s =
        c.prepare("SELECT id, c_name FROM file WHERE " + listRangeCondition(list) + " ORDER BY id");
    while (s.step()) {
        const db::Row row = s.row();
        const uint32_t record = uint32_t(row.int64(0) & 0xFFFFFFFF);
        if (first < 0) first = record;
        appendUInt32(records, record);
        sqlite3_value* value = row.value(1);
        if (sqlite3_value_type(value) != SQLITE_TEXT) {
            appendUInt32(names, kNameNotText);
        } else {
            // The text is fetched before its size, so that the size counts the bytes of the UTF-8
            // form just returned. A name "ab" is stored as 02 00 00 00 61 62.
            const auto* p = static_cast<const uint8_t*>(sqlite3_value_text(value));
            const size_t n = size_t(std::max(0, sqlite3_value_bytes(value)));
            appendUInt32(names, uint32_t(n));
            if (p) names.insert(names.end(), p, p + n);
        }
        if (++rows == kNameChunkRows) flush();
    }
    flush();
    insert->reset();
}

std::optional<std::vector<NameChunk>> storedNames(db::Connection& c, ListID list) {
    if (!keepsNames(c)) return std::nullopt;
    std::vector<NameChunk> chunks;
    db::Statement s =
        c.prepare("SELECT records, names FROM list_name_chunk WHERE list_id = ? ORDER BY first");
    s.bindAll(list.rawValue);
    while (s.step()) {
        const std::span<const uint8_t> records = s.row().blobView(0);
        const std::span<const uint8_t> names = s.row().blobView(1);
        // Copied because SQLite's blob memory lasts only until the statement's next step.
        chunks.push_back({{records.begin(), records.end()}, {names.begin(), names.end()}});
    }
    if (chunks.empty()) return std::nullopt;
    return chunks;
}

void noteNameRestores(db::Connection& c, ListID list, std::span<const RowID> rows) {
    if (!keepsNames(c) || rows.empty()) return;
    db::StatementLease chunkOf = c.cached(
        "SELECT records FROM list_name_chunk WHERE list_id = ? AND first <= ? ORDER BY first DESC "
        "LIMIT 1");
    for (RowID row : rows) {
        const uint32_t record = row.record();
        chunkOf->reset();
        chunkOf->bindAll(list.rawValue, int64_t(record));
        bool held = false;
        if (chunkOf->step()) {
            const std::span<const uint8_t> records = chunkOf->row().blobView(0);
            size_t lo = 0, hi = records.size() / 4;
            // Finds the first record not below the wanted one. For 7 in 3, 7, 9: the middle is 7,
            // so hi becomes 1; then 3 is below, so lo becomes 1, where 7 is found.
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                if (readUInt32(records.data() + 4 * mid) < record)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            // When every record is smaller, lo equals the count, so the bound is tested before the
            // read.
            held = lo < records.size() / 4 && readUInt32(records.data() + 4 * lo) == record;
        }
        chunkOf->reset();
        if (!held) {
            forgetNames(c, list);
            return;
        }
    }
}

void forgetNames(db::Connection& c, ListID list) {
    if (!keepsNames(c)) return;
    c.run("DELETE FROM list_name_chunk WHERE list_id = ?", list.rawValue);
}

}  // namespace kel
