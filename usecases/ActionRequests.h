// The requests and replies of `kelvane action`, one per intent of the
// automation: the actions' names and what each takes, and how a request
// and its reply travel, as one JSON line each, from the command line to
// the running application (or to the tool's own model) and back. Running
// an action: Actions.h.
//
// Arguments travel as base64 of their raw bytes, so that names and paths
// that are not UTF-8 arrive unchanged.
//
// Threading: any thread; plain values.
#pragma once

#include <array>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "export/ExportFormat.h"
#include "model/FilePath.h"
#include "model/Json.h"

namespace kel {

// The failure of a request that can't be read.
inline constexpr const char* kUnknownActionRequest = "Kelvane doesn\u2019t know this request.";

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

// A name that several items answer to: the sentence, and the items it
// names, one "id<TAB>name<TAB>detail" line each. A reply made of it exits
// with 2.
class AmbiguousItemError : public std::runtime_error {
  public:
    AmbiguousItemError(const std::string& text, std::string listing);
    std::string listing;
};

// A JSON line as the socket carries it: bytes that are not UTF-8 replaced.
std::string actionJsonLine(const Json& json);

// The request line the tool sends for `request` on `library` (its path with
// links resolved).
std::string actionRequestLine(const ActionRequest& request, const FilePath& library);

}  // namespace kel
