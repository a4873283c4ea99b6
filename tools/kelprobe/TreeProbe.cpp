// kelprobe tree DB LIST [FOLDER] [view options] [--matches]: the outline of
// a stored list as JSON: its top folders, or the children of FOLDER (its
// subfolders and files in the view's order), or with --matches the folders
// holding rows of the view with their counts.
// kelprobe top DB LIST [--folder FOLDER] [--children] [--limit N]: the
// largest folders by stored total bytes.
// FOLDER is a folder's path or its number within the list; the view
// options are those of `kelprobe view`.
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "cli/StoreJson.h"
#include "cli/ViewOptions.h"

namespace kel::cli {
namespace {

// Maps an exception to the exit code for both commands: 2 for a UsageError, 1 for others. The type
// test needs the original object, so handlers must catch by reference and pass that on; a copy
// made as std::exception would end up as code 1. The command's name appears just in usage errors.
int failed(const char* command, const std::exception& e) {
    if (dynamic_cast<const UsageError*>(&e)) {
        std::fprintf(stderr, "kelprobe %s: %s\n", command, e.what());
        return 2;
    }
    std::fprintf(stderr, "kelprobe: %s\n", e.what());
    return 1;
}

Json foldersJson(const std::vector<FolderNode>& nodes) {
    Json out = Json::array();
    for (const FolderNode& node : nodes) out.push_back(folderJson(node));
    return out;
}

// Works in two passes. The first gathers the file rows and fetches their records in one call; the
// second walks the entries again and looks each file up by id. The output thus follows the order
// of the entries, whatever order the records came back in.
Json childrenJson(FileStore& store, const std::vector<TreeEntry>& entries) {
    std::vector<RowID> rows;
    for (const TreeEntry& e : entries)
        if (std::optional<RowID> row = e.fileRow()) rows.push_back(*row);
    // Keyed by the record's id, which must equal the record part of the RowID, since the lookup
    // below uses that.
    std::unordered_map<int64_t, FileRecord> records;
    // Asks for the two columns printed below. Printing another column means adding it here as
    // well.
    for (FileRecord& r : store.views().recordsWithColumns(rows, {ColumnID::name, ColumnID::size}))
        records.emplace(r.id, std::move(r));

    Json out = Json::array();
    for (const TreeEntry& e : entries) {
        if (const FolderNode* node = e.folderNode()) {
            Json folder = folderJson(*node);
            folder["entry"] = "folder";
            out.push_back(std::move(folder));
            continue;
        }
        // An entry without a folder node is taken to be a file, and its row is dereferenced
        // without a test; this relies on an entry being one or the other.
        const RowID row = *e.fileRow();
        Json file = Json::object();
        file["entry"] = "file";
        file["row"] = row.description();
        auto r = records.find(int64_t(row.record()));
        // A file whose record was not returned is still listed, with its row but without name and
        // size. That differs from a record that has no size, which prints "size" as null.
        if (r != records.end()) {
            file["name"] = lossyUtf8(r->second.name());
            std::optional<int64_t> size = r->second.size();
            file["size"] = size ? Json(*size) : Json();
        }
        out.push_back(std::move(file));
    }
    return out;
}

int probeTree(const Arguments& args) {
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: kelprobe tree DB LIST [FOLDER] [--sort C[,desc]] [--folders-first] "
                     "[--search TEXT] [--filter JSON] [--matches]\n");
        return 2;
    }
    try {
        ViewSpec view;
        view.list = listNumber(args[1]);
        // Opened before the options are read because takeViewOption and folderOfList need the
        // store. A wrong option is therefore reported after the database has been opened, and a
        // database that fails to open hides it.
        auto store = FileStore::open(FilePath(args[0]), FileStore::applicationOptions());
        std::optional<std::string> folderText;
        bool matches = false;
        for (size_t i = 2; i < args.size(); ++i) {
            // View options get the first try, so an argument accepted there cannot be mistaken for
            // FOLDER.
            if (takeViewOption(*store, view, args, i)) continue;
            if (args[i] == "--matches")
                matches = true;
            else if (!folderText && args[i].rfind("--", 0) != 0)
                folderText = args[i];
            else
                throw UsageError("unknown option " + args[i]);
        }

        Json out = Json::object();
        out["list"] = view.list.rawValue;
        if (matches) {
            // With --matches, FOLDER narrows the view and does not select whose children to print.
            // It is assigned after the options loop, so it replaces a scope already set in the
            // view.
            if (folderText) view.scope = folderOfList(*store, view.list, *folderText);
            Json rows = Json::array();
            for (const FolderMatch& m : store->views().folderMatches(view)) {
                Json folder = folderJson(m.folder);
                folder["directMatches"] = m.directMatches;
                folder["totalMatches"] = m.totalMatches;
                folder["totalMatchedBytes"] = m.totalMatchedBytes;
                rows.push_back(std::move(folder));
            }
            out["matches"] = rows;
        } else if (!folderText) {
            store->lists().info(view.list);  // an unknown list is an error, not an empty tree
            out["folders"] = foldersJson(store->folders().rootFolders(view.list));
        } else {
            const FolderID folder = folderOfList(*store, view.list, *folderText);
            out["folder"] = folderJson(store->folders().folder(folder));
            // The view is passed along with the folder, so the sort and filter options shape this
            // listing; the top folders printed above take just the list.
            out["children"] = childrenJson(*store, store->views().treeChildren(view, folder));
        }
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        return failed("tree", e);
    }
}

int probeTop(const Arguments& args) {
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: kelprobe top DB LIST [--folder FOLDER] [--children] [--limit N]\n");
        return 2;
    }
    try {
        const ListID list = listNumber(args[1]);
        auto store = FileStore::open(FilePath(args[0]), FileStore::applicationOptions());
        std::optional<FolderID> folder;
        bool children = false;
        int64_t limit = 10;
        for (size_t i = 2; i < args.size(); ++i) {
            const std::string& flag = args[i];
            // Captures i by reference and moves it onto the value, so the loop's own increment
            // then steps past it. For --limit at index 2 it returns args[3] and the loop goes on
            // at 4. The flag variable still refers to the option itself, so the error names the
            // right one.
            auto next = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw UsageError(flag + " needs a value");
                return args[++i];
            };
            if (flag == "--folder") {
                // Resolved as soon as it is read, so an unknown folder stops the command before
                // later options are looked at.
                folder = folderOfList(*store, list, next());
            } else if (flag == "--children") {
                children = true;
            } else if (flag == "--limit") {
                std::optional<int64_t> n = parseInt64(next());
                if (!n) throw UsageError("--limit needs a number");
                limit = *n;
            } else {
                throw UsageError("unknown option " + flag);
            }
        }
        // Called for its error on an unknown list; the result is dropped. With a folder given,
        // folderOfList has already been asked about this list.
        if (!folder) store->lists().info(list);
        Json out = Json::object();
        out["list"] = list.rawValue;
        // An empty folder means the whole list. With a folder, the children flag chooses between
        // its subtree and its direct children.
        out["folders"] = foldersJson(store->views().topFolders(folder, list, limit, children));
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        return failed("top", e);
    }
}

const Registration tree(
    {"tree",
     "DB LIST [FOLDER] [--sort C[,desc]] [--folders-first] [--search TEXT] [--filter JSON] "
     "[--matches]",
     "The top folders of a stored list, or FOLDER's children in the view's order, or the "
     "folders holding rows of the view (--matches), as JSON.",
     probeTree});
const Registration top({"top", "DB LIST [--folder FOLDER] [--children] [--limit N]",
                        "The largest folders of a list (or of a folder's subtree, or its children) "
                        "by total bytes, as JSON.",
                        probeTop});

}  // namespace
}  // namespace kel::cli
