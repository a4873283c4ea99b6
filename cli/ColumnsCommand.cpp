// kelvane columns: the column registry as a table.
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "model/Column.h"

namespace kel::cli {
namespace {

// Prints one row per registry entry under a heading whose widths match the rows' format. Arguments
// are refused with the usage on stderr and exit code 2.
int runColumns(const Arguments& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: kelvane columns\n");
        return 2;
    }
    std::printf("%-4s %-26s %-20s %-9s %s\n", "No.", "Column", "Title", "Type", "Group");
    for (const ColumnDescriptor& d : ColumnRegistry::all()) {
        std::string_view id = rawValue(d.id), type = rawValue(d.type), group = rawValue(d.group);
        // A string_view need not end in a zero byte, so each length is passed as the precision.
        // The widths are minimums: longer text pushes the row along uncut.
        std::printf("%-4zu %-26.*s %-20.*s %-9.*s %.*s\n", index(d.id), int(id.size()), id.data(),
                    int(d.title.size()), d.title.data(), int(type.size()), type.data(),
                    int(group.size()), group.data());
    }
    return 0;
}

constexpr std::string_view kHelp =
    "examples:\n"
    "  kelvane columns\n";

const Registration registration({"columns", "", "Lists the 71 metadata columns in registry order.",
                                 runColumns, kHelp});

}  // namespace
}  // namespace kel::cli
