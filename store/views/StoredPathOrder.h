// A large list's path order, kept: the record numbers of all its rows in
// ascending path order, written when the list is finished (or migrated),
// so that the path sort of the whole list reads one value instead of
// ordering a million rows. Rows removed later are noted apart and left out
// when it is read; putting them back clears the note. Whatever else
// changes the order (new name keys) forgets it, and the order is then
// computed as for any other view.
//
// Tables list_path_order (list_id INTEGER PRIMARY KEY, records BLOB NOT
// NULL) and list_path_removed (list_id INTEGER PRIMARY KEY, removed BLOB NOT
// NULL), apart so that noting a removal rewrites only the short one: both
// blobs hold 32-bit record numbers, little-endian; `removed` ascending.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "store/db/Connection.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

// Computes the whole list's ascending path order and keeps it, replacing
// any kept before.
void storePathOrder(db::Connection& c, ListID list);

// The kept ascending path order of the list's rows (folder rows with them
// unless `filesOnly`, which only a list without folder rows can answer),
// or nothing when none is kept or it does not match the list's rows.
std::optional<std::vector<RowID>> storedPathOrder(db::Connection& c, ListID list, bool filesOnly);

// Notes rows of the list about to be taken out (before they are deleted).
void notePathOrderRemovals(db::Connection& c, ListID list, std::span<const RowID> rows);
// Notes rows put back; a row the kept order never held makes it forgotten.
void notePathOrderRestores(db::Connection& c, ListID list, std::span<const RowID> rows);
// Whether the list's order is kept.
bool hasStoredPathOrder(db::Connection& c, ListID list);
// Forgets the list's kept order.
void forgetPathOrder(db::Connection& c, ListID list);

}  // namespace kel
