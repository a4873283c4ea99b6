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

// Packs the names of all the list's rows and keeps them, replacing any
// kept before. Nothing when the library has no table for them.
void storeNames(db::Connection& c, ListID list);

// One chunk as read back: the record numbers and, for each, its name's
// bytes or nothing when the name is not stored as text.
struct NameChunk {
    std::vector<uint32_t> records;
    std::vector<std::optional<std::string_view>> names;  // views into `bytes`
    std::vector<uint8_t> bytes;
};

// The kept chunks of the list, in record order; nothing when none are
// kept or one can't be read.
std::optional<std::vector<NameChunk>> storedNames(db::Connection& c, ListID list);

// Notes rows put back: a row the chunks never held makes them forgotten.
void noteNameRestores(db::Connection& c, ListID list, std::span<const RowID> rows);

// Forgets the list's kept names.
void forgetNames(db::Connection& c, ListID list);

}  // namespace kel
