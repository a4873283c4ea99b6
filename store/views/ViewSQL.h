// A ViewSpec compiled for one read: the WHERE condition that selects the
// view's rows from `file` (list range, folder rows, folder scope, name
// search, filter, in this order), the values of its placeholders, and the
// compiled filter whose residual tests kel_leaf answers while the read's
// statements run. Built inside a read and dropped with it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Calendar.h"
#include "store/db/Value.h"
#include "store/views/LeafFunction.h"
#include "store/views/SQLFilter.h"
#include "store/views/ViewSpec.h"
#include "store/views/Views.h"

namespace kel {

// The clause a name search adds to a view's condition: the rows whose
// names the full-text index finds for the bound query.
inline constexpr std::string_view kNameSearchClause =
    "id IN (SELECT rowid FROM file_fts WHERE file_fts MATCH ?)";

struct ViewSQL {
    std::string condition;
    std::vector<db::Value> arguments;
    SQLFilter filter;
    // The list's index of the narrow attributes (kind, size, flags, date,
    // folder) when it has one; empty otherwise.
    std::string attributesIndex;

    // Fails with listNotFound for an unknown list and folderNotFound for an
    // unknown scope folder. A filter that does not compile gives an empty
    // view, not an error.
    static ViewSQL make(db::Connection& c, const ViewSpec& view, const Calendar& calendar);

    // With kel_leaf installed for this filter on `c`: when the filter is one
    // residual test whose answers were precomputed and few rows pass it, the
    // condition also names those rows by id, so SQLite reads just them
    // instead of the whole list. The rows selected stay the same.
    void narrowToPrecomputedMatches(db::Connection& c);

    // "SELECT <columns> FROM file WHERE <condition>" followed by `rest`,
    // prepared for this read and bound with the view's arguments. A
    // statement that reads nothing but the narrow attributes of rows that
    // SQLite would find by scanning the list's range of the table reads
    // them from the attributes index instead, a tenth of the pages.
    db::Statement select(db::Connection& c, std::string_view columns,
                         std::string_view rest = {}) const;

    // Whether a statement whose text (columns, condition and the rest)
    // is `sql` reads no column of `file` outside the attributes index.
    static bool readsOnlyAttributes(std::string_view sql);
};

// One view read: compiles the view with the user's calendar and runs
// body(connection, viewSQL) with kel_leaf installed for the view's residual
// tests, on the connection the caller holds. Soon after `cancel` is
// cancelled the read ends with CancellationError: its statements are
// interrupted, kel_leaf stops, and sorts of the body that ask the
// connection (Connection::throwIfCancelled) stop.
template <class F>
auto withViewSQL(db::Connection& c, const ViewSpec& view, const StoreOptions& options, F&& body,
                 const CancellationToken& cancel = {}) {
    return c.withCancellation(cancel, [&] {
        ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
        return LeafFunction::withInstalled(c, sql.filter, options, [&] {
            sql.narrowToPrecomputedMatches(c);
            return body(c, std::as_const(sql));
        });
    });
}

template <class F>
auto Views::performViewRead(const ViewSpec& view, F&& body, const CancellationToken& cancel) {
    return library_.performRead(
        [&](db::Connection& c) { return withViewSQL(c, view, library_.options(), body, cancel); });
}

}  // namespace kel
