// kelprobe view DB LIST [--sort C[,desc]]... [--folders-first] [--files-only]
//   [--search TEXT] [--filter JSON] [--scope FOLDER] [--page N --size K] [--totals]:
// one page of a view of a stored list, with its records, as JSON. FOLDER is
// a folder's path or its number within the list; TEXT is what a search
// field holds; JSON is a filter in the query model's form.
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "model/FileKindNames.h"
#include "model/Text.h"
#include "store/FileStore.h"
#include "store/views/ViewSpec.h"

namespace kel::cli {
namespace {

struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Json recordJson(RowID row, const FileRecord& r) {
    Json out = Json::object();
    out["row"] = row.description();
    out["id"] = r.id;
    out["url"] = r.url.text();
    out["kind"] = std::string(fileKindName(r.kind));
    out["isDirectory"] = r.isDirectory;
    out["isPackage"] = r.isPackage;
    out["scanRoot"] = r.scanRoot.text();
    out["issues"] = r.issues.rawValue;
    out["identity"] = r.identity ? r.identity->toJson() : Json();
    Json values = Json::object();
    for (const auto& [column, cell] : r.values)
        values[std::string(rawValue(column))] = cell.toJson();
    out["values"] = values;
    return out;
}

FolderID scopeFolder(FileStore& store, ListID list, const std::string& text) {
    if (std::optional<int64_t> number = parseInt64(text)) {
        if (*number < 0 || *number > int64_t(0xFFFFFFFF)) throw Usage("bad folder number " + text);
        return FolderID(list, uint32_t(*number));
    }
    std::optional<int64_t> id = store.performRead([&](db::Connection& c) {
        return c.fetchOne<int64_t>("SELECT id FROM folder WHERE list_id = ? AND path = ?",
                                   list.rawValue, FilePath(text));
    });
    if (!id) throw Usage("no folder " + text + " in list " + std::to_string(list.rawValue));
    return FolderID(*id);
}

int probeView(const Arguments& args) {
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: kelprobe view DB LIST [--sort C[,desc]] [--folders-first] "
                     "[--files-only] [--search TEXT] [--filter JSON] [--scope FOLDER] "
                     "[--page N --size K] [--totals]\n");
        return 2;
    }
    try {
        std::optional<int64_t> listNumber = parseInt64(args[1]);
        if (!listNumber) throw Usage("LIST must be a list number");
        auto store = FileStore::open(FilePath(args[0]), FileStore::applicationOptions());
        ViewSpec view;
        view.list = ListID(*listNumber);
        int64_t page = 0, size = 50;
        bool totals = false;
        for (size_t i = 2; i < args.size(); ++i) {
            const std::string& flag = args[i];
            auto next = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw Usage(flag + " needs a value");
                return args[++i];
            };
            if (flag == "--sort") {
                std::string text = next();
                bool ascending = true;
                if (size_t comma = text.find(','); comma != std::string::npos) {
                    std::string direction = text.substr(comma + 1);
                    if (direction != "desc" && direction != "asc")
                        throw Usage("sort direction must be asc or desc");
                    ascending = direction == "asc";
                    text.resize(comma);
                }
                std::optional<ColumnID> column = columnIDFromRawValue(text);
                if (!column) throw Usage("unknown column " + text);
                view.sort.push_back(QuerySort{*column, ascending});
            } else if (flag == "--folders-first") {
                view.foldersFirst = true;
            } else if (flag == "--files-only") {
                view.includeFolderRows = false;
            } else if (flag == "--search") {
                view.nameSearch = ViewSpec::nameSearchFromText(next());
            } else if (flag == "--filter") {
                view.filter = QueryFilter::fromJson(parseJson(next()));
            } else if (flag == "--scope") {
                const std::string& folder = next();
                view.scope = scopeFolder(*store, view.list, folder);
            } else if (flag == "--page" || flag == "--size") {
                std::optional<int64_t> n = parseInt64(next());
                if (!n || *n < 0) throw Usage(flag + " needs a number of 0 or more");
                (flag == "--page" ? page : size) = *n;
            } else if (flag == "--totals") {
                totals = true;
            } else {
                throw Usage("unknown option " + flag);
            }
        }

        std::vector<RowID> ids = store->viewIDs(view);
        const size_t count = ids.size();
        const size_t start = std::min<size_t>(count, size_t(page) * size_t(size));
        const size_t end = std::min<size_t>(count, start + size_t(size));
        std::vector<RowID> pageIDs(ids.begin() + long(start), ids.begin() + long(end));
        std::vector<FileRecord> records = store->records(pageIDs);

        Json out = Json::object();
        out["list"] = view.list.rawValue;
        out["count"] = count;
        out["page"] = page;
        out["size"] = size;
        Json rows = Json::array();
        for (size_t i = 0; i < records.size(); ++i)
            rows.push_back(recordJson(RowID(view.list, uint32_t(records[i].id)), records[i]));
        out["rows"] = rows;
        if (totals) {
            ViewTotals t = store->viewTotals(view);
            out["totals"] = {{"count", t.count}, {"folderRows", t.folderRows}, {"bytes", t.bytes}};
        }
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    } catch (const Usage& e) {
        std::fprintf(stderr, "kelprobe view: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

const Registration registration(
    {"view",
     "DB LIST [--sort C[,desc]] [--folders-first] [--search TEXT] [--filter JSON] "
     "[--scope FOLDER] [--page N --size K] [--totals]",
     "One page of a view of a stored list (records as JSON), with its totals when asked.",
     probeView});

}  // namespace
}  // namespace kel::cli
