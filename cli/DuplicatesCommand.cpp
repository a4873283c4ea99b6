// kelvane duplicates LIST: the files of a stored list whose contents are
// identical now, found by the duplicate search (equal sizes, then partial
// digests, then whole-content digests), with progress on standard error.
// Ctrl-C ends the search with nothing on standard output. With --annotate
// the group numbers are written into the list's duplicate-group column,
// under the library's lock, for the duplicates-only filter and insights.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/duplicates/DuplicateFinder.h"
#include "analysis/views/DuplicatesOfView.h"
#include "cli/CommandLine.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "cli/ProgressLine.h"
#include "cli/SignalCancellation.h"
#include "model/ByteSize.h"
#include "store/views/ViewSpec.h"

namespace kel::cli {
namespace {

constexpr std::string_view kName = "duplicates";
constexpr std::string_view kUsage = "LIST [--jobs N] [--annotate] [--library FILE] [--json]";

struct Request {
    CommonOptions common;
    std::string list;
    std::optional<int> jobs;
    bool annotate = false;
};

Request parse(const Arguments& args) {
    Request request;
    std::optional<std::string> list;
    for (size_t i = 0; i < args.size(); ++i) {
        if (takeCommonOption(request.common, args, i)) continue;
        if (args[i] == "--jobs") {
            request.jobs =
                int(std::min<int64_t>(integerValue("--jobs", optionValue(args, i), 1), 64));
        } else if (args[i] == "--annotate") {
            request.annotate = true;
        } else if (isOption(args[i])) {
            throw UsageError("unknown option " + args[i]);
        } else if (!list) {
            list = args[i];
        } else {
            throw UsageError("one LIST only");
        }
    }
    if (!list) throw UsageError("LIST is missing");
    request.list = *list;
    return request;
}

// The one-sentence summary the automation action gives.
std::string summarySentence(const DuplicateReport& report) {
    if (report.groupCount() < 1) return "No duplicate files.";
    return std::to_string(report.groupCount()) + (report.groupCount() == 1 ? " set" : " sets") +
           " of duplicates, " + std::to_string(report.duplicateFiles()) + " files. " +
           ByteSize::format(report.wastedBytes()) + " could be freed.";
}

std::string progressText(const DuplicateProgress& p) {
    return "Comparing contents: " + groupedDigits(p.done) + " of " +
           countText(p.total, "file", "files") + ", " + ByteSize::format(p.bytesRead) + " read";
}

void printReport(const DuplicateReport& report) {
    std::printf("%s\n", summarySentence(report).c_str());
    for (const DuplicateGroup& group : report.groups) {
        std::printf("\nSet %lld: %s \xC3\x97 %zu copies, %s wasted\n",
                    static_cast<long long>(group.number), ByteSize::format(group.fileSize).c_str(),
                    group.members.size(), ByteSize::format(group.wastedBytes()).c_str());
        for (const DuplicateGroup::Member& m : group.members)
            std::printf("  %s\n", shownPath(m.path).c_str());
    }
    const DuplicateReport::Stats& stats = report.stats;
    std::printf("\n%s considered, %s read.\n",
                countText(stats.filesConsidered, "file", "files").c_str(),
                ByteSize::format(stats.bytesRead).c_str());
    if (!stats.unreadable.empty()) {
        std::printf("%s could not be compared:\n",
                    countText(int64_t(stats.unreadable.size()), "file", "files").c_str());
        for (const FilePath& path : stats.unreadable)
            std::printf("  %s\n", shownPath(path).c_str());
    }
}

int runDuplicates(const Arguments& args) {
    return runCommand(kName, kUsage, [&]() -> int {
        Request request = parse(args);
        // Before any thread starts, so that every thread inherits the mask.
        CancellationSource cancel;
        SignalCancellation signals(cancel);

        // Annotating writes the library: its lock is held from the start.
        LibraryWriteAccess access;
        if (request.annotate) {
            // A library that isn't there holds no list: refused without making one.
            openLibraryToRead(request.common, true);
            access = openLibraryToWrite(request.common);
        }
        std::shared_ptr<FileStore> store =
            request.annotate ? access.store : openLibraryToRead(request.common, true);
        const KelvaneInfo info = listArgument(*store, request.list);
        ViewSpec view;
        view.list = info.id;
        view.includeFolderRows = false;
        DuplicateFinder::Options options;
        if (request.jobs) options = DuplicateFinder::Options(*request.jobs, options.partialChunk);
        ProgressLine line(stderr);
        DuplicateReport report;
        try {
            report = findDuplicates(
                DuplicateFinder(options), *store, view,
                [&](const DuplicateProgress& p) {
                    if (p.phase != DuplicateProgress::Phase::finished) line.show(progressText(p));
                },
                cancel.token());
        } catch (...) {
            line.finish();
            throw;
        }
        line.finish();
        if (request.annotate) annotate(report, *store, view);
        if (request.common.json)
            printJson(report.toJson());
        else
            printReport(report);
        return kExitSuccess;
    });
}

const Registration registration({kName, kUsage,
                                 "Finds the files of a list whose contents are identical.",
                                 runDuplicates});

}  // namespace
}  // namespace kel::cli
