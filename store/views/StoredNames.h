// A large list's names, kept packed: every row's record number and name in
// record order, in chunks of 65,536 rows, written when the list is
// finished (or migrated), so that a text test on the names of the whole
// list reads a few blobs instead of stepping through a million index
// entries.
//
// Table list_name_chunk (list_id INTEGER NOT NULL, first INTEGER NOT NULL,
// records BLOB NOT NULL, names BLOB NOT NULL, PRIMARY KEY (list_id,
// first)): `first` is the chunk's first record number; `records` holds
// 32-bit record numbers, little-endian, ascending; `names` holds for each
// of them a 32-bit little-endian byte length and the name's bytes as the
// row stores them, or the length 0xFFFFFFFF alone for a name not stored
// as text (which a reader then reads from the row).
//
// Names never change once written, and a removed row is never asked
// about again, so removals leave the chunks as they are; a row put back
// that the chunks never held makes them forgotten.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "store/db/Connection.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

inline constexpr std::string_view kCreateListNameChunkSQL =
    "CREATE TABLE IF NOT EXISTS list_name_chunk (list_id INTEGER NOT NULL, first INTEGER NOT "
    "NULL, records BLOB NOT NULL, names BLOB NOT NULL, PRIMARY KEY (list_id, first))";

// The length that marks a name not stored as text.
inline constexpr uint32_t kNameNotText = 0xFFFFFFFF;

// Packs the names of all the list's rows and keeps them, replacing any
// kept before. Nothing when the library has no table for them.
void storeNames(db::Connection& c, ListID list);

// One chunk as read back, its blobs as they are kept; forEachName reads
// them, so that the rows can be walked on worker threads without a copy
// of each name.
struct NameChunk {
    std::vector<uint8_t> records;
    std::vector<uint8_t> names;
};

// The kept chunks of the list, in record order; nothing when none are
// kept.
std::optional<std::vector<NameChunk>> storedNames(db::Connection& c, ListID list);

// Calls visit(record, name) for each row of the chunk in record order: the
// name's bytes, or nothing when the name is not stored as text. False when
// the blobs don't hold what they must (some rows may have been visited).
template <class Visit>
bool forEachName(const NameChunk& chunk, Visit&& visit) {
    auto read = [](const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    if (chunk.records.size() % 4 != 0) return false;
    const size_t count = chunk.records.size() / 4;
    const uint8_t* bytes = chunk.names.data();
    const size_t size = chunk.names.size();
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (size - at < 4) return false;
        const uint32_t length = read(bytes + at);
        at += 4;
        const uint32_t record = read(chunk.records.data() + 4 * i);
        if (length == kNameNotText) {
            visit(record, std::optional<std::string_view>());
            continue;
        }
        if (length > size - at) return false;
        visit(record, std::optional<std::string_view>(
                          std::string_view(reinterpret_cast<const char*>(bytes + at), length)));
        at += length;
    }
    return at == size;
}

// Notes rows put back: a row the chunks never held makes them forgotten.
void noteNameRestores(db::Connection& c, ListID list, std::span<const RowID> rows);

// Forgets the list's kept names.
void forgetNames(db::Connection& c, ListID list);

}  // namespace kel
