// kelprobe view DB LIST [--sort C[,desc]]... [--folders-first] [--files-only]
//   [--search TEXT] [--filter JSON] [--scope FOLDER] [--page N --size K] [--totals]:
// one page of a view of a stored list, with its records, as JSON. FOLDER is
// a folder's path or its number within the list; TEXT is what a search
// field holds; JSON is a filter in the query model's form.
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "cli/ViewOptions.h"
#include "model/FileKindNames.h"
#include "model/Text.h"
#include "store/FileStore.h"
#include "store/views/ViewSpec.h"

namespace kel::cli {
namespace {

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

int probeView(const Arguments& args) {
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: kelprobe view DB LIST [--sort C[,desc]] [--folders-first] "
                     "[--files-only] [--search TEXT] [--filter JSON] [--scope FOLDER] "
                     "[--page N --size K] [--totals]\n");
        return 2;
    }
    try {
        ViewSpec view;
        view.list = listNumber(args[1]);
        auto store = FileStore::open(FilePath(args[0]), FileStore::applicationOptions());
        int64_t page = 0, size = 50;
        bool totals = false;
        for (size_t i = 2; i < args.size(); ++i) {
            const std::string& flag = args[i];
            if (takeViewOption(*store, view, args, i)) continue;
            if (flag == "--page" || flag == "--size") {
                if (i + 1 >= args.size()) throw UsageError(flag + " needs a value");
                std::optional<int64_t> n = parseInt64(args[++i]);
                if (!n || *n < 0) throw UsageError(flag + " needs a number of 0 or more");
                (flag == "--page" ? page : size) = *n;
            } else if (flag == "--totals") {
                totals = true;
            } else {
                throw UsageError("unknown option " + flag);
            }
        }

        std::vector<RowID> ids = store->views().viewIDs(view);
        const size_t count = ids.size();
        // A page past the end is empty, however large its number: the
        // product is never formed when it would wrap around.
        const size_t start = size == 0 || size_t(page) >= (count + size_t(size) - 1) / size_t(size)
                                 ? count
                                 : size_t(page) * size_t(size);
        const size_t end = std::min<size_t>(count, start + size_t(size));
        std::vector<RowID> pageIDs(ids.begin() + long(start), ids.begin() + long(end));
        std::vector<FileRecord> records = store->views().records(pageIDs);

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
            ViewTotals t = store->views().viewTotals(view);
            out["totals"] = {{"count", t.count}, {"folderRows", t.folderRows}, {"bytes", t.bytes}};
        }
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    } catch (const UsageError& e) {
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
