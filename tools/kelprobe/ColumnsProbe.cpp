// kelprobe columns: the registry as JSON.
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "model/Column.h"

namespace kel::cli {
namespace {

// Prints the column registry as a JSON array in the order the registry gives, one row per column,
// taking no notice of arguments.
int probeColumns(const Arguments&) {
    Json out = Json::array();
    for (const ColumnDescriptor& d : ColumnRegistry::all()) {
        Json row = Json::object();
        row["id"] = std::string(rawValue(d.id));
        row["title"] = std::string(d.title);
        // A column without such a title gets null, so the key is present in each row and readers
        // needn't test for it.
        row["legacyExportTitle"] =
            d.legacyExportTitle ? Json(std::string(*d.legacyExportTitle)) : Json();
        row["type"] = std::string(rawValue(d.type));
        row["group"] = std::string(rawValue(d.group));
        out.push_back(std::move(row));
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration({"columns", "", "The column registry as JSON.", probeColumns});

}  // namespace
}  // namespace kel::cli
