/*
 * Turns action requests and replies into JSON and back, and keeps the table that ties an action's
 * kind to its name on the command line. toJson and fromJson look names up in the same table, so a
 * request reads back as the kind it was written from. Reading a request is strict and throws for
 * whatever it can't use, while reading a reply fills missing fields with defaults. Failures meet
 * in ActionReply::failure, which turns an exception into the sentence, detail and exit code that
 * travel back.
 */
#include "usecases/ActionRequests.h"

#include <stdexcept>

#include "model/Cancellation.h"
#include "model/Text.h"
#include "platform/Base64.h"

namespace kel {

namespace {

// The array's size is part of its type, so a new action needs the count raised here and in
// actionSpecs. A count higher than the rows still compiles: the spare row would have an empty name
// and the first kind, scanFolder.
constexpr std::array<ActionSpec, 8> kActionSpecs{{
    {ActionKind::scanFolder, "scan-folder", "FOLDER", "Scan Folder"},
    {ActionKind::scanAgain, "scan-again", "FOLDER", "Scan Folder Again"},
    {ActionKind::exportItem, "export", "ITEM", "Export Kelvane"},
    {ActionKind::stats, "stats", "ITEM", "Get Folder Stats"},
    {ActionKind::duplicates, "duplicates", "ITEM", "Find Duplicates"},
    {ActionKind::compare, "compare", "FOLDER", "Compare With Last Scan"},
    {ActionKind::verify, "verify", "ITEM", "Verify Files"},
    {ActionKind::items, "items", "[TEXT]", "Folder or List"},
}};

}  // namespace

AmbiguousItemError::AmbiguousItemError(const std::string& text, std::string listing)
    : std::runtime_error("\u201C" + lossyUtf8(text) +
                         "\u201D names several folders and lists; name one by its id."),
      listing(std::move(listing)) {}

const std::array<ActionSpec, 8>& actionSpecs() {
    return kActionSpecs;
}

const ActionSpec& specOf(ActionKind kind) {
    for (const ActionSpec& spec : kActionSpecs)
        if (spec.kind == kind) return spec;
    throw std::logic_error("unknown action");
}

std::optional<ActionKind> actionNamed(std::string_view name) {
    for (const ActionSpec& spec : kActionSpecs)
        if (spec.name == name) return spec.kind;
    return std::nullopt;
}

Json ActionRequest::toJson() const {
    Json json = Json::object();
    json["name"] = std::string(specOf(kind).name);
    json["argument"] = base64Encoded(argument);
    json["format"] = std::string(rawValue(format));
    return json;
}

ActionRequest ActionRequest::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("an action is an object");
    const auto text = [&](const char* key) -> std::string {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string())
            throw std::invalid_argument(std::string("no text under ") + key);
        return it->get<std::string>();
    };
    ActionRequest request;
    std::optional<ActionKind> kind = actionNamed(text("name"));
    std::optional<std::string> argument = base64Decoded(text("argument"));
    std::optional<ExportFormat> format = exportFormatFromRawValue(text("format"));
    // A missing or non-text field has thrown in text() already; this catches text that names no
    // action or format, or that doesn't decode, before the three are dereferenced.
    if (!kind || !argument || !format) throw std::invalid_argument("not an action");
    request.kind = *kind;
    request.argument = *argument;
    request.format = *format;
    return request;
}

Json ActionReply::toJson() const {
    Json json = Json::object();
    json["ok"] = ok;
    if (ok) {
        json["value"] = value;
        // No dialog is written as null, which the is_string check in fromJson reads back as none.
        json["dialog"] = dialog ? Json(*dialog) : Json();
    } else {
        json["error"] = error;
        json["detail"] = detail;
        json["exit"] = exitCode;
        json["cancelled"] = cancelled;
    }
    return json;
}

// A field that is present with the wrong type still throws, from json.value itself.
ActionReply ActionReply::fromJson(const Json& json) {
    ActionReply reply;
    if (!json.is_object()) throw std::invalid_argument("a reply is an object");
    reply.ok = json.value("ok", false);
    if (reply.ok) {
        reply.value = json.value("value", Json());
        if (auto it = json.find("dialog"); it != json.end() && it->is_string())
            reply.dialog = it->get<std::string>();
        return reply;
    }
    // An empty object thus reads as a failure with this sentence and exit code 1.
    reply.error = json.value("error", std::string(kUnknownActionRequest));
    reply.detail = json.value("detail", std::string());
    reply.exitCode = json.value("exit", 1);
    reply.cancelled = json.value("cancelled", false);
    return reply;
}

// The error must not be null, as rethrowing it needs an exception. The specific types are caught
// before std::exception, which would otherwise take them and lose the listing, exit code 2 or the
// cancelled mark.
ActionReply ActionReply::failure(std::exception_ptr error) {
    ActionReply reply;
    try {
        std::rethrow_exception(error);
    } catch (const AmbiguousItemError& e) {
        reply.error = e.what();
        reply.detail = e.listing;
        reply.exitCode = 2;
    } catch (const CancellationError& e) {
        reply.error = e.what();
        reply.cancelled = true;
    } catch (const std::exception& e) {
        reply.error = e.what();
    } catch (...) {
        reply.error = "The action stopped because of an error.";
    }
    return reply;
}

std::string actionJsonLine(const Json& json) {
    // An indent of -1 writes no line breaks, and those inside strings are escaped, so the result
    // is one line.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string actionRequestLine(const ActionRequest& request, const FilePath& library) {
    Json line = Json::object();
    line["request"] = "action";
    line["library"] = base64Encoded(library.bytes());
    line["action"] = request.toJson();
    return actionJsonLine(line);
}

}  // namespace kel
