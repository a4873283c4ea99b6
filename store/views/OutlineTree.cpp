// The children of one folder in the outline tree: its subfolders (from the
// `folder` table) and its files that pass the view (from `file`), mixed
// into one order that follows the view's sort. By name or path they sort by
// their name keys. Otherwise a folder sorts by its own row's value when it
// was listed with one, else by its totals (newest date, total bytes, total
// files); entries without a value for a key come after those with one in
// both directions; the last tie-break is the entry's identifier, so the
// order is total and repeatable. A view that
// narrows shows only the subfolders whose subtree holds a match.
//
// Two statements, one for the subfolders and one for the files, return
// the entries with their sort values; they are ordered in memory exactly
// as SQLite's ORDER BY would order them (SortedRows), which keeps a folder
// of a hundred thousand files quick. The files' values come from the
// list's index of a folder's attributes where it holds them all; by name,
// a wide folder's files take their order from the list's kept name order
// instead of reading every name key from the table.
#include "model/Text.h"
#include "store/folders/Folders.h"
#include "store/format/IdentifierList.h"
#include "store/library/PerListIndexes.h"
#include "store/types/StoredBytes.h"
#include "store/views/SortedRows.h"
#include "store/views/StoredViewOrders.h"
#include "store/views/ViewSQL.h"

namespace kel {

namespace {

// A filter, or a name search with something left after trimming. A scope
// does not narrow: the outline shows one folder's children anyway.
bool narrows(const ViewSpec& view) {
    if (view.filter) return true;
    return view.nameSearch && !trimmedWhiteSpace(*view.nameSearch).empty();
}

// What a folder sorts by when it has no value of its own in its row.
std::string folderFallback(ColumnID column) {
    switch (column) {
        case ColumnID::date:
            return "f.newest_modified";
        case ColumnID::size:
            return "f.total_bytes";
        case ColumnID::folderFilesCount:
            return "f.total_files";
        default:
            return "NULL";
    }
}

struct SortExpressions {
    std::string folder;
    std::string file;
};

SortExpressions sortExpressions(ColumnID column) {
    // The children of one folder share its path, so by path they order as
    // the list's path order orders a folder's rows: by their name keys (the
    // text comparison's case folding), not by the path's raw bytes.
    if (column == ColumnID::name || column == ColumnID::path) return {"f.name_key", "name_key"};
    const std::string& stored = storedColumnName(column);
    return {"coalesce(r." + stored + ", " + folderFallback(column) + ")", stored};
}

// Whether any folder has `folder` as its parent.
bool hasSubfolders(db::Connection& c, FolderID folder) {
    return c.fetchOne<int64_t>("SELECT 1 FROM folder WHERE parent_id = ? LIMIT 1", folder.rawValue)
        .has_value();
}

// The statement "SELECT <columns> FROM file WHERE folder_id = ? AND
// <condition>", its folder the first parameter and the view's arguments
// after it. When it reads nothing but the narrow attributes, it reads them
// from the list's index of a folder's attributes: a wide folder's rows lie
// all over the table, while their index entries lie side by side.
db::Statement folderFilesStatement(db::Connection& c, ListID list, const ViewSQL& sql,
                                   const std::string& columns) {
    const std::string where = " WHERE folder_id = ? AND " + sql.condition;
    const std::string index = perListIndexName(list, kFolderAttributesIndex);
    // Rows named by id or by the name search are left to the planner.
    if (sql.condition.find("json_each") == std::string::npos &&
        sql.condition.find("file_fts") == std::string::npos &&
        ViewSQL::readsOnlyAttributes(columns + where) && c.indexExists(index)) {
        try {
            return c.prepare("SELECT " + columns + " FROM file INDEXED BY " + index + where);
        } catch (const db::DatabaseError&) {
            // an index of that name that can't serve: read the table
        }
    }
    return c.prepare("SELECT " + columns + " FROM file" + where);
}

// The folder's files that pass the view, by name key then id, from their
// places in the list's kept name order: for a view sorted by name (or
// path) ascending alone, in a folder wide enough that reading the kept
// order of the whole list costs less than reading the files' name keys.
// Nothing otherwise, or when the kept order is missing, stale, or lacks
// one of the files.
std::optional<std::vector<int64_t>> filesByNamePlace(db::Connection& c, const ViewSpec& view,
                                                     const ViewSQL& sql, FolderID folder) {
    if (view.sort.size() != 1 || !view.sort[0].ascending) return std::nullopt;
    if (view.sort[0].column != ColumnID::name && view.sort[0].column != ColumnID::path)
        return std::nullopt;
    // The files of the folder and below against the rows of the list.
    const std::optional<int64_t> below =
        c.fetchOne<int64_t>("SELECT total_files FROM folder WHERE id = ?", folder.rawValue);
    const std::optional<int64_t> listRows =
        c.fetchOne<int64_t>("SELECT file_count FROM list WHERE id = ?", folder.list().rawValue);
    if (!below || !listRows || *below < 4096 || *below * 16 < *listRows) return std::nullopt;

    db::Statement s = folderFilesStatement(c, folder.list(), sql, "id");
    s.bindInt64(1, folder.rawValue);
    db::bindValues(s, sql.arguments, 2);
    std::vector<int64_t> files;
    while (s.step()) files.push_back(s.row().int64(0));
    const std::optional<std::vector<uint32_t>> places = storedNamePlaces(c, folder.list());
    if (!places) return std::nullopt;
    std::vector<uint64_t> placed;
    placed.reserve(files.size());
    for (int64_t id : files) {
        const uint32_t record = RowID(id).record();
        if (record >= places->size() || (*places)[record] == kNoNamePlace) return std::nullopt;
        placed.push_back((*places)[record]);
    }
    std::vector<int64_t> sorted;
    sorted.reserve(files.size());
    for (uint32_t i : ascendingPositions(placed)) sorted.push_back(files[i]);
    return sorted;
}

}  // namespace

std::vector<TreeEntry> Views::treeChildren(const ViewSpec& view, FolderID folder,
                                           const std::unordered_set<FolderID>* matching) {
    ViewSpec child = view;
    child.list = folder.list();
    child.scope.reset();
    // Folders come from the folder table, never as rows among the files.
    child.includeFolderRows = false;
    const bool narrowing = narrows(view);
    return performViewRead(child, [&](db::Connection& c, const ViewSQL& sql) {
        return outlineChildren(narrowing, matching, child, folder, c, view, sql);
    });
}

std::vector<TreeEntry> Views::outlineChildren(bool narrowing,
                                              const std::unordered_set<FolderID>* matching,
                                              const ViewSpec& childView, FolderID folder,
                                              db::Connection& c, const ViewSpec& view,
                                              const ViewSQL& childSQL) {
    std::optional<std::string> restriction;
    // A folder without subfolders has none to narrow to: the count of
    // matches below it would be read for nothing (an unknown folder still
    // fails as counting would have).
    if (narrowing && !hasSubfolders(c, folder)) {
        if (!matching) Folders::folderKeyRange(c, folder);
    } else if (narrowing) {
        if (matching) {
            restriction = identifierArrayJSON(*matching);
        } else {
            ViewSpec scoped = childView;
            scoped.scope = folder;
            std::vector<FolderID> found;
            for (const auto& [id, counts] : matchCounts(c, scoped))
                if (counts.total >= 1) found.push_back(id);
            restriction = identifierArrayJSON(found);
        }
    }

    // Both statements return the entry's identifier, then the sort keys in
    // the order of the ORDER BY they stand for: "isfile" under
    // folders-first; per key its value (for every column but the name,
    // entries without a value last); "isfile" again, then the identifier
    // as the rows' own tie-break.
    std::string folderSelect = "f.id";
    std::string fileSelect = "id";
    std::vector<SortedRows::Key> keys;
    if (view.foldersFirst) {
        folderSelect += ", 0";
        fileSelect += ", 1";
        keys.push_back({false, false});
    }
    for (const QuerySort& key : view.sort) {
        const SortExpressions e = sortExpressions(key.column);
        folderSelect += ", " + e.folder;
        fileSelect += ", " + e.file;
        keys.push_back({!key.ascending, key.column != ColumnID::name});
    }
    folderSelect += ", 0";
    fileSelect += ", 1";
    keys.push_back({false, false});
    const int isFileColumn = int(keys.size());

    std::string folderCondition = "f.parent_id = ?";
    if (restriction) folderCondition += " AND f.id IN (SELECT value FROM json_each(?))";
    db::Statement folders =
        c.prepare("SELECT " + folderSelect +
                  " FROM folder f LEFT JOIN file r ON r.id = f.row_id WHERE " + folderCondition);
    folders.bindInt64(1, folder.rawValue);
    if (restriction) folders.bindText(2, *restriction);

    SortedRows rows(std::move(keys));
    std::vector<int64_t> ids;
    std::vector<bool> isFile;
    std::vector<FolderID> subfolders;
    auto add = [&](db::Statement& s) {
        while (s.step()) {
            db::Row row = s.row();
            const int64_t id = row.int64(0);
            const bool file = row.int64(isFileColumn) == 1;
            ids.push_back(id);
            isFile.push_back(file);
            if (!file) subfolders.emplace_back(id);
            rows.add(row);
        }
    };
    add(folders);
    // By name, the files of a wide folder sort by their places in the
    // list's kept name order, where their name keys would be read from
    // rows all over the table; subfolders mixed among them need the keys.
    std::optional<std::vector<int64_t>> filesByName;
    if (view.foldersFirst || subfolders.empty())
        filesByName = filesByNamePlace(c, view, childSQL, folder);
    if (!filesByName) {
        db::Statement files = folderFilesStatement(c, childView.list, childSQL, fileSelect);
        files.bindInt64(1, folder.rawValue);
        db::bindValues(files, childSQL.arguments, 2);
        add(files);
    }

    std::unordered_map<FolderID, FolderNode> nodes = Folders::fetchFolders(c, subfolders);
    std::vector<TreeEntry> entries;
    entries.reserve(ids.size() + (filesByName ? filesByName->size() : 0));
    for (uint32_t i : rows.sortedPositions()) {
        if (isFile[i]) {
            entries.push_back(TreeEntry::file(RowID(ids[i])));
            continue;
        }
        // A folder whose node can't be read back is left out.
        auto node = nodes.find(FolderID(ids[i]));
        if (node != nodes.end()) entries.push_back(TreeEntry::folder(std::move(node->second)));
    }
    if (filesByName)
        for (int64_t id : *filesByName) entries.push_back(TreeEntry::file(RowID(id)));
    return entries;
}

}  // namespace kel
