// kelvane breakdown LIST COLUMN…: how the files of a stored list spread over
// the values of each column: per column the groups (key, files, bytes),
// the largest first, the rest under "(other)" and files without a value
// under "(none)"; --json prints an object keyed by column.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/breakdown/ColumnBreakdown.h"
#include "cli/ColumnArgument.h"
#include "cli/CommandLine.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "cli/SignalCancellation.h"
#include "store/views/ViewSpec.h"

namespace kel::cli {
namespace {

// Spreads a list's files over column values in three stages: reading the arguments, one
// computation, and printing. Column names and options are checked before the library is opened;
// whether LIST is a number naming a stored list is settled afterwards by listArgument. A single
// ColumnBreakdown::compute call serves all requested columns, and its result is then looked up
// column by column, so the text sections come in the order typed. Errors and cancellation travel
// as exceptions to runCommand, which picks the exit code.
constexpr std::string_view kName = "breakdown";
constexpr std::string_view kUsage = "LIST COLUMN... [--limit N] [--library FILE] [--json]";

// As many groups per column as the insights screen shows.
constexpr int64_t kDefaultLimit = 12;

// Works in two passes, because the widths are known only once each cell has been formatted: the
// first builds the rows and measures them, the second prints. Without buckets just the heading
// line appears.
void printColumn(ColumnID column, const std::vector<FolderStats::Bucket>& buckets) {
    size_t keyWidth = 0, filesWidth = 0, bytesWidth = 0;
    std::vector<std::array<std::string, 3>> rows;
    for (const FolderStats::Bucket& b : buckets) {
        // Keys are escaped before they are measured, so the width covers what is printed: a line
        // feed in a key counts as the two characters of its escape.
        rows.push_back(
            {shownText(b.key), countText(b.count, "file", "files"), byteCountText(b.bytes)});
        keyWidth = std::max(keyWidth, rows.back()[0].size());
        filesWidth = std::max(filesWidth, rows.back()[1].size());
        bytesWidth = std::max(bytesWidth, rows.back()[2].size());
    }
    // Files only, as the statistics count them; a file with several values
    // in a column that holds lists counts under each, so those groups add
    // up to more than the list.
    const bool lists = ColumnBreakdown::multiValueColumns().contains(column);
    std::printf("%s (%s)\n", std::string(rawValue(column)).c_str(),
                lists ? "files, each under every one of its values" : "files, folders left out");
    for (const auto& row : rows)
        std::printf("  %-*s  %*s  %*s\n", int(keyWidth), row[0].c_str(), int(filesWidth),
                    row[1].c_str(), int(bytesWidth), row[2].c_str());
}

int runBreakdown(const Arguments& args) {
    return runCommand(kName, kUsage, [&] {
        CommonOptions common;
        std::optional<std::string> listText;
        std::vector<ColumnID> columns;
        int64_t limit = kDefaultLimit;
        // Shared by the normal loop and the part after "--". The first operand is the list and
        // later ones are columns; a repeated column keeps its first place, so "kind KIND" gives
        // one section, as columnArgument ignores case.
        auto operand = [&](const std::string& a) {
            if (!listText) {
                listText = a;
                return;
            }
            const ColumnID column = columnArgument(a);
            if (std::find(columns.begin(), columns.end(), column) == columns.end())
                columns.push_back(column);
        };
        for (size_t i = 0; i < args.size(); ++i) {
            // The inner loop uses up the remaining arguments as operands, even those starting with
            // a dash.
            if (args[i] == "--") {
                while (++i < args.size()) operand(args[i]);
                break;
            }
            // Moves i past the value of --library, so that the file name is not read as an
            // operand.
            if (takeCommonOption(common, args, i)) continue;
            if (args[i] == "--limit") {
                // The minimum of 1 makes --limit 0 a usage error.
                limit = integerValue("--limit", optionValue(args, i), 1);
            } else if (isOption(args[i])) {
                throw UsageError("unknown option " + args[i]);
            } else {
                operand(args[i]);
            }
        }
        if (!listText) throw UsageError("LIST is missing");
        if (columns.empty()) throw UsageError("name at least one COLUMN");

        // Set up before the store is opened, so that threads started later inherit the signal
        // mask.
        CancellationSource cancel;
        SignalCancellation signals(cancel);
        std::shared_ptr<FileStore> store = openLibraryToRead(common, true);
        const KelvaneInfo info = listArgument(*store, *listText);
        ViewSpec view;
        view.list = info.id;
        CancellationToken token = cancel.token();
        // The callback answers whether to go on, hence the negation.
        ColumnBreakdown::Result result = ColumnBreakdown::compute(
            *store, view, columns, limit, [&] { return !token.isCancelled(); });
        // Must come before any output: a stopped computation may have returned an incomplete
        // result. After Ctrl-C the exit code is 128 + 2 = 130.
        token.throwIfCancelled();
        if (common.json) {
            Json all = Json::object();
            for (ColumnID column : columns) {
                // A column missing from the result still gets its key, with an empty array.
                Json buckets = Json::array();
                if (auto found = result.find(column); found != result.end())
                    for (const FolderStats::Bucket& b : found->second)
                        buckets.push_back(b.toJson());
                all[std::string(rawValue(column))] = buckets;
            }
            printJson(all);
            return kExitSuccess;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i) std::printf("\n");
            auto found = result.find(columns[i]);
            printColumn(columns[i],
                        found == result.end() ? std::vector<FolderStats::Bucket>{} : found->second);
        }
        return kExitSuccess;
    });
}

constexpr std::string_view kHelp =
    "COLUMN is a column name as `kelvane columns` prints it (any case).\n"
    "\n"
    "options:\n"
    "  --limit N              Values shown per column (default: 12).\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane breakdown 3 kind\n"
    "  kelvane breakdown 3 kind parentFolder --limit=5\n";

// Being at namespace scope, this is constructed at program start without a call from here.
const Registration registration({kName, kUsage,
                                 "Prints how the files of a list spread over the values of "
                                 "columns.",
                                 runBreakdown, kHelp});

}  // namespace
}  // namespace kel::cli
