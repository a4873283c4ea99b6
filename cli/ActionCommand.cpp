// kelvane action SUBCOMMAND …: the automation actions from the command line
// (usecases/ActionRequests.h). While the application runs and its instance
// socket answers, the action runs on the application's model (its scans
// are quiet ones, shown in its sidebar); otherwise the tool runs it on a
// model of its own (cli/HeadlessAction.h).
//
// Ctrl-C ends the tool with 130: an action of the tool's own model is
// cancelled cleanly (a scan is stopped, an export leaves no file), one in
// the application runs on there.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "cli/HeadlessAction.h"
#include "cli/LibraryAccess.h"
#include "cli/NameSuggestion.h"
#include "cli/SignalCancellation.h"
#include "platform/InstanceFolder.h"
#include "platform/LineClient.h"
#include "usecases/ActionRequests.h"
#include "usecases/AutomationError.h"

namespace kel::cli {
namespace {

constexpr std::string_view kName = "action";
constexpr std::string_view kUsage =
    "SUBCOMMAND [FOLDER|ITEM|TEXT] [--format FORMAT] [--library FILE] [--json]";

// How long a running application may take to take a request: one that
// accepts the connection but says nothing in this time is stuck.
constexpr std::chrono::seconds kAnswerPatience{10};

constexpr const char* kAppQuit = "Kelvane quit before the action ended.";
// The application took the connection but said nothing within the patience
// (or closed it): nothing is known about the item.
constexpr const char* kNoAnswer = "Kelvane didn\u2019t answer.";

struct Invocation {
    CommonOptions common;
    ActionRequest request;
};

std::vector<std::string> actionNames() {
    std::vector<std::string> names;
    for (const ActionSpec& spec : actionSpecs()) names.emplace_back(spec.name);
    return names;
}

std::vector<std::string> formatNames() {
    std::vector<std::string> names;
    for (ExportFormat format : kAllExportFormats) names.emplace_back(rawValue(format));
    return names;
}

// Whether an ITEM or FOLDER as typed is a path rather than a name: it holds
// a "/" (or is "." or "..") and names something on disk, so that a list
// named "2023/24" is still found by its name.
bool isTypedPath(const std::string& text) {
    if (text != "." && text != ".." && text.find('/') == std::string::npos) return false;
    if (text.starts_with('/')) return true;
    struct stat st;
    return ::stat(absolutePath(FilePath(text)).c_str(), &st) == 0;
}

Invocation parseInvocation(const Arguments& args) {
    Invocation invocation;
    std::optional<std::string> subcommand, argument, format;
    for (size_t i = 0; i < args.size(); ++i) {
        if (takeCommonOption(invocation.common, args, i)) continue;
        if (args[i] == "--format") {
            format = optionValue(args, i);
        } else if (args[i] == "--") {
            // Everything after "--" is the argument, even when it starts
            // with a dash.
            for (++i; i < args.size(); ++i) {
                if (!subcommand)
                    subcommand = args[i];
                else if (!argument)
                    argument = args[i];
                else
                    throw UsageError("one argument only");
            }
        } else if (isOption(args[i])) {
            throw UsageError("unknown option " + args[i]);
        } else if (!subcommand) {
            subcommand = args[i];
        } else if (!argument) {
            argument = args[i];
        } else {
            throw UsageError("one argument only");
        }
    }
    if (!subcommand) throw UsageError("SUBCOMMAND is missing");
    const std::optional<ActionKind> kind = actionNamed(*subcommand);
    if (!kind)
        throw UsageError("unknown subcommand '" + *subcommand + "'." +
                         didYouMean(*subcommand, actionNames()));
    const ActionSpec& spec = specOf(*kind);
    invocation.request.kind = *kind;
    if (format) {
        if (*kind != ActionKind::exportItem) throw UsageError("--format goes with export");
        const std::optional<ExportFormat> chosen = exportFormatFromRawValue(*format);
        if (!chosen)
            throw UsageError("unknown format '" + *format + "'." +
                             didYouMean(*format, formatNames()));
        invocation.request.format = *chosen;
    }
    if (!argument && *kind != ActionKind::items)
        throw UsageError(std::string(spec.argument) + " is missing");
    if (*kind == ActionKind::scanFolder) {
        // The path as the user typed it, made absolute here: the running
        // application has another current folder.
        const FilePath path = absolutePath(FilePath(*argument));
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            throw CommandError(AutomationError::notAFolder().message(),
                               "There is no folder at " + shownPath(path) + ".");
        invocation.request.argument = path.bytes();
    } else if (*kind != ActionKind::items && argument && isTypedPath(*argument)) {
        // A FOLDER or ITEM may be a tracked folder's path: made absolute
        // here, as for scan-folder.
        invocation.request.argument = absolutePath(FilePath(*argument)).bytes();
    } else {
        invocation.request.argument = argument.value_or("");
    }
    return invocation;
}

// The action run by the running application: its reply, or nothing when
// no application runs here or it runs on another library.
std::optional<ActionReply> askApplication(const Invocation& invocation,
                                          const CancellationToken& cancel) {
    // Only a folder of this user's own holds the application's socket: a
    // listener in another user's folder gets nothing of ours.
    const InstanceFolder folder = InstanceFolder::forSession();
    if (folder.prepare()) return std::nullopt;
    LineClient::Connection connection = LineClient::connect(folder.socketFile());
    if (connection.refused) return std::nullopt;
    FilePath library = libraryPath(invocation.common.library);
    try {
        library = LibraryLock::resolvedPath(library);
    } catch (const std::exception&) {
        // Asked as typed: the application answers that it is another one.
    }
    const auto patience = LineClient::Clock::now() + kAnswerPatience;
    std::optional<std::string> first;
    if (connection.client && connection.client->writeLine(
                                 actionRequestLine(invocation.request, library), patience, cancel))
        first = connection.client->readLine(patience, cancel);
    if (cancel.isCancelled()) throw CancellationError();
    if (!first) throw CommandError(kNoAnswer);

    const Json taken = Json::parse(*first, nullptr, false);
    if (!taken.is_object() || !taken.value("accepted", false)) {
        // An application that doesn't run actions answers why.
        return ActionReply::fromJson(taken.is_object() ? taken : Json::object());
    }
    const std::optional<std::string> answer =
        connection.client->readLine(LineClient::Clock::time_point::max(), cancel);
    if (cancel.isCancelled()) throw CancellationError();
    if (!answer) throw CommandError(kAppQuit);
    const Json reply = Json::parse(*answer, nullptr, false);
    if (reply.is_object() && reply.value("otherLibrary", false)) return std::nullopt;
    return ActionReply::fromJson(reply.is_object() ? reply : Json::object());
}

int printReply(const Invocation& invocation, const ActionReply& reply) {
    if (reply.cancelled) throw CancellationError();
    if (!reply.ok) throw CommandError(reply.error, reply.detail, reply.exitCode);
    if (invocation.common.json) {
        Json json = Json::object();
        json["value"] = reply.value;
        json["dialog"] = reply.dialog ? Json(*reply.dialog) : Json();
        printJson(json);
    } else if (invocation.request.kind == ActionKind::items) {
        for (const Json& item : reply.value)
            std::printf("%s\t%s\t%s\n", shownText(item.value("id", "")).c_str(),
                        shownText(item.value("name", "")).c_str(),
                        shownText(item.value("detail", "")).c_str());
    } else if (reply.dialog) {
        std::printf("%s\n", shownText(*reply.dialog).c_str());
    } else if (reply.value.is_string()) {
        std::printf("%s\n", shownText(reply.value.get<std::string>()).c_str());
    }
    return kExitSuccess;
}

int runActionCommand(const Arguments& args) {
    return runCommand(kName, kUsage, [&] {
        const Invocation invocation = parseInvocation(args);
        // Before any thread starts, so that every thread inherits the mask.
        CancellationSource cancel;
        SignalCancellation interrupts(cancel);
        std::optional<ActionReply> reply = askApplication(invocation, cancel.token());
        if (!reply)
            reply = runHeadlessAction(invocation.request, invocation.common, cancel.token());
        // Interrupted: whatever the action answered is not printed.
        if (interrupts.signal() != 0) throw CancellationError();
        return printReply(invocation, *reply);
    });
}

constexpr std::string_view kHelp =
    "subcommands:\n"
    "  scan-folder FOLDER   Scan Folder: scans a folder as a tracked folder (its path).\n"
    "  scan-again FOLDER    Scan Folder Again: scans a tracked folder again.\n"
    "  export ITEM          Export Kelvane: writes a folder's latest scan or a saved list\n"
    "                       into a new folder of ~/.cache/Kelvane/Command Line Exports and\n"
    "                       prints the file's path.\n"
    "  stats ITEM           Get Folder Stats: the folder statistics in one sentence.\n"
    "  duplicates ITEM      Find Duplicates: the duplicate files in one sentence.\n"
    "  compare FOLDER       Compare With Last Scan: what changed since the scan before.\n"
    "  verify ITEM          Verify Files: checks the files against their checksums.\n"
    "  items [TEXT]         Folder or List: the items (id, name, detail), or those whose\n"
    "                       name contains TEXT.\n"
    "\n"
    "ITEM and FOLDER are an id as `kelvane action items` prints it (f3, l12), a tracked\n"
    "folder's path, or a name: a name that is one item's exactly (in any case), else the\n"
    "one item whose name contains it; several are listed (exit 2). While the application\n"
    "runs, the action runs in it.\n"
    "\n"
    "options:\n"
    "  --format FORMAT  The export's format: xlsx, csv, tsv, json, markdown, html, pdf\n"
    "                   (default: xlsx).\n"
    "  --library FILE   Uses another library (default: the application's library).\n"
    "  --json           Prints {\"value\", \"dialog\"} instead of text.\n"
    "\n"
    "examples:\n"
    "  kelvane action scan-folder ~/Pictures\n"
    "  kelvane action stats Pictures\n"
    "  kelvane action scan-again ~/Pictures\n"
    "  kelvane action export f1 --format csv\n";

const Registration registration({kName, kUsage,
                                 "Runs an automation action: scan a folder or scan it again, "
                                 "export, statistics, duplicates, changes, verify.",
                                 runActionCommand, kHelp});

}  // namespace
}  // namespace kel::cli
