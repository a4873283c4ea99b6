// The rows of the list table as list records (KelvaneInfo): the SELECT of
// a whole record, the decoding of one of its rows and the record of one
// list, on a connection the caller holds. Every folder of the store that
// reads list records reads them through these.
//
// Threading: inside the caller's read or write, on its thread. Errors:
// FileStoreError::listNotFound for a missing or deleted list, and the
// database's errors for a row it can't read.
#pragma once

#include <string>

#include "store/db/Connection.h"
#include "store/types/StoreTypes.h"

namespace kel {

class ListRows {
  public:
    // The record of one list; listNotFound when it does not exist or is
    // being deleted.
    static KelvaneInfo listInfo(db::Connection& c, ListID list);
    // The list-column SELECT that reads whole list records, and the
    // decoding of one of its rows.
    static const std::string& listColumnsSelect();
    static KelvaneInfo decodeListRow(const db::Row& row);
};

}  // namespace kel
