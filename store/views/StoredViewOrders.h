// A large list's most asked-for orders of the whole list, kept beside its
// path order (StoredPathOrder): the record numbers of all its rows with
// sizes largest first, and by name, each with equal keys in ascending id
// order as the view orders them, and the records of its folder rows.
// Written when the list is finished (or migrated), so that these views of
// the whole list, with or without folder rows, folder rows first or not,
// and the unsorted view (row id order), read three values instead of
// stepping a million rows. Rows removed later are noted apart, once for
// all the list's kept orders, and left out when read; putting them back
// clears the note. New name keys write the orders again.
//
// Tables list_view_order (list_id INTEGER, sort INTEGER, records BLOB NOT
// NULL, PRIMARY KEY (list_id, sort)) and list_view_removed (list_id INTEGER
// PRIMARY KEY, removed BLOB NOT NULL), apart so that noting a removal
// rewrites only the short one; blobs as RecordNumbers.h lays them out,
// `removed` ascending.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "store/db/Connection.h"
#include "store/types/StoreIdentifiers.h"
#include "store/views/ViewSQL.h"

namespace kel {

// Creates the tables when missing (the migration that adds them).
void createViewOrderTables(db::Connection& c);

// Computes the list's kept orders and keeps them, replacing any kept
// before; nothing when the library has no tables for them.
void storeViewOrders(db::Connection& c, ListID list);

// The view's rows in its order from the kept orders, or nothing when the
// view is not one they answer (a narrowed list, another sort) or they are
// missing or do not match the list's rows.
std::optional<std::vector<RowID>> storedViewOrder(db::Connection& c, const ViewSpec& view,
                                                  const ViewSQL& sql);

// Each record's place in the list's kept name order (rows by name key,
// equal keys by id), indexed by record number, so that any subset of the
// list's rows sorts by name as integers; records without a row hold
// kNoNamePlace. Nothing when the order is not kept or does not match the
// list's rows.
inline constexpr uint32_t kNoNamePlace = UINT32_MAX;
std::optional<std::vector<uint32_t>> storedNamePlaces(db::Connection& c, ListID list);

// Notes rows of the list about to be taken out (before they are deleted).
void noteViewOrderRemovals(db::Connection& c, ListID list, std::span<const RowID> rows);
// Notes rows put back; a row the kept orders never held makes them
// forgotten.
void noteViewOrderRestores(db::Connection& c, ListID list, std::span<const RowID> rows);
// Whether the list's orders are kept.
bool hasStoredViewOrders(db::Connection& c, ListID list);
// Forgets the list's kept orders.
void forgetViewOrders(db::Connection& c, ListID list);

}  // namespace kel
