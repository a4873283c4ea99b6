// kelvane compare: what changed between two scans of one folder.
//   kelvane compare LIST_A LIST_B     LIST_A is the older scan (the base)
//   kelvane compare LIST              LIST against the finished scan before it
//   kelvane compare --folder FOLDER   a tracked folder's two newest finished scans
// Prints the summary sentence, the notices that limit the comparison and
// the totals per change type, or with --json the comparison as JSON.
//   --changes          one line per change that passes the filter options
//                      (--type, --kind, --in, --search, --no-folder-rows)
//   --export FILE      those changes written as a file, with the columns
//                      "Change", "Previous Path" and "Size Change" added;
//                      "-" writes a text format to standard output
#include <sys/stat.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ExportArguments.h"
#include "cli/ExportFailure.h"
#include "cli/FileOutput.h"
#include "cli/LibraryAccess.h"
#include "cli/NameSuggestion.h"
#include "cli/NumberText.h"
#include "cli/ProgressLine.h"
#include "cli/SignalCancellation.h"
#include "export/Exporter.h"
#include "export/text/TextOutput.h"
#include "kit/DiffRecordSource.h"
#include "model/FileKindNames.h"
#include "model/MountTable.h"
#include "store/diff/ChangeWording.h"
#include "store/diff/DiffEngine.h"
#include "store/format/StorePath.h"
#include "usecases/ReportSentences.h"

namespace kel::cli {
namespace {

constexpr const char* kName = "compare";
constexpr const char* kUsage =
    "[--library FILE] [--json] [--no-moves] [--unchanged] [--ignore-dates]\n"
    "       [--date-tolerance SECONDS] [--strict-settings] [--no-folders]\n"
    "       [--changes | --export FILE [--format F] [--columns C,...]]\n"
    "       [--type added,removed,modified,moved,unknown,unchanged] [--kind KIND,...]\n"
    "       [--in FOLDER-PATH] [--search TEXT] [--no-folder-rows]\n"
    "       (LIST_A LIST_B | LIST | --folder FOLDER)";

// Which changes to list or export, and where to export them.
struct ChangesRequest {
    bool list = false;                      // --changes
    std::optional<std::string> exportFile;  // --export FILE
    std::optional<ExportFormat> format;     // --format F
    std::optional<std::vector<ColumnID>> columns;
    std::optional<std::set<ChangeType>> types;
    std::optional<std::set<FileKind>> kinds;
    std::optional<std::string> folder;  // --in
    std::optional<std::string> search;
    bool noFolderRows = false;

    bool filters() const { return types || kinds || folder || search || noFolderRows; }
};

struct CompareRequest {
    CommonOptions common;
    DiffOptions options;
    ChangesRequest changes;
    std::optional<std::string> folder;
    std::vector<std::string> lists;
};

// The comma-separated words of an option's value, each made into a value
// by `named` (nothing for an unknown word); an unknown word is refused with
// the nearest of `known`.
template <class T, class F>
std::set<T> wordSet(const std::string& option, const std::string& text, F&& named,
                    const std::vector<std::string>& known) {
    std::set<T> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string word = text.substr(start, comma - start);
        std::optional<T> value = named(word);
        if (!value)
            throw UsageError(option + " does not know '" + word + "'." + didYouMean(word, known));
        out.insert(*value);
        start = comma + 1;
    }
    return out;
}

// Takes the option at args[i] when it is one of the change options.
bool takeChangesOption(ChangesRequest& r, const Arguments& args, size_t& i) {
    const std::string& a = args[i];
    if (a == "--changes") {
        r.list = true;
    } else if (a == "--export") {
        r.exportFile = optionValue(args, i);
        if (r.exportFile->empty()) throw UsageError("--export needs a file name");
    } else if (a == "--format") {
        r.format = formatNamed(optionValue(args, i));
    } else if (a == "--columns") {
        r.columns = columnsNamed(optionValue(args, i));
    } else if (a == "--type") {
        std::vector<std::string> known;
        for (ChangeType type : kAllChangeTypes) known.emplace_back(rawValue(type));
        r.types = wordSet<ChangeType>(a, optionValue(args, i), changeTypeFromRawValue, known);
    } else if (a == "--kind") {
        std::vector<std::string> known;
        for (FileKind kind : kAllFileKinds) known.emplace_back(fileKindName(kind));
        r.kinds = wordSet<FileKind>(a, optionValue(args, i), fileKindNamed, known);
    } else if (a == "--in") {
        r.folder = optionValue(args, i);
    } else if (a == "--search") {
        r.search = optionValue(args, i);
    } else if (a == "--no-folder-rows") {
        r.noFolderRows = true;
    } else {
        return false;
    }
    return true;
}

void checkChangesRequest(ChangesRequest& r) {
    if (r.list && r.exportFile) throw UsageError("--changes and --export go one at a time");
    if (r.filters() && !r.list && !r.exportFile)
        throw UsageError("the filter options go with --changes or --export");
    if ((r.format || r.columns) && !r.exportFile)
        throw UsageError("--format and --columns go with --export");
    const bool toStandardOutput = r.exportFile && isStandardOutput(*r.exportFile);
    // As kelvane export: CSV unless a format is named, and a workbook or a
    // PDF down a pipe but never onto a terminal.
    if (toStandardOutput && !r.format) r.format = ExportFormat::csv;
    if (toStandardOutput && !isTextFormat(*r.format) && ::isatty(STDOUT_FILENO))
        throw UsageError("a " + std::string(rawValue(*r.format)) +
                         " file can't be shown on a terminal; name a file with --export, or pipe "
                         "the output into another program");
    if (r.exportFile && !r.format) {
        r.format = formatOfFile(*r.exportFile);
        if (!r.format)
            throw UsageError("can't tell the format from '" + *r.exportFile +
                             "'; name it with --format");
    }
}

CompareRequest parse(const Arguments& args) {
    CompareRequest r;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            r.lists.insert(r.lists.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (takeCommonOption(r.common, args, i)) continue;
        if (takeChangesOption(r.changes, args, i)) continue;
        if (a == "--no-moves") {
            r.options.detectMoves = false;
        } else if (a == "--unchanged") {
            r.options.includeUnchanged = true;
        } else if (a == "--ignore-dates") {
            r.options.compareModificationDates = false;
        } else if (a == "--date-tolerance") {
            const std::string& text = optionValue(args, i);
            std::optional<double> seconds = parseDouble(text);
            if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
                throw UsageError("--date-tolerance takes a number of seconds, not '" + text + "'");
            r.options.dateTolerance = *seconds;
        } else if (a == "--strict-settings") {
            r.options.allowSettingsMismatch = false;
        } else if (a == "--no-folders") {
            r.options.includeFolderRows = false;
        } else if (a == "--folder") {
            if (r.folder) throw UsageError("--folder is given twice");
            r.folder = optionValue(args, i);
        } else if (isOption(a)) {
            throw UsageError("unknown option '" + a + "'");
        } else {
            r.lists.push_back(a);
        }
    }
    if (r.folder && !r.lists.empty()) throw UsageError("give either LIST arguments or --folder");
    if (!r.folder && (r.lists.empty() || r.lists.size() > 2))
        throw UsageError("give one or two lists, or --folder");
    checkChangesRequest(r.changes);
    return r;
}

// The finished scans of a tracked folder, newest first.
std::vector<KelvaneInfo> finishedScans(FileStore& store, TrackedFolderID folder) {
    std::vector<KelvaneInfo> finished;
    for (KelvaneInfo& info : store.history().snapshots(folder))
        if (info.state == KelvaneInfo::State::finished) finished.push_back(std::move(info));
    return finished;
}

// The base and target lists the request names.
std::pair<KelvaneInfo, KelvaneInfo> chooseLists(FileStore& store, const CompareRequest& r) {
    if (r.folder) {
        TrackedFolder folder = folderArgument(store, *r.folder);
        std::vector<KelvaneInfo> scans = finishedScans(store, folder.id);
        if (scans.size() < 2) throw AutomationError::noPreviousScan(folder.name);
        return {scans[1], scans[0]};
    }
    if (r.lists.size() == 2)
        return {listArgument(store, r.lists[0]), listArgument(store, r.lists[1])};

    KelvaneInfo list = listArgument(store, r.lists[0]);
    if (!list.trackedFolderID) throw HistoryError::notAFolderScan(list.id);
    TrackedFolder folder = store.history().trackedFolder(*list.trackedFolderID);
    // Snapshots are newest first: the base is the first finished one after
    // the list itself.
    std::vector<KelvaneInfo> scans = store.history().snapshots(folder.id);
    bool passed = false;
    for (const KelvaneInfo& info : scans) {
        if (passed && info.state == KelvaneInfo::State::finished) return {info, list};
        if (info.id == list.id) passed = true;
    }
    throw AutomationError::noPreviousScan(folder.name);
}

// The scanned folder when it lies on a local volume that has no UUID,
// where no scan records file identities; nothing when that can't be told.
std::optional<FilePath> localVolumeWithoutUUID(const KelvaneInfo& scan) {
    if (scan.roots.empty()) return std::nullopt;
    const FilePath& root = scan.roots.front();
    if (!isOnLocalVolumeWithoutUUID(root, MountTable::read())) return std::nullopt;
    return root;
}

// The notice of a warning as this command shows it: the moves warning only
// when moves are looked for, and, on a local volume without a UUID, a
// sentence naming that cause instead of older scans or a network drive.
std::optional<std::string> shownNotice(const DiffResult& result, const DiffWarning& warning,
                                       bool movesLookedFor) {
    if (warning.kind == DiffWarning::Kind::noFileIdentity) {
        if (!movesLookedFor) return std::nullopt;
        if (std::optional<FilePath> root = localVolumeWithoutUUID(result.target))
            return volumeWithoutUUIDNotice(shownPath(*root));
    }
    return warningNotice(warning, groupedDigits);
}

// The result as JSON, without the moves warning when moves weren't looked for.
Json resultJson(const DiffResult& result, bool movesLookedFor) {
    Json json = toJson(result, false);
    if (movesLookedFor) return json;
    const Json identity = toJson(DiffWarning::of(DiffWarning::Kind::noFileIdentity));
    std::function<void(Json&)> strip = [&](Json& node) {
        if (node.is_object()) {
            for (auto& [key, value] : node.items()) {
                if (key == "warnings" && value.is_array()) {
                    Json kept = Json::array();
                    for (const Json& w : value)
                        if (w != identity) kept.push_back(w);
                    value = std::move(kept);
                } else {
                    strip(value);
                }
            }
        }
    };
    strip(json);
    return json;
}

void printText(const DiffResult& result, bool movesLookedFor) {
    std::printf("%s\n", changeSummarySentence(result.summary, result.base, TimePoint::now(),
                                              Calendar::current(), toolNumbers())
                            .c_str());
    for (const DiffWarning& warning : result.summary.warnings)
        if (std::optional<std::string> notice = shownNotice(result, warning, movesLookedFor))
            std::printf("%s\n", notice->c_str());
    std::printf("\n");
    for (ChangeType type : kAllChangeTypes) {
        const ChangeTotals totals = result.summary.totalsFor(type);
        std::string title(kel::title(type));
        std::printf("%-10s %12s %12s\n", title.c_str(), groupedDigits(totals.count).c_str(),
                    byteCountText(totals.bytes).c_str());
    }
}

// The filter the change options ask for. --in takes a folder path inside
// the scanned folder, or an absolute path inside the newer scan's folder.
ChangeFilter changeFilter(const ChangesRequest& r, const DiffResult& result) {
    ChangeFilter filter = ChangeFilter::defaultFilter();
    if (r.types) filter.changes = *r.types;
    filter.kinds = r.kinds;
    filter.pathContains = r.search;
    filter.includeFolderRows = !r.noFolderRows;
    if (r.folder) {
        std::string folder = storepath::stripTrailingSlashes(*r.folder);
        if (folder.starts_with("/")) {
            const std::string root =
                result.target.roots.empty()
                    ? std::string()
                    : storepath::stripTrailingSlashes(result.target.roots.front().bytes());
            if (root.empty() ||
                !(folder == root || pathLiesInFolder(folder, root == "/" ? "" : root)))
                throw CommandError("The folder " + shownText(folder) +
                                   " is not inside the compared folder.");
            folder = folder == root ? std::string() : DiffEngine::relativePath(folder, root);
        }
        filter.folder = folder == "/" ? std::string() : folder;
    }
    return filter;
}

// One line per passing change: its label on the changes list, a tab and
// its path; with --json the comparison with those entries.
void printChanges(const DiffResult& result, const ChangeFilter& filter, bool json) {
    std::vector<ChangeEntry> entries = entriesMatching(result, filter);
    if (json) {
        Json out = toJson(result, false);
        Json all = Json::array();
        for (const ChangeEntry& entry : entries) all.push_back(toJson(entry));
        out["entries"] = all;
        printJson(out);
        return;
    }
    for (const ChangeEntry& entry : entries)
        std::printf("%s\t%s\n", shownText(changeListLabel(entry)).c_str(),
                    shownPath(FilePath(std::string(entry.path()))).c_str());
}

// Writes the passing changes through the exporter; a file reaches its place
// only when complete.
void exportChanges(const std::shared_ptr<FileStore>& store, const DiffResult& result,
                   const ChangesRequest& r, const ChangeFilter& filter,
                   const CancellationToken& token, bool json) {
    const DiffRecordSource source(store, result, filter, DiffRecordSource::kDefaultBatchSize);
    ExportOptions options(r.columns.value_or(ExportOptions::defaultColumns()), SizeUnit::automatic,
                          {}, "Changes");
    options.extraColumns = source.extraColumns();
    // "-" streams the text to standard output; the summary then goes to
    // standard error, out of the data's way.
    const bool toStandardOutput = isStandardOutput(*r.exportFile);
    const FilePath target = toStandardOutput ? FilePath() : absolutePath(FilePath(*r.exportFile));
    const std::string shown = toStandardOutput ? "standard output" : shownPath(target);
    if (!toStandardOutput) requireTargetFolder(target);
    ProgressLine line(stderr);
    line.show("Exporting " + groupedDigits(source.count()) + " changes");
    exportReportingFailures(line, shown, "The export could not be saved.", [&] {
        if (toStandardOutput)
            Exporter(options).exportToDescriptor(source, *r.format, STDOUT_FILENO, token);
        else
            Exporter(options).exportFile(source, *r.format, target, token);
    });
    line.finish();
    if (json) {
        const Json summary = Json::object({{"changes", source.count()},
                                           {"format", std::string(rawValue(*r.format))},
                                           {"output", toStandardOutput ? "-" : shown}});
        if (toStandardOutput)
            std::fprintf(stderr, "%s\n", summary.dump(2).c_str());
        else
            printJson(summary);
    } else {
        std::fprintf(toStandardOutput ? stderr : stdout, "Exported %s to %s.\n",
                     countText(source.count(), "change", "changes").c_str(), shown.c_str());
    }
}

int runCompare(const Arguments& args) {
    return runCommand(kName, kUsage, [&] {
        const CompareRequest request = parse(args);
        // Before any thread starts, so that every thread inherits the mask.
        CancellationSource cancel;
        SignalCancellation signals(cancel);
        std::shared_ptr<FileStore> store = openLibraryToRead(request.common, true);
        auto [base, target] = chooseLists(*store, request);
        DiffResultPtr result = store->diff().compare(base.id, target.id, request.options);
        const ChangesRequest& changes = request.changes;
        if (changes.exportFile)
            exportChanges(store, *result, changes, changeFilter(changes, *result), cancel.token(),
                          request.common.json);
        else if (changes.list)
            printChanges(*result, changeFilter(changes, *result), request.common.json);
        else if (request.common.json)
            printJson(resultJson(*result, request.options.detectMoves));
        else
            printText(*result, request.options.detectMoves);
        return kExitSuccess;
    });
}

constexpr std::string_view kHelp =
    "Compares two lists, the two newest scans of LIST's folder, or the two newest\n"
    "scans of a tracked FOLDER.\n"
    "\n"
    "options:\n"
    "  --folder FOLDER        Compares the two newest scans of a tracked folder.\n"
    "  --no-moves             Doesn't look for moved files.\n"
    "  --unchanged            Also lists the files that didn't change.\n"
    "  --ignore-dates         Doesn't compare modification dates.\n"
    "  --date-tolerance SECONDS  Dates this close count as equal (default: 0).\n"
    "  --strict-settings      Refuses scans made with other settings.\n"
    "  --no-folders           Leaves out folders.\n"
    "  --changes              Prints every change, one a line.\n"
    "  --export FILE          Writes the changes to FILE (\"-\" for standard output).\n"
    "  --format FORMAT        csv, tsv, json, markdown, html, pdf or xlsx (default: from\n"
    "                         FILE's extension; csv on standard output).\n"
    "  --columns C,...        The columns to export, names as `kelvane columns` prints them.\n"
    "  --type T,...           added, removed, modified, moved, unknown, unchanged.\n"
    "  --kind KIND,...        Only files of these kinds.\n"
    "  --in FOLDER-PATH       Only changes inside this folder.\n"
    "  --search TEXT          Only files whose path contains TEXT (any case).\n"
    "  --no-folder-rows       Leaves folder rows out of the changes.\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane compare 3 4\n"
    "  kelvane compare --folder 2 --changes --type added,removed\n";

const Registration registration({kName, kUsage,
                                 "Shows what changed between two scans of one folder.", runCompare,
                                 kHelp});

}  // namespace
}  // namespace kel::cli
