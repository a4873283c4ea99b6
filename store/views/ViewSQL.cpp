#include "store/views/ViewSQL.h"
#include "store/db/Value.h"
#include "store/format/CellCodec.h"
#include "store/types/StoredBytes.h"

#include "model/Text.h"
#include "store/types/ListStates.h"

namespace kel {

ViewSQL ViewSQL::make(db::Connection& c, const ViewSpec& view, const Calendar& calendar) {
    ColumnStorageClasses columnTypes = FileStore::columnTypes(c, view.list);

    ViewSQL out;
    std::vector<std::string> clauses;
    clauses.push_back(listRangeCondition(view.list));
    if (!view.includeFolderRows) clauses.push_back("flags & 4 = 0");
    if (view.scope) {
        auto [key, bound] = FileStore::folderKeyRange(c, *view.scope);
        // A folder's order key prefixes the keys of every folder below it,
        // so the range is the scope folder with its whole subtree.
        clauses.push_back("folder_id IN (SELECT id FROM folder WHERE list_id = " +
                          std::to_string(view.list.rawValue) +
                          " AND order_key >= ? AND order_key < ?)");
        out.arguments.push_back(db::Value::blob(std::move(key)));
        out.arguments.push_back(db::Value::blob(std::move(bound)));
    }
    if (view.nameSearch) {
        std::string_view search = trimmedWhiteSpace(*view.nameSearch);
        if (!search.empty()) {
            clauses.push_back("id IN (SELECT rowid FROM file_fts WHERE file_fts MATCH ?)");
            out.arguments.push_back(db::Value::text(std::string(search)));
        }
    }
    if (view.filter) {
        std::shared_ptr<const CompiledQueryFilter::Node> root;
        try {
            root = std::make_shared<const CompiledQueryFilter::Node>(
                compileFilter(*view.filter, view.now, calendar));
        } catch (const FileQueryError&) {
        }
        out.filter = root ? SQLFilter::compile(std::move(root), view.list, columnTypes)
                          : SQLFilter::failed();
    }
    if (out.filter.sql != "1") {
        clauses.push_back(out.filter.sql);
        out.arguments.insert(out.arguments.end(), out.filter.arguments.begin(),
                             out.filter.arguments.end());
    }
    for (size_t i = 0; i < clauses.size(); ++i) {
        if (i) out.condition += " AND ";
        out.condition += clauses[i];
    }
    return out;
}

db::Statement ViewSQL::select(db::Connection& c, std::string_view columns,
                              std::string_view rest) const {
    std::string sql = "SELECT ";
    sql += columns;
    sql += " FROM file WHERE ";
    sql += condition;
    sql += rest;
    db::Statement s = c.prepare(sql);
    db::bindValues(s, arguments);
    return s;
}

}  // namespace kel
