// kelvane duplicates LIST: the files of a stored list whose contents are
// identical now, found by the duplicate search (equal sizes, then partial
// digests, then whole-content digests), with progress on standard error.
// Ctrl-C ends the search with nothing on standard output.
//
// With --bin --keep RULE it makes the keep plan (one copy of each set
// stays, chosen by the rule) and shows what would be moved to the Trash;
// with --yes as well, the Trash mover moves those copies that are still
// identical to the kept copy, and the result is shown. With --annotate the
// group numbers are written into the list's duplicate-group column, under
// the library's lock, for the duplicates-only filter and insights.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/bin/BinMover.h"
#include "analysis/bin/KeepPlan.h"
#include "analysis/duplicates/DuplicateFinder.h"
#include "analysis/views/DuplicatesOfView.h"
#include "cli/CommandLine.h"
#include "cli/LibraryAccess.h"
#include "cli/NameSuggestion.h"
#include "cli/NumberText.h"
#include "cli/ProgressLine.h"
#include "cli/SignalCancellation.h"
#include "model/ByteSize.h"
#include "store/views/ViewSpec.h"
#include "usecases/ListedTrash.h"
#include "usecases/ReportSentences.h"

namespace kel::cli {
namespace {

// The report, plan or result in its stored form with its dates as every
// --json gives them.
Json withDatesAsText(Json json) {
    giveDatesAsText(json, {"modified", "expectedModified"});
    return json;
}

constexpr std::string_view kName = "duplicates";
constexpr std::string_view kUsage =
    "LIST [--jobs N] [--annotate] [--bin --keep newest|oldest|nearest [--yes]] [--library FILE] "
    "[--json]";

constexpr std::chrono::milliseconds kProgressInterval(100);

struct Request {
    CommonOptions common;
    std::string list;
    std::optional<int> jobs;
    bool annotate = false;
    bool bin = false;
    std::optional<KeepRule> keep;
    bool yes = false;
};

Request parse(const Arguments& args) {
    Request request;
    std::optional<std::string> list;
    auto operand = [&](const std::string& a) {
        if (list) throw UsageError("one LIST only");
        list = a;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            while (++i < args.size()) operand(args[i]);
            break;
        }
        if (takeCommonOption(request.common, args, i)) continue;
        if (args[i] == "--jobs") {
            request.jobs =
                int(std::min<int64_t>(integerValue("--jobs", optionValue(args, i), 1), 64));
        } else if (args[i] == "--annotate") {
            request.annotate = true;
        } else if (args[i] == "--bin") {
            request.bin = true;
        } else if (args[i] == "--keep") {
            const std::string& word = optionValue(args, i);
            request.keep = KeepRules::parse(word);
            if (!request.keep)
                throw UsageError("--keep takes newest, oldest or nearest, not '" + word + "'." +
                                 didYouMean(word, {"newest", "oldest", "nearest"}));
        } else if (args[i] == "--yes") {
            request.yes = true;
        } else if (isOption(args[i])) {
            throw UsageError("unknown option " + args[i]);
        } else {
            operand(args[i]);
        }
    }
    if (!list) throw UsageError("LIST is missing");
    if (request.bin && !request.keep) throw UsageError("--bin needs --keep RULE");
    if (!request.bin && (request.keep || request.yes))
        throw UsageError("--keep and --yes go with --bin");
    request.list = *list;
    return request;
}

std::string progressText(const DuplicateProgress& p) {
    return "Comparing contents: " + groupedDigits(p.done) + " of " +
           countText(p.total, "file", "files") + ", " + ByteSize::format(p.bytesRead) + " read";
}

void printReport(const DuplicateReport& report) {
    std::printf("%s\n", duplicatesSentence(report, toolNumbers()).c_str());
    for (const DuplicateGroup& group : report.groups) {
        std::printf("\nSet %lld: %s \xC3\x97 %s copies, %s wasted\n",
                    static_cast<long long>(group.number), ByteSize::format(group.fileSize).c_str(),
                    groupedDigits(int64_t(group.distinctFiles())).c_str(),
                    ByteSize::format(group.wastedBytes()).c_str());
        // A hard link is the same file under another name: removing it
        // frees nothing, so it is named as such and not counted as a copy.
        for (size_t i = 0; i < group.members.size(); ++i) {
            const DuplicateGroup::Member& m = group.members[i];
            std::string line = "  " + shownPath(m.path);
            if (group.linksToEarlierMember(i)) {
                for (size_t j = 0; j < i; ++j)
                    if (group.members[j].sameFile(m)) {
                        line += " (a hard link to " + shownPath(group.members[j].path) + ")";
                        break;
                    }
            }
            std::printf("%s\n", line.c_str());
        }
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

// Paths come from the library, which is read from outside: a plan acts
// only on absolute paths without "." or ".." components that lie in one of
// the list's roots. The first path that does not, if any.
std::optional<FilePath> pathOutsideRoots(const KeepPlan& plan, const std::vector<FilePath>& roots) {
    auto confined = [&](const FilePath& path) {
        if (!path.isAbsolute()) return false;
        for (std::string_view c : path.components())
            if (c == "." || c == "..") return false;
        for (const FilePath& root : roots)
            if (path.isWithin(root)) return true;
        return false;
    };
    for (const KeepPlan::Group& group : plan.groups) {
        if (!confined(group.keep.path)) return group.keep.path;
        for (const DuplicateGroup::Member& m : group.remove)
            if (!confined(m.path)) return m.path;
    }
    return std::nullopt;
}

std::string setsText(int64_t count) {
    return countText(count, "set", "sets") + (count == 1 ? " has" : " have");
}

void printPlan(const KeepPlan& plan) {
    std::string sentence = countText(plan.filesToRemove(), "file", "files") + ", " +
                           ByteSize::format(plan.bytesFreed()) + ", would be moved to the Trash";
    if (!plan.undecidedGroups.empty())
        sentence += "; " + setsText(int64_t(plan.undecidedGroups.size())) + " no keeper";
    std::printf("%s.\n", sentence.c_str());
    for (const KeepPlan::Group& group : plan.groups) {
        std::printf("\nSet %lld: keep %s\n", static_cast<long long>(group.number),
                    shownPath(group.keep.path).c_str());
        for (const DuplicateGroup::Member& m : group.remove)
            std::printf("  move %s\n", shownPath(m.path).c_str());
    }
    if (!plan.undecidedGroups.empty()) {
        std::string numbers;
        for (int64_t n : plan.undecidedGroups)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
        std::printf("\nSets without a keeper (no modification dates): %s\n", numbers.c_str());
    }
    std::printf("\nNothing was moved; add --yes to move these files to the Trash.\n");
}

void printResult(const BinResult& result) {
    std::printf("Moved %s to the Trash, freeing %s.\n",
                countText(int64_t(result.moved.size()), "file", "files").c_str(),
                ByteSize::format(result.bytesFreed).c_str());
    if (result.cancelled)
        std::printf("Stopped before the end: the files not listed below were not looked at.\n");
    if (!result.moved.empty()) {
        std::printf("\nMoved to the Trash:\n");
        for (const BinResult::Moved& m : result.moved)
            std::printf("  %s\n", shownPath(m.path).c_str());
    }
    if (!result.skipped.empty()) {
        std::printf("\nLeft in place:\n");
        for (const BinResult::Skipped& s : result.skipped)
            std::printf("  %s: %s\n", shownPath(s.path).c_str(), shownText(s.reason).c_str());
    }
    if (!result.failed.empty()) {
        std::printf("\nCould not be moved:\n");
        for (const BinResult::Skipped& s : result.failed)
            std::printf("  %s: %s\n", shownPath(s.path).c_str(), shownText(s.reason).c_str());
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
        std::chrono::steady_clock::time_point lastShown{};
        DuplicateReport report;
        try {
            report = findDuplicates(
                DuplicateFinder(options), *store, view,
                [&](const DuplicateProgress& p) {
                    // A report per file: words are made at most ten times a second.
                    const auto now = std::chrono::steady_clock::now();
                    if (p.phase == DuplicateProgress::Phase::finished ||
                        (p.done != 0 && p.done != p.total && now - lastShown < kProgressInterval))
                        return;
                    lastShown = now;
                    line.show(progressText(p));
                },
                cancel.token());
        } catch (...) {
            line.finish();
            throw;
        }
        line.finish();
        if (request.annotate) annotate(report, *store, view);
        if (!request.bin) {
            if (request.common.json)
                printJson(withDatesAsText(report.toJson()));
            else
                printReport(report);
            return kExitSuccess;
        }

        const KeepPlan plan = report.keepPlan(*request.keep);
        try {
            plan.validate();
        } catch (const BinError& e) {
            throw CommandError("Nothing was moved to the Trash.", e.what());
        }
        if (std::optional<FilePath> stray = pathOutsideRoots(plan, info.roots))
            throw CommandError("Nothing was moved to the Trash.",
                               "The list names a file outside its folders: " + shownPath(*stray));
        if (!request.yes) {
            if (request.common.json)
                printJson(withDatesAsText(plan.toJson()));
            else
                printPlan(plan);
            return kExitSuccess;
        }
        // Files move only from inside the list's folders, reached without
        // links, and only while each is still what the list recorded. A
        // Ctrl-C ends the moves but not the report: the user learns what
        // went to the Trash before the command exits.
        const BinResult result =
            ListedTrash(*store, info.id, info.roots, BinMover::defaultTrasher())
                .moveCopies(plan, cancel.token());
        if (request.common.json)
            printJson(withDatesAsText(result.toJson()));
        else
            printResult(result);
        if (result.cancelled) {
            std::fflush(stdout);
            const int signal = signals.signal();
            return 128 + (signal ? signal : SIGINT);
        }
        return result.failed.empty() ? kExitSuccess : kExitFailure;
    });
}

constexpr std::string_view kHelp =
    "options:\n"
    "  --jobs N               Files read at once (default: one per CPU, at most 64).\n"
    "  --annotate             Writes the group numbers into the list's duplicate-group column.\n"
    "  --bin                  Shows which surplus copies would go to the Trash.\n"
    "  --keep newest|oldest|nearest  Which copy of each group stays with --bin.\n"
    "  --yes                  With --bin, moves them to the Trash.\n"
    "  --library FILE         Uses another library (default: the application's library).\n"
    "  --json                 Prints one JSON document instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane duplicates 3\n"
    "  kelvane duplicates 3 --bin --keep oldest --yes\n";

const Registration registration({kName, kUsage,
                                 "Finds the files of a list whose contents are identical; with "
                                 "--bin, moves the surplus copies to the Trash.",
                                 runDuplicates, kHelp});

}  // namespace
}  // namespace kel::cli
