// The instance socket's "action" request: the running application takes
// the command line's action when it runs on the library the tool names.
#include "app/automation/ActionServer.h"

#include "app/automation/AppActionHost.h"
#include "app/model/AppModel.h"
#include "model/NumberText.h"
#include "model/ReachablePath.h"
#include "platform/Base64.h"
#include "platform/LibraryLock.h"
#include "platform/Log.h"
#include "usecases/ActionFutures.h"
#include "usecases/Actions.h"
#include "usecases/Automation.h"
#include "usecases/AutomationError.h"
#include "usecases/ExportFolder.h"

namespace kel {

using actions::outcomeOf;

namespace {

// The library's path with links resolved, for telling two spellings of one
// library apart from two libraries.
std::optional<FilePath> resolvedLibrary(const FilePath& library) {
    try {
        return LibraryLock::resolvedPath(library);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void serveActionRequest(AppModel& model, const std::string& line,
                        std::function<void(const std::string& line)> reply) {
    ActionRequest request;
    std::optional<std::string> library;
    try {
        const Json json = Json::parse(line);
        library = base64Decoded(json.at("library").get<std::string>());
        request = ActionRequest::fromJson(json.at("action"));
    } catch (const std::exception&) {
        ActionReply unknown;
        unknown.error = kUnknownActionRequest;
        reply(actionJsonLine(unknown.toJson()));
        return;
    }
    const std::optional<FilePath> asked =
        library ? resolvedLibrary(FilePath(*library)) : std::nullopt;
    if (!asked || asked != resolvedLibrary(model.libraryPath())) {
        reply(actionJsonLine({{"ok", false}, {"otherLibrary", true}}));
        return;
    }
    if (request.kind == ActionKind::scanFolder) {
        // The application's working folder means nothing to the sender, and
        // ".." goes where the kernel takes it (above a link's target), not
        // where the text says.
        const FilePath folder(request.argument);
        const std::optional<FilePath> resolved =
            folder.isAbsolute() ? resolvedPath(folder) : std::nullopt;
        if (!resolved) {
            reply(actionJsonLine(
                ActionReply::failure(std::make_exception_ptr(AutomationError::notAFolder()))
                    .toJson()));
            return;
        }
        request.argument = resolved->bytes();
    }
    // The command line's sentences write counts as the tool does.
    Automation::Services services;
    services.count = &groupedDigits;
    const Automation automation(appActionHost(model), std::move(services));
    const std::string name(specOf(request.kind).name);
    actions::whenFinished(runAction(automation, request, commandLineExportsFolder()), &model,
                          [reply, name](QFuture<ActionReply> done) {
                              const ActionReply answer = outcomeOf(done);
                              log::info("automation", "The command line's " + name + ": " +
                                                          (answer.ok ? "done" : answer.error));
                              reply(actionJsonLine(answer.toJson()));
                          });
}

}  // namespace kel
