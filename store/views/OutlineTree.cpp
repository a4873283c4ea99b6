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
// One statement returns the entries with their sort values; they are
// ordered in memory exactly as SQLite's ORDER BY would order them
// (SortedRows), which keeps a folder of a hundred thousand files quick.
#include "model/Text.h"
#include "store/format/IdentifierList.h"
#include "store/types/StoredBytes.h"
#include "store/views/SortedRows.h"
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

}  // namespace

std::vector<TreeEntry> FileStore::treeChildren(const ViewSpec& view, FolderID folder,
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

std::vector<TreeEntry> FileStore::outlineChildren(bool narrowing,
                                                  const std::unordered_set<FolderID>* matching,
                                                  const ViewSpec& childView, FolderID folder,
                                                  db::Connection& c, const ViewSpec& view,
                                                  const ViewSQL& childSQL) {
    std::optional<std::string> restriction;
    if (narrowing) {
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

    // Sort values s0, s1, … on both sides, then the sort keys in the order
    // of the ORDER BY they stand for: "isfile" under folders-first; per key
    // its value (for every column but the name, entries without a value
    // last); "isfile" again, then the identifier as the rows' own tie-break.
    std::string folderSelect = "f.id AS eid, 0 AS isfile";
    std::string fileSelect = "id, 1";
    std::string keyColumns;
    std::vector<SortedRows::Key> keys;
    if (view.foldersFirst) {
        keyColumns += ", isfile";
        keys.push_back({false, false});
    }
    for (size_t i = 0; i < view.sort.size(); ++i) {
        const QuerySort& key = view.sort[i];
        const SortExpressions e = sortExpressions(key.column);
        const std::string name = "s" + std::to_string(i);
        folderSelect += ", " + e.folder + " AS " + name;
        fileSelect += ", " + e.file;
        keyColumns += ", " + name;
        keys.push_back({!key.ascending, key.column != ColumnID::name});
    }
    keyColumns += ", isfile";
    keys.push_back({false, false});
    const int isFileColumn = int(keys.size());

    std::string folderCondition = "f.parent_id = ?";
    if (restriction) folderCondition += " AND f.id IN (SELECT value FROM json_each(?))";
    db::Statement s = c.prepare("SELECT eid" + keyColumns + " FROM (\n  SELECT " + folderSelect +
                                " FROM folder f LEFT JOIN file r ON r.id = f.row_id WHERE " +
                                folderCondition + "\n  UNION ALL\n  SELECT " + fileSelect +
                                " FROM file WHERE folder_id = ? AND " + childSQL.condition + "\n)");
    int parameter = 1;
    s.bindInt64(parameter++, folder.rawValue);
    if (restriction) s.bindText(parameter++, *restriction);
    s.bindInt64(parameter++, folder.rawValue);
    db::bindValues(s, childSQL.arguments, parameter);

    SortedRows rows(std::move(keys));
    std::vector<int64_t> ids;
    std::vector<bool> isFile;
    std::vector<FolderID> folders;
    while (s.step()) {
        db::Row row = s.row();
        const int64_t id = row.int64(0);
        const bool file = row.int64(isFileColumn) == 1;
        ids.push_back(id);
        isFile.push_back(file);
        if (!file) folders.emplace_back(id);
        rows.add(row);
    }

    std::unordered_map<FolderID, FolderNode> nodes = fetchFolders(c, folders);
    std::vector<TreeEntry> entries;
    entries.reserve(ids.size());
    for (uint32_t i : rows.sortedPositions()) {
        if (isFile[i]) {
            entries.push_back(TreeEntry::file(RowID(ids[i])));
            continue;
        }
        // A folder whose node can't be read back is left out.
        auto node = nodes.find(FolderID(ids[i]));
        if (node != nodes.end()) entries.push_back(TreeEntry::folder(std::move(node->second)));
    }
    return entries;
}

}  // namespace kel
