// kelvane copy: copies the files of a stored list (or of a view of it) into
// a folder, organised by structure, kind, extension, first tag or date, with
// progress on stderr and a summary, or the whole result as JSON.
#include <signal.h>

#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unicode/locid.h>

#include "cli/CommandLine.h"
#include "cli/LibraryAccess.h"
#include "cli/NameSuggestion.h"
#include "cli/NumberText.h"
#include "cli/ProgressLine.h"
#include "cli/SignalCancellation.h"
#include "cli/ViewOptions.h"
#include "export/copy/FileCopyExporter.h"
#include "model/Calendar.h"

namespace kel::cli {
namespace {

// Turns a command line into one run of the file copier. runCopy reads the arguments twice: first
// for the library, the list and the destination, then, with the store open, for the options, since
// view options are parsed against that store. The chosen view yields row IDs, the IDs yield
// records, and the exporter copies those records under the collected FileCopyOptions. Small
// parsers map option words to enum values and throw UsageError for the rest. One cancellation
// source serves both the view query and the copy, and the result decides the output and the exit
// code.
constexpr std::string_view kName = "copy";
constexpr std::string_view kUsage =
    "LIST DESTINATION [--organize flat|structure|kind|extension|tag|modified|added|created] "
    "[--dates day|month|year] [--conflict skip|overwrite|keep-both] [--locale L] "
    "[--time-zone Z] [--sort C[,asc|desc]] [--folders-first] [--files-only] [--search TEXT] "
    "[--filter JSON] [--scope FOLDER] [--verbose] [--library FILE] [--json]";

using Kind = FileCopyOptions::Organization::Kind;
using Style = FileCopyOptions::DateFolderStyle;
using Policy = FileCopyOptions::ConflictPolicy;

// Why a file was skipped: the skip policy met a name already taken.
constexpr const char* kSkipReason = "a file of that name exists";

// Matches the whole word, case included. The suggestion list is built from the same table, but the
// words in the error message, kUsage and kHelp are written out separately, so a new entry has to
// be added there too.
Kind organizationOf(const std::string& text) {
    static const std::pair<const char*, Kind> kNames[] = {
        {"flat", Kind::flat},         {"structure", Kind::keepStructure},
        {"kind", Kind::byKind},       {"extension", Kind::byExtension},
        {"tag", Kind::byFirstTag},    {"modified", Kind::byDateModified},
        {"added", Kind::byDateAdded}, {"created", Kind::byDateCreated}};
    for (const auto& [name, kind] : kNames)
        if (text == name) return kind;
    std::vector<std::string> names;
    for (const auto& [name, kind] : kNames) names.emplace_back(name);
    throw UsageError(
        "--organize takes flat, structure, kind, extension, tag, modified, added or "
        "created, not '" +
        text + "'." + didYouMean(text, names));
}

// "day" maps to Style::full, the one word whose enum value has a different name.
Style dateStyleOf(const std::string& text) {
    if (text == "day") return Style::full;
    if (text == "month") return Style::month;
    if (text == "year") return Style::year;
    throw UsageError("--dates takes day, month or year, not '" + text + "'." +
                     didYouMean(text, {"day", "month", "year"}));
}

Policy policyOf(const std::string& text) {
    if (text == "skip") return Policy::skip;
    if (text == "overwrite") return Policy::overwrite;
    if (text == "keep-both") return Policy::keepBoth;
    throw UsageError("--conflict takes skip, overwrite or keep-both, not '" + text + "'." +
                     didYouMean(text, {"skip", "overwrite", "keep-both"}));
}

// The value of --library, found before the store is opened (the view
// options need the store).
CommonOptions commonOptionsOf(const Arguments& args) {
    CommonOptions common;
    // Stops at "--", because what follows it is positional even when it looks like an option.
    for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        // Other arguments are passed over without complaint here; the second pass in runCopy
        // refuses the unknown ones.
        if (args[i] == "--library" || args[i] == "--json") takeCommonOption(common, args, i);
    }
    return common;
}

int runCopy(const Arguments& args) {
    // Before any thread starts, so that every thread inherits the mask.
    CancellationSource cancel;
    // Declared after cancel, so it is destroyed first and never outlives the source it refers to.
    SignalCancellation signals(cancel);
    return runCommand(kName, kUsage, [&]() -> int {
        CommonOptions common = commonOptionsOf(args);
        std::vector<std::string> positional;
        // First pass: picks out LIST and DESTINATION without judging options. With "3 --organize
        // kind ~/Sorted", "3" is kept, --organize steps over "kind", and "~/Sorted" becomes the
        // second positional.
        for (size_t i = 0; i < args.size() && positional.size() < 2; ++i) {
            if (args[i] == "--") {
                // This may bring the count above two; the second pass reports the surplus.
                positional.insert(positional.end(), args.begin() + i + 1, args.end());
                break;
            }
            if (args[i] == "--library") {
                ++i;
            } else if (!isOption(args[i])) {
                // The options named in the next branch are the ones without a value. A new option
                // of that sort must be added there, or this pass swallows the argument after it,
                // possibly the destination.
                positional.push_back(args[i]);
            } else if (args[i] != "--json" && args[i] != "--folders-first" &&
                       args[i] != "--files-only" && args[i] != "--verbose") {
                ++i;  // every other option takes a value
            }
        }
        if (positional.size() < 2) throw UsageError("needs a LIST and a DESTINATION");

        std::shared_ptr<FileStore> store = openLibraryToRead(common, true);
        ViewSpec view;
        view.list = listArgument(*store, positional[0]).id;
        const FilePath destination = absolutePath(FilePath(positional[1]));

        FileCopyOptions options;
        // System defaults go in before the second pass, so that --locale and --time-zone simply
        // replace them.
        options.locale = icu::Locale::getDefault().getName();
        options.timeZone = Calendar::current().timeZoneID();
        // Stays empty unless --dates is given, which lets the check after the loop tell a missing
        // option from one that names the default.
        std::optional<Style> style;
        bool verbose = false;
        size_t seen = 0;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--") {
                // Counts what follows "--" together with the positionals already seen. For "3 -- a
                // b", seen is 1 and 4 - 1 - 1 = 2 arguments follow, so the total of 3 is refused,
                // naming "b".
                if (seen + (args.size() - i - 1) > 2)
                    throw UsageError("unexpected argument '" + args.back() + "'");
                break;
            }
            // The common options were read before, but they must be consumed again here so that
            // the value of --library isn't counted as a positional.
            if (takeCommonOption(common, args, i)) continue;
            if (a == "--verbose") {
                verbose = true;
            } else if (!isOption(a)) {
                if (++seen > 2) throw UsageError("unexpected argument '" + a + "'");
            } else if (a == "--organize") {
                options.organization.kind = organizationOf(optionValue(args, i));
            } else if (a == "--dates") {
                style = dateStyleOf(optionValue(args, i));
            } else if (a == "--conflict") {
                options.conflictPolicy = policyOf(optionValue(args, i));
            } else if (a == "--locale") {
                options.locale = optionValue(args, i);
            } else if (a == "--time-zone") {
                options.timeZone = optionValue(args, i);
                // Checked while parsing, so a mistyped zone ends the command before the
                // destination is created.
                if (!Calendar::gregorian(options.timeZone))
                    throw UsageError("unknown time zone '" + options.timeZone + "'");
            } else if (!takeViewOption(*store, view, args, i)) {
                throw UsageError("unknown option " + a);
            }
        }
        // Tested only after the loop, because --dates may stand before --organize on the command
        // line.
        if (style) {
            if (!options.organization.isDate())
                throw UsageError("--dates goes with --organize modified, added or created");
            options.organization.dateStyle = *style;
        }

        std::vector<RowID> ids = store->views().viewIDs(view, cancel.token());
        // Built from the organization, so this has to come after the options are final.
        FileCopySources records(options.organization);
        records.reserve(ids.size());
        store->views().forEachRecordByID(ids, fileCopyRecordColumns(), [&](FileRecord&& record) {
            records.append(record);
            return true;
        });

        // The command makes the destination it was given; the exporter then
        // only creates subfolders.
        try {
            CopyFileSystem().createFolders(destination);
        } catch (const std::system_error& e) {
            throw CommandError("The destination folder can't be created.",
                               shownPath(destination) + ": " + e.code().message());
        }

        ProgressLine line(stderr);
        FileCopyExporter exporter(options);
        FileCopyResult result = exporter.copyFiles(
            records, destination,
            [&](const FileCopyProgress& p) {
                // completed counts finished files, so the current one is completed + 1: with 0 of
                // 12 done the line reads "Copying 1 of 12". At 12 of 12 nothing is shown, as it
                // would read 13 of 12.
                if (p.completed < p.total)
                    line.show("Copying " + groupedDigits(p.completed + 1) + " of " +
                              groupedDigits(p.total) + ": " + shownText(p.currentName));
            },
            cancel.token());
        // Ends the progress line before failures are written to the same stream.
        line.finish();

        // Failures go to stderr in JSON mode too, which leaves stdout with just the document.
        for (const FileCopyResult::Failure& failure : result.failures)
            std::fprintf(stderr, "%s: %s\n", shownPath(failure.source).c_str(),
                         failure.reason.c_str());
        if (common.json) {
            printJson(result.toJson());
        } else {
            // A file is skipped only when --conflict skip (the default) meets
            // a taken name; the summary says so, --verbose names each one.
            if (verbose)
                for (const FilePath& source : result.skipped)
                    std::printf("skipped\t%s\t%s\n", shownPath(source).c_str(), kSkipReason);
            std::string summary =
                "Copied " + countText(int64_t(result.copied.size()), "file", "files");
            // The skipped part appears only when there is something to report, while the failed
            // count is printed even when it is 0.
            if (!result.skipped.empty())
                summary += "; " + groupedDigits(int64_t(result.skipped.size())) +
                           " skipped: " + kSkipReason;
            summary += "; " + groupedDigits(int64_t(result.failures.size())) + " failed.";
            std::printf("%s\n", summary.c_str());
        }
        // Tested before the failures, so a cancelled run reports the signal even if some files
        // failed. What was copied until then has already been printed. SIGINT, number 2, gives
        // 130, and it also stands in when no signal was recorded.
        if (result.cancelled) {
            int signal = signals.signal();
            return 128 + (signal ? signal : SIGINT);
        }
        // Skipped files don't make the command fail; a single failed one does.
        return result.failures.empty() ? kExitSuccess : kExitFailure;
    });
}

// The defaults flat, day and skip are not set in runCopy but come from FileCopyOptions itself, so
// this text must follow any change there. VIEW_OPTIONS_HELP is joined in by the preprocessor and
// must remain a string literal.
constexpr std::string_view kHelp =
    "options:\n"
    "  --organize HOW         flat, structure, kind, extension, tag, modified, added or\n"
    "                         created (default: flat).\n"
    "  --dates day|month|year  Date folders with --organize modified, added or created\n"
    "                         (default: day).\n"
    "  --conflict skip|overwrite|keep-both  When a file of that name exists (default: skip).\n"
    "  --locale L             The locale of folder names (default: the system's).\n"
    "  --time-zone Z          The time zone of date folders (default: the system's).\n"
    "  --verbose              Lists every skipped file with the reason.\n" VIEW_OPTIONS_HELP
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane copy 3 ~/Backup\n"
    "  kelvane copy 3 ~/Sorted --organize modified --dates month --conflict keep-both\n";

// Constructed during static initialisation, which is how runCopy becomes reachable: nothing else
// here refers to it. The name and texts are constexpr, so they are ready whatever the
// initialisation order.
const Registration registration({kName, kUsage,
                                 "Copies the files of a list into a folder, organised by "
                                 "structure, kind, extension, tag or date.",
                                 runCopy, kHelp});

}  // namespace
}  // namespace kel::cli
