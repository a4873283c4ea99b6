// kelprobe columns-plan --mode list|tree [--layout JSON] [--sort C[,desc]]:
// the header sections a bound table would show for a column layout (the
// default one unless given), in order, each with its title, width, minimum,
// resize mode, alignment, tool tip and first sort direction, and which
// section carries the sort indicator.
#include <cstdio>
#include <string>

#include "app/list/TableColumnPlan.h"
#include "cli/CommandRegistry.h"

namespace kel::cli {
namespace {

// Works out the header sections for a column layout and prints them as JSON, without creating a
// table. probeColumnsPlan reads the options, has plannedColumns build the sections for the chosen
// mode and copies each into an entry, noting on the way which one matches the sort column. The
// mode is required, while the layout falls back to the default and the sort may be left out.
constexpr const char* kUsage =
    "usage: kelprobe columns-plan --mode list|tree [--layout JSON] [--sort COLUMN[,desc]]\n";

// Splits at the first comma: "size,desc" gives the column "size" descending, and "size" or
// "size,asc" gives ascending. Any other direction is refused, including the empty one in "size,".
// An unknown column also gives no value.
std::optional<QuerySort> sortArgument(const std::string& text) {
    std::string column = text;
    bool ascending = true;
    if (auto comma = text.find(','); comma != std::string::npos) {
        column = text.substr(0, comma);
        const std::string direction = text.substr(comma + 1);
        if (direction == "desc")
            ascending = false;
        else if (direction != "asc")
            return std::nullopt;
    }
    auto id = columnIDFromRawValue(column);
    if (!id) return std::nullopt;
    return QuerySort{*id, ascending};
}

int probeColumnsPlan(const Arguments& args) {
    std::optional<TableColumnsMode> mode;
    ColumnLayout layout = ColumnLayout::defaultLayout();
    std::optional<QuerySort> sort;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that stands last without its value matches none of the branches below and ends
        // in the usage message.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--mode" && hasValue) {
            const std::string value = args[++i];
            if (value == "list")
                mode = TableColumnsMode::list;
            else if (value == "tree")
                mode = TableColumnsMode::tree;
            else
                return std::fputs(kUsage, stderr), 2;
        } else if (args[i] == "--layout" && hasValue) {
            // A layout that can't be read exits with 1 and the reason, unlike the malformed
            // options around it, which exit with 2 and the usage text.
            try {
                layout = ColumnLayout::fromJsonText(args[++i]);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "The layout couldn't be read.\n%s\n", error.what());
                return 1;
            }
        } else if (args[i] == "--sort" && hasValue) {
            sort = sortArgument(args[++i]);
            if (!sort) return std::fputs(kUsage, stderr), 2;
        } else {
            return std::fputs(kUsage, stderr), 2;
        }
    }
    if (!mode) return std::fputs(kUsage, stderr), 2;

    const std::vector<TableSectionPlan> plan = plannedColumns(layout, *mode);
    Json sections = Json::array();
    // Stays null when no sort was asked for or when the sorted column has no section in this plan.
    Json indicator;
    for (const TableSectionPlan& look : plan) {
        Json entry = Json::object();
        entry["identifier"] = look.identifier;
        entry["title"] = look.title;
        // The width is passed through sectionWidth together with the minimum, so it can differ
        // from the width held in the plan.
        entry["width"] = sectionWidth(look.width, look.minimumWidth);
        entry["minimumWidth"] = look.minimumWidth;
        entry["maximumWidth"] = look.maximumWidth ? Json(*look.maximumWidth) : Json();
        entry["resizeMode"] = std::string(rawValue(look.resizing));
        entry["alignment"] = std::string(rawValue(look.alignment));
        entry["toolTip"] = look.toolTip;
        entry["firstSort"] = look.firstSortAscending
                                 ? Json(*look.firstSortAscending ? "ascending" : "descending")
                                 : Json();
        sections.push_back(std::move(entry));
        // The identifier of a section is compared with the raw value of the sort column, so the
        // two must be spelled alike for the indicator to appear.
        if (sort && look.identifier == rawValue(sort->column)) {
            indicator = Json::object();
            indicator["identifier"] = look.identifier;
            indicator["ascending"] = sort->ascending;
        }
    }
    Json out = Json::object();
    out["mode"] = *mode == TableColumnsMode::list ? "list" : "tree";
    out["sections"] = std::move(sections);
    out["sortIndicator"] = std::move(indicator);
    out["treePosition"] = *mode == TableColumnsMode::tree ? Json("name") : Json();
    // Invalid UTF-8 is replaced instead of making dump throw; no handler surrounds this call.
    std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    return 0;
}

const Registration registration({"columns-plan",
                                 "--mode list|tree [--layout JSON] [--sort COLUMN[,desc]]",
                                 "The header sections a table shows for a column layout.",
                                 probeColumnsPlan});

}  // namespace
}  // namespace kel::cli
