/*
 * Packs a list's kind, folder mark and size values into blobs and keeps them in step as rows leave
 * and come back. storeAttributes reads the file rows, sorts them by record and writes them as
 * chunks; storedAttributes decodes the chunks into one vector. Removals and restores share a path:
 * find the chunks touched, decode them into a map, edit the map, write it back. An update that
 * meets an unreadable chunk or an unpackable row deletes the list's chunks instead of leaving them
 * partly right. Restores reread the file table, so the rows must be there again first.
 */
#include "store/views/StoredAttributes.h"

#include <algorithm>
#include <map>
#include <string>

#include "store/library/PerListIndexes.h"
#include "store/types/ListStates.h"

namespace kel {

namespace {

constexpr size_t kAttributeChunkRows = 8192;
// One byte of kind, one of folder mark and eight of size; encodeAttributes and decodeAttributes
// both depend on this layout.
constexpr size_t kAttributeBytes = 10;

bool keepsAttributes(db::Connection& c) {
    return c.tableExists("list_attr_chunk");
}

// Starts at the last byte because the lowest comes first: the bytes 01 02 give 2, then 2 << 8 | 1
// = 513.
uint64_t readAttributeBytes(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

void appendAttributeBytes(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t((value >> (8 * i)) & 0xFF));
}

// The row's attributes, or nothing when it doesn't fit (see the header).
std::optional<PackedAttributes> packedAttributesOf(const db::Row& row) {
    sqlite3_value* kind = row.value(1);
    sqlite3_value* flags = row.value(2);
    sqlite3_value* size = row.value(3);
    // Checks the storage class first, since sqlite3_value_int64 would quietly convert a text or a
    // NULL to a number.
    if (sqlite3_value_type(kind) != SQLITE_INTEGER || sqlite3_value_type(flags) != SQLITE_INTEGER)
        return std::nullopt;
    const int64_t k = sqlite3_value_int64(kind);
    if (k < 0 || k > 255) return std::nullopt;
    PackedAttributes out;
    // The low 32 bits of a row id are its record number and the bits above them the list, so an id
    // of (5 << 32) + 7 gives 7.
    out.record = uint32_t(row.int64(0) & 0xFFFFFFFF);
    out.kind = uint8_t(k);
    out.folderRow = (sqlite3_value_int64(flags) & 4) != 0;
    switch (sqlite3_value_type(size)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            out.size = sqlite3_value_int64(size);
            // A real size equal to the marker would read back as no size, so such a row counts as
            // not fitting.
            if (out.size == kNoPackedSize) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
    return out;
}

struct AttributeBlobs {
    std::vector<uint8_t> records;
    std::vector<uint8_t> attrs;
};

AttributeBlobs encodeAttributes(std::span<const PackedAttributes> rows) {
    AttributeBlobs out;
    out.records.reserve(4 * rows.size());
    out.attrs.reserve(kAttributeBytes * rows.size());
    for (const PackedAttributes& row : rows) {
        appendAttributeBytes(out.records, row.record, 4);
        out.attrs.push_back(row.kind);
        out.attrs.push_back(row.folderRow ? 1 : 0);
        appendAttributeBytes(out.attrs, uint64_t(row.size), 8);
    }
    return out;
}

// Appends a chunk's rows; false when its blobs don't hold what they must.
bool decodeAttributes(std::span<const uint8_t> records, std::span<const uint8_t> attrs,
                      std::vector<PackedAttributes>& out) {
    // Both sizes are tested before anything is appended, so a false return leaves `out` untouched.
    // Eight bytes of records mean two rows, which need exactly 20 bytes of attributes.
    if (records.size() % 4 != 0 || attrs.size() != records.size() / 4 * kAttributeBytes)
        return false;
    const size_t count = records.size() / 4;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* a = attrs.data() + kAttributeBytes * i;
        out.push_back({uint32_t(readAttributeBytes(records.data() + 4 * i, 4)), a[0], a[1] != 0,
                       int64_t(readAttributeBytes(a + 2, 8))});
    }
    return true;
}

// Takes rows already in ascending record order, as the front one becomes the chunk's key. Empty
// input writes nothing, which is how a chunk that lost all its rows disappears.
void insertAttributeChunk(db::Connection& c, ListID list, std::span<const PackedAttributes> rows) {
    if (rows.empty()) return;
    const AttributeBlobs blobs = encodeAttributes(rows);
    c.run("INSERT INTO list_attr_chunk (list_id, first, records, attrs) VALUES (?, ?, ?, ?)",
          list.rawValue, int64_t(rows.front().record), db::Blob(blobs.records),
          db::Blob(blobs.attrs));
}

// The chunks' rows by their first record number.
using AttributeChunks = std::map<int64_t, std::vector<PackedAttributes>>;

// The chunks holding (or that would hold) the records: the one with the
// greatest first record at or below each, else the first chunk. Nothing
// when a chunk can't be read.
std::optional<AttributeChunks> attributeChunksOf(db::Connection& c, ListID list,
                                                 std::span<const uint32_t> records) {
    std::vector<int64_t> firsts = c.fetchColumn<int64_t>(
        "SELECT first FROM list_attr_chunk WHERE list_id = ? ORDER BY first", list.rawValue);
    AttributeChunks out;
    if (firsts.empty()) return out;
    for (uint32_t record : records) {
        // With chunks starting at 10, 500 and 900, record 700 finds 900 as the first start above
        // it and so belongs to 500; record 5 has none below it and goes to 10.
        auto after = std::upper_bound(firsts.begin(), firsts.end(), int64_t(record));
        // Indexing the map is enough to create an empty entry, and records of the same chunk fall
        // together, so each chunk is read once below.
        out[after == firsts.begin() ? firsts.front() : *(after - 1)];
    }
    db::StatementLease read =
        c.cached("SELECT records, attrs FROM list_attr_chunk WHERE list_id = ? AND first = ?");
    for (auto& [first, rows] : out) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        read->reset();
        read->bindAll(list.rawValue, first);
        if (!read->step() ||
            !decodeAttributes(read->row().blobView(0), read->row().blobView(1), rows)) {
            read->reset();
            return std::nullopt;
        }
    }
    read->reset();
    return out;
}

// Writes the chunks back in place of the ones they were read as.
void replaceAttributeChunks(db::Connection& c, ListID list, const AttributeChunks& chunks) {
    // The key is taken anew from the rows, so it moves when the first row was removed or an
    // earlier one put in front. It can't meet the next chunk's key, because a chunk's rows all
    // stay below that.
    for (const auto& [first, rows] : chunks) {
        c.run("DELETE FROM list_attr_chunk WHERE list_id = ? AND first = ?", list.rawValue, first);
        insertAttributeChunk(c, list, rows);
    }
}

std::vector<uint32_t> attributeRecordsOf(std::span<const RowID> rows) {
    std::vector<uint32_t> out;
    out.reserve(rows.size());
    for (RowID row : rows) out.push_back(row.record());
    return out;
}

}  // namespace

void storeAttributes(db::Connection& c, ListID list) {
    if (!keepsAttributes(c)) return;
    // Done before the rows are read, so that the early return for a row that doesn't fit leaves
    // the list with no chunks.
    forgetAttributes(c, list);
    // The list's index of the narrow attributes holds every column needed
    // in a tenth of the table's pages; its order is put right in memory.
    std::string from = "FROM file WHERE " + listRangeCondition(list);
    // INDEXED BY makes the statement fail to prepare when the index is missing, hence the check
    // for it first.
    if (const std::string index = perListIndexName(list, kAttributesIndex); c.indexExists(index))
        from = "FROM file INDEXED BY " + index + " WHERE " + listRangeCondition(list);
    std::vector<PackedAttributes> rows;
    {
        db::Statement s = c.prepare("SELECT id, kind, flags, c_size " + from);
        while (s.step()) {
            std::optional<PackedAttributes> row = packedAttributesOf(s.row());
            if (!row) return;
            rows.push_back(*row);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const PackedAttributes& a, const PackedAttributes& b) {
        return a.record < b.record;
    });
    // 20,000 rows become chunks of 8,192, 8,192 and 3,616.
    for (size_t first = 0; first < rows.size(); first += kAttributeChunkRows)
        insertAttributeChunk(
            c, list,
            std::span(rows).subspan(first, std::min(kAttributeChunkRows, rows.size() - first)));
}

std::optional<std::vector<PackedAttributes>> storedAttributes(db::Connection& c, ListID list) {
    if (!keepsAttributes(c)) return std::nullopt;
    const std::optional<int64_t> count = c.fetchOne<int64_t>(
        "SELECT file_count FROM list WHERE id = ? AND typeof(file_count) = 'integer'",
        list.rawValue);
    // A missing list, a count that isn't an integer and a count of zero all end here, so an empty
    // list gives nothing, not an empty vector.
    if (!count || *count <= 0) return std::nullopt;
    std::vector<PackedAttributes> rows;
    rows.reserve(size_t(*count));
    db::Statement s =
        c.prepare("SELECT records, attrs FROM list_attr_chunk WHERE list_id = ? ORDER BY first");
    s.bindAll(list.rawValue);
    while (s.step())
        if (!decodeAttributes(s.row().blobView(0), s.row().blobView(1), rows)) return std::nullopt;
    // Catches chunks that decode well but lack rows or hold too many, such as when a whole chunk
    // is gone.
    if (rows.size() != size_t(*count)) return std::nullopt;
    return rows;
}

void noteAttributeRemovals(db::Connection& c, ListID list, std::span<const RowID> rows) {
    if (!keepsAttributes(c) || rows.empty()) return;
    std::vector<uint32_t> records = attributeRecordsOf(rows);
    // The binary search below needs them ascending, and callers may pass rows in any order.
    std::sort(records.begin(), records.end());
    std::optional<AttributeChunks> chunks = attributeChunksOf(c, list, records);
    if (!chunks) {
        forgetAttributes(c, list);
        return;
    }
    // Only the chunks loaded for these records are searched; a record that no chunk holds is
    // passed over.
    for (auto& [first, held] : *chunks)
        std::erase_if(held, [&](const PackedAttributes& row) {
            return std::binary_search(records.begin(), records.end(), row.record);
        });
    replaceAttributeChunks(c, list, *chunks);
}

void noteAttributeRestores(db::Connection& c, ListID list, std::span<const RowID> rows) {
    if (!keepsAttributes(c) || rows.empty()) return;
    const std::vector<uint32_t> records = attributeRecordsOf(rows);
    std::optional<AttributeChunks> chunks = attributeChunksOf(c, list, records);
    // No chunk left to put them in: the list keeps none (or all its rows
    // were taken out, which the count check then tells).
    if (!chunks || chunks->empty()) {
        forgetAttributes(c, list);
        return;
    }
    db::StatementLease read = c.cached("SELECT id, kind, flags, c_size FROM file WHERE id = ?");
    for (RowID id : rows) {
        read->reset();
        read->bindAll(id.rawValue);
        std::optional<PackedAttributes> row;
        if (read->step()) row = packedAttributesOf(read->row());
        read->reset();
        // The row is absent from the table or can't be packed. Edits so far exist only in memory,
        // so dropping the stored chunks is all there is to undo.
        if (!row) {
            forgetAttributes(c, list);
            return;
        }
        // Only touched chunks are in the map, but each record's own chunk is among them, so this
        // picks the same one as attributeChunksOf did. A chunk may grow past kAttributeChunkRows
        // this way; nothing splits it.
        auto after = chunks->upper_bound(int64_t(row->record));
        std::vector<PackedAttributes>& held =
            after == chunks->begin() ? chunks->begin()->second : std::prev(after)->second;
        auto at = std::lower_bound(
            held.begin(), held.end(), row->record,
            [](const PackedAttributes& a, uint32_t record) { return a.record < record; });
        // A record already held is overwritten, so putting the same row back twice still leaves
        // one entry and the row count stays right.
        if (at != held.end() && at->record == row->record)
            *at = *row;
        else
            held.insert(at, *row);
    }
    replaceAttributeChunks(c, list, *chunks);
}

void forgetAttributes(db::Connection& c, ListID list) {
    if (!keepsAttributes(c)) return;
    c.run("DELETE FROM list_attr_chunk WHERE list_id = ?", list.rawValue);
}

}  // namespace kel
