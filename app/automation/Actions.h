// The actions of `kelvane action`, one per intent of the automation: what
// each takes, how a request and its reply travel (as one JSON line each, to
// the running application or to the tool's own model) and how an action is
// run on a model.
//
//   scan-folder FOLDER        Scan Folder
//   scan-again FOLDER         Scan Folder Again
//   export ITEM [--format F]  Export Kelvane
//   stats ITEM                Get Folder Stats
//   duplicates ITEM           Find Duplicates
//   compare FOLDER            Compare With Last Scan
//   verify ITEM               Verify Files
//   items [TEXT]              the library items (id, name, detail)
//
// ITEM and FOLDER (but for scan-folder's, a path) name a library item: an
// id as `items` prints it, or a name. A name that is exactly one item's
// (ignoring case) names that item; otherwise the one item whose name
// contains it; several give a failure listing them (exit 2), none notFound.
// Arguments travel as base64 of their raw bytes, so that names and paths
// that are not UTF-8 arrive unchanged.
//
// A reply holds the action's value and dialog sentence (the scans: the
// folder's item and "Scanned …"; export: the file's path and no dialog; the
// reports: the sentence as both; items: the items and no dialog) or the
// failure's sentence, detail and exit code.
//
// Threading: runAction and serveActionRequest on the main thread.
#pragma once

#include <QFuture>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "export/ExportFormat.h"
#include "model/FilePath.h"
#include "model/Json.h"

namespace kel {

class AppModel;
class Automation;

enum class ActionKind : uint8_t {
    scanFolder,
    scanAgain,
    exportItem,
    stats,
    duplicates,
    compare,
    verify,
    items,
};

struct ActionSpec {
    ActionKind kind;
    std::string_view name;      // "scan-folder"
    std::string_view argument;  // "FOLDER"
    std::string_view title;     // "Scan Folder"
};
const std::array<ActionSpec, 8>& actionSpecs();
const ActionSpec& specOf(ActionKind kind);
std::optional<ActionKind> actionNamed(std::string_view name);

struct ActionRequest {
    ActionKind kind = ActionKind::items;
    // scan-folder: the folder's absolute path; items: the search text
    // (empty: every item); the others: the item.
    std::string argument;
    ExportFormat format = ExportFormat::xlsx;

    bool operator==(const ActionRequest&) const = default;
    // {"name", "argument" (base64), "format"}.
    Json toJson() const;
    // Throws std::invalid_argument for anything else.
    static ActionRequest fromJson(const Json& json);
};

struct ActionReply {
    bool ok = false;
    Json value;
    std::optional<std::string> dialog;
    std::string error;   // the failure's sentence
    std::string detail;  // what the sentence leaves out, or empty
    int exitCode = 1;    // 2 for an item that names several
    bool cancelled = false;

    // {"ok", "value", "dialog"} or {"ok", "error", "detail", "exit",
    // "cancelled"}.
    Json toJson() const;
    static ActionReply fromJson(const Json& json);
    static ActionReply failure(std::exception_ptr error);
};

// Waits for the library (the compaction check left out for items), runs
// the action and answers; never fails: a failure is in the reply. An export
// goes into a new subfolder of `exportsFolder`.
QFuture<ActionReply> runAction(const Automation& automation, const ActionRequest& request,
                               const FilePath& exportsFolder);

// One "action" request of the instance socket, as a line:
// {"request": "action", "library": base64 of the library's path, "action":
// ActionRequest}. Answers through `reply`, once: the action's reply, or
// {"ok": false, "otherLibrary": true} when the model runs on another
// library than the request's (the tool then runs it itself).
void serveActionRequest(AppModel& model, const std::string& line,
                        std::function<void(const std::string& line)> reply);

// The request line the tool sends for `request` on `library` (its path with
// links resolved).
std::string actionRequestLine(const ActionRequest& request, const FilePath& library);

}  // namespace kel
