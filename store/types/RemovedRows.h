// The rows that a removal with undo took out of the library, kept by the
// caller (the table's undo stack) and handed back to put them back: every
// column of `file` that holds a value in one of the rows (the others are
// NULL in all of them and NULL by default), with its storage class, and
// the folders whose own row was among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/db/Value.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

struct RemovedRows {
    // The kept columns of `file`, in the table's order.
    std::vector<std::string> columns;
    // One entry per removed row, its values in the order of `columns`.
    std::vector<std::vector<db::Value>> rows;
    // (folder id, row id) of every folder whose row_id named a removed row.
    std::vector<std::pair<int64_t, int64_t>> folderLinks;
    // The removed rows' identifiers, in the order of `rows`.
    std::vector<RowID> ids;

    size_t count() const { return rows.size(); }
    bool operator==(const RemovedRows&) const = default;
};

}  // namespace kel
