#include "store/views/ViewSQL.h"
#include "store/db/Value.h"
#include "store/folders/Folders.h"
#include "store/format/CellCodec.h"
#include "store/types/StoredBytes.h"

#include <cctype>
#include <set>
#include <variant>

#include "model/Text.h"
#include "store/library/PerListIndexes.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"

namespace kel {

namespace {

// The rows in a folder's subtree: a folder's order key prefixes the keys of
// every folder below it. `indexed` false keeps SQLite from reading the rows
// through the folder index, for a condition that names its rows by id.
std::string scopeClause(ListID list, bool indexed = true) {
    return std::string(indexed ? "" : "+") +
           "folder_id IN (SELECT id FROM folder WHERE list_id = " + std::to_string(list.rawValue) +
           " AND order_key >= ? AND order_key < ?)";
}

// Whether two compiled tests decide every cell alike: the registration a
// read finds on its connection must be the one made for its own filter.
bool sameColumnTest(const ColumnTest& a, const ColumnTest& b) {
    if (a.column != b.column || a.test.index() != b.test.index()) return false;
    if (const auto* x = std::get_if<ColumnTest::Text>(&a.test)) {
        const auto& y = std::get<ColumnTest::Text>(b.test);
        return x->op == y.op && x->operand == y.operand && x->caseSensitive == y.caseSensitive;
    }
    if (const auto* x = std::get_if<ColumnTest::Compare>(&a.test)) {
        const auto& y = std::get<ColumnTest::Compare>(b.test);
        return x->op == y.op && x->value == y.value && x->upperValue == y.upperValue &&
               x->caseSensitive == y.caseSensitive;
    }
    if (const auto* x = std::get_if<ColumnTest::Empty>(&a.test))
        return x->isEmpty == std::get<ColumnTest::Empty>(b.test).isEmpty;
    return std::get<ColumnTest::Regex>(a.test).regex == std::get<ColumnTest::Regex>(b.test).regex;
}

}  // namespace

ViewSQL ViewSQL::make(db::Connection& c, const ViewSpec& view, const Calendar& calendar) {
    ColumnStorageClasses columnTypes = Views::columnTypes(c, view.list);

    ViewSQL out;
    if (const std::string index = perListIndexName(view.list, kAttributesIndex);
        c.indexExists(index))
        out.attributesIndex = index;
    std::vector<std::string> clauses;
    clauses.push_back(listRangeCondition(view.list));
    if (!view.includeFolderRows) clauses.push_back("flags & 4 = 0");
    if (view.scope) {
        auto [key, bound] = Folders::folderKeyRange(c, *view.scope);
        // A folder's order key prefixes the keys of every folder below it,
        // so the range is the scope folder with its whole subtree.
        clauses.push_back(scopeClause(view.list));
        out.arguments.push_back(db::Value::blob(std::move(key)));
        out.arguments.push_back(db::Value::blob(std::move(bound)));
    }
    if (view.nameSearch) {
        std::string_view search = trimmedWhiteSpace(*view.nameSearch);
        std::optional<ViewSpec::SplitNameSearch> split = ViewSpec::splitNameSearch(search);
        if (!split) split = ViewSpec::SplitNameSearch{std::string(search), {}};
        if (!split->match.empty()) {
            clauses.emplace_back(kNameSearchClause);
            out.arguments.push_back(db::Value::text(std::move(split->match)));
        }
        // Words of punctuation alone, which the index can't find: the name
        // holds them somewhere (punctuation has no case to fold).
        for (std::string& literal : split->literals) {
            clauses.push_back("instr(c_name, ?) > 0");
            out.arguments.push_back(db::Value::text(std::move(literal)));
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

void ViewSQL::narrowToPrecomputedMatches(db::Connection& c) {
    if (!filter.list || filter.tests.size() != 1 || !filter.groups.empty()) return;
    if (filter.sql != "kel_leaf(0, id, " + storedColumnName(filter.tests[0].column) + ")") return;
    const LeafFunction::Context* context = LeafFunction::installedContext(c);
    if (!context || context->testCount() != 1 || !sameColumnTest(context->test(0), filter.tests[0]))
        return;
    const std::vector<uint64_t>* bits = context->precomputedBits(0);
    if (!bits) return;
    // Each named row costs SQLite one lookup by id, even where a scope's
    // folders would have led it to fewer rows. Naming at most one row in 64
    // bounds that cost to a small part of the scan the precomputation made.
    size_t matches = 0;
    for (uint64_t word : *bits) matches += size_t(__builtin_popcountll(word));
    if (matches > bits->size()) return;
    std::string ids = "[";
    const int64_t first = listLowerBound(*filter.list);
    for (size_t w = 0; w < bits->size(); ++w) {
        for (uint64_t word = (*bits)[w]; word != 0; word &= word - 1) {
            if (ids.size() > 1) ids += ',';
            ids += std::to_string(first + int64_t(w * 64 + size_t(__builtin_ctzll(word))));
        }
    }
    ids += ']';
    // Named rows are read by id, never through a scope's folders.
    const std::string scope = " AND " + scopeClause(*filter.list);
    if (size_t at = condition.find(scope); at != std::string::npos)
        condition.replace(at, scope.size(), " AND " + scopeClause(*filter.list, false));
    condition += " AND id IN (SELECT value FROM json_each(?))";
    arguments.push_back(db::Value::text(std::move(ids)));
}

bool ViewSQL::readsOnlyAttributes(std::string_view sql) {
    // The columns of `file` a view statement may name; the others are the
    // stored cells ("c_" + a column) and the fixed columns below.
    static const std::set<std::string_view> covered = {"id",     "kind",      "c_size",
                                                       "c_date", "folder_id", "flags"};
    static const std::set<std::string_view> uncovered = {"root",  "ext", "name_key", "url",
                                                         "inode", "vol", "kel_leaf", "kel_group"};
    auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    for (size_t i = 0; i < sql.size();) {
        if (sql[i] == '\'') {
            // A quoted text (typeof's answers): no column in it.
            size_t end = sql.find('\'', i + 1);
            i = end == std::string_view::npos ? sql.size() : end + 1;
            continue;
        }
        if (!word(sql[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < sql.size() && word(sql[end])) ++end;
        const std::string_view token = sql.substr(i, end - i);
        i = end;
        if (covered.count(token)) continue;
        if (uncovered.count(token) || token.substr(0, 2) == "c_") return false;
    }
    return true;
}

db::Statement ViewSQL::select(db::Connection& c, std::string_view columns,
                              std::string_view rest) const {
    std::string sql = "SELECT ";
    sql += columns;
    sql += " FROM file";
    const size_t from = sql.size();
    sql += " WHERE ";
    sql += condition;
    sql += rest;
    // Rows found another way (by kind, through the scope's folders, by the
    // name search's ids) are left to the planner.
    if (!attributesIndex.empty() && condition.find("kind IN") == std::string::npos &&
        condition.find("folder_id IN") == std::string::npos &&
        condition.find("json_each") == std::string::npos &&
        condition.find("file_fts") == std::string::npos && readsOnlyAttributes(sql)) {
        try {
            std::string indexed = sql;
            indexed.insert(from, " INDEXED BY " + attributesIndex);
            db::Statement s = c.prepare(indexed);
            db::bindValues(s, arguments);
            return s;
        } catch (const db::DatabaseError&) {
            // an index of that name that can't serve: read the table
        }
    }
    db::Statement s = c.prepare(sql);
    db::bindValues(s, arguments);
    return s;
}

ColumnStorageClasses Views::columnTypes(db::Connection& c, ListID list) {
    db::StatementLease s = c.query("SELECT column_types FROM list WHERE id = ?", list.rawValue);
    if (!s.step() || s.row().isNull(0)) throw FileStoreError::listNotFound(list);
    return ColumnStorageClasses::fromBlob(s.row().blobView(0));
}

}  // namespace kel
