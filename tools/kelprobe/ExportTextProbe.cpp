// kelprobe export-text DB LIST --format csv|tsv|json|markdown|html [--legacy]
//   [--columns C,...] [view options]: the rows of a stored list (or a view of
// it) in a text format on standard output, through the export's text run.
// Without --columns every column is written; --legacy selects the previous
// version's forms (and leaves out columns it had no title for).
#include <unistd.h>

#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/CommandRegistry.h"
#include "cli/ViewOptions.h"
#include "export/ColumnRenderer.h"
#include "export/text/TextExport.h"
#include "kit/StoreRecordSource.h"

namespace kel::cli {
namespace {

// Turns the arguments into a view, a format and a column list, then sends the view's rows through
// a column renderer into a text export that writes to the standard output descriptor. The store is
// opened ahead of the option loop because takeViewOption needs it to read the view's options. The
// export starts only once every option has been accepted and a format is known, so a usage error
// comes before the first exported row.
int probeExportText(const Arguments& args) {
    constexpr std::string_view usage =
        "DB LIST --format csv|tsv|json|markdown|html [--legacy] [--columns C,...] [view options]";
    return runCommand("export-text", usage, [&]() -> int {
        if (args.size() < 2) throw UsageError("DB and LIST are needed");
        auto store = FileStore::open(FilePath(args[0]), FileStore::applicationOptions());
        ViewSpec view;
        view.list = listNumber(args[1]);
        std::optional<ExportFormat> format;
        bool legacy = false;
        std::vector<ColumnID> columns(ColumnRegistry::allColumns().begin(),
                                      ColumnRegistry::allColumns().end());
        for (size_t i = 2; i < args.size(); ++i) {
            // View options get the first look at each argument. Whatever they decline must be one
            // of the three options below or it ends as a usage error.
            if (takeViewOption(*store, view, args, i)) continue;
            if (args[i] == "--format") {
                format = exportFormatFromRawValue(optionValue(args, i));
                if (!format || !isTextFormat(*format)) throw UsageError("not a text format");
            } else if (args[i] == "--legacy") {
                legacy = true;
            } else if (args[i] == "--columns") {
                // A repeated --columns replaces the earlier choice instead of adding to it.
                columns.clear();
                std::string text = optionValue(args, i);
                // The bound is <= so that an empty piece, as after a trailing comma, is looked up
                // too and not skipped. With "name,size" the first comma is at 4 and start becomes
                // 5; then find gives npos, min turns it into 9, start becomes 10 and the loop
                // ends.
                for (size_t start = 0; start <= text.size();) {
                    size_t comma = std::min(text.find(',', start), text.size());
                    std::optional<ColumnID> column =
                        columnIDFromRawValue(text.substr(start, comma - start));
                    if (!column) throw UsageError("unknown column in " + text);
                    columns.push_back(*column);
                    start = comma + 1;
                }
            } else {
                throw UsageError("unknown option " + args[i]);
            }
        }
        if (!format) throw UsageError("--format is missing");
        ExportOptions options(columns, SizeUnit::automatic, {}, "");
        options.locale = "en_US";
        options.legacyCompatible = legacy;
        options.legacySkipUntitledColumns = legacy;
        StoreRecordSource source = StoreRecordSource::forView(store, view);
        TextOutput output(STDOUT_FILENO);
        TextExport::run(*format, ColumnRenderer(options), source, output);
        return 0;
    });
}

const Registration registration({"export-text",
                                 "DB LIST --format csv|tsv|json|markdown|html [--legacy] "
                                 "[--columns C,...] [view options]",
                                 "A stored list in a text export format on standard output.",
                                 probeExportText});

}  // namespace
}  // namespace kel::cli
