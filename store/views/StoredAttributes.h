// A large list's narrow attributes, kept packed: every row's record number,
// kind, folder-row mark and size in record order, in chunks of 8,192 rows,
// written when the list is finished (or migrated), so that a filter on
// kinds and sizes alone, and its totals, read a few blobs and test them in
// memory instead of stepping through hundreds of thousands of index
// entries.
//
// Table list_attr_chunk (list_id INTEGER NOT NULL, first INTEGER NOT NULL,
// records BLOB NOT NULL, attrs BLOB NOT NULL, PRIMARY KEY (list_id,
// first)): `first` is the chunk's first record number; `records` holds
// 32-bit record numbers, little-endian, ascending; `attrs` holds for each
// of them 10 bytes: the kind, 1 for a folder row (flags & 4) else 0, and
// the size as a 64-bit little-endian integer, its smallest value standing
// for no size.
//
// The chunks hold exactly the list's rows: a removal takes the rows out of
// their chunks and a restore puts them back, in the transaction that
// changes the rows. Only a list whose every row has an integer kind below
// 256, integer flags, and an integer size or none is kept; a row put back
// that doesn't fit makes the chunks forgotten. The store never changes
// those columns of a written row; a trigger forgets the list's chunks if
// anything does. A read checks the chunks' row count against the list's;
// on a mismatch it gives nothing, and the view is computed from the rows.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "store/db/Connection.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

inline constexpr std::string_view kCreateListAttrChunkSQL =
    "CREATE TABLE IF NOT EXISTS list_attr_chunk (list_id INTEGER NOT NULL, first INTEGER NOT "
    "NULL, records BLOB NOT NULL, attrs BLOB NOT NULL, PRIMARY KEY (list_id, first))";

inline constexpr std::string_view kCreateListAttrForgetTriggerSQL =
    "CREATE TRIGGER IF NOT EXISTS list_attr_forget AFTER UPDATE OF id, kind, flags, c_size ON "
    "file BEGIN DELETE FROM list_attr_chunk WHERE list_id IN (OLD.id >> 32, NEW.id >> 32); END";

// The size that stands for none.
inline constexpr int64_t kNoPackedSize = std::numeric_limits<int64_t>::min();

// One row's kept attributes.
struct PackedAttributes {
    uint32_t record = 0;
    uint8_t kind = 0;
    bool folderRow = false;
    int64_t size = kNoPackedSize;
};

// Packs the attributes of all the list's rows and keeps them, replacing any
// kept before; keeps nothing when a row doesn't fit or the library has no
// table for them.
void storeAttributes(db::Connection& c, ListID list);

// Every row of the list in record order; nothing when none are kept, the
// blobs are malformed, or their count is not the list's.
std::optional<std::vector<PackedAttributes>> storedAttributes(db::Connection& c, ListID list);

// Takes removed rows out of their chunks.
void noteAttributeRemovals(db::Connection& c, ListID list, std::span<const RowID> rows);

// Puts rows back (read from the table, where they are again).
void noteAttributeRestores(db::Connection& c, ListID list, std::span<const RowID> rows);

// Forgets the list's kept attributes.
void forgetAttributes(db::Connection& c, ListID list);

}  // namespace kel
