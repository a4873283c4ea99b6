// kelvane compare: what changed between two scans of one folder.
//   kelvane compare LIST_A LIST_B     LIST_A is the older scan (the base)
//   kelvane compare LIST              LIST against the finished scan before it
//   kelvane compare --folder FOLDER   a tracked folder's two newest finished scans
// Prints the summary sentence, the notices that limit the comparison and
// the totals per change type, or with --json the comparison as JSON.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/ChangeSummarySentence.h"
#include "cli/CommandLine.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "store/diff/DiffEngine.h"

namespace kel::cli {
namespace {

constexpr const char* kName = "compare";
constexpr const char* kUsage =
    "[--library FILE] [--json] [--no-moves] [--unchanged] [--ignore-dates]\n"
    "       [--date-tolerance SECONDS] [--strict-settings] [--no-folders]\n"
    "       (LIST_A LIST_B | LIST | --folder FOLDER)";

struct CompareRequest {
    CommonOptions common;
    DiffOptions options;
    std::optional<std::string> folder;
    std::vector<std::string> lists;
};

CompareRequest parse(const Arguments& args) {
    CompareRequest r;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (takeCommonOption(r.common, args, i)) continue;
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
    return r;
}

// The finished scans of a tracked folder, newest first.
std::vector<KelvaneInfo> finishedScans(FileStore& store, TrackedFolderID folder) {
    std::vector<KelvaneInfo> finished;
    for (KelvaneInfo& info : store.snapshots(folder))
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
    TrackedFolder folder = store.trackedFolder(*list.trackedFolderID);
    // Snapshots are newest first: the base is the first finished one after
    // the list itself.
    std::vector<KelvaneInfo> scans = store.snapshots(folder.id);
    bool passed = false;
    for (const KelvaneInfo& info : scans) {
        if (passed && info.state == KelvaneInfo::State::finished) return {info, list};
        if (info.id == list.id) passed = true;
    }
    throw AutomationError::noPreviousScan(folder.name);
}

void printText(const DiffResult& result) {
    std::printf("%s\n", changeSummarySentence(result.summary, result.base, TimePoint::now(),
                                              Calendar::current())
                            .c_str());
    for (const DiffWarning& warning : result.summary.warnings)
        if (std::optional<std::string> notice = warningNotice(warning, groupedDigits))
            std::printf("%s\n", notice->c_str());
    std::printf("\n");
    for (ChangeType type : kAllChangeTypes) {
        const ChangeTotals totals = result.summary.totalsFor(type);
        std::string title(kel::title(type));
        std::printf("%-10s %12s %12s\n", title.c_str(), groupedDigits(totals.count).c_str(),
                    byteCountText(totals.bytes).c_str());
    }
}

int runCompare(const Arguments& args) {
    return runCommand(kName, kUsage, [&] {
        const CompareRequest request = parse(args);
        std::shared_ptr<FileStore> store = openLibraryToRead(request.common, true);
        auto [base, target] = chooseLists(*store, request);
        DiffResultPtr result = store->diff(base.id, target.id, request.options);
        if (request.common.json)
            printJson(toJson(*result, false));
        else
            printText(*result);
        return kExitSuccess;
    });
}

const Registration registration({kName, kUsage,
                                 "Shows what changed between two scans of one folder.",
                                 runCompare});

}  // namespace
}  // namespace kel::cli
