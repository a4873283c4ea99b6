// The actions of `kelvane action`: the item an argument names, the action
// itself and its reply.
#include "usecases/Actions.h"

#include <stdexcept>
#include <vector>

#include "model/Text.h"
#include "usecases/ActionFutures.h"
#include "usecases/ActionHost.h"
#include "usecases/Automation.h"
#include "usecases/AutomationError.h"
#include "usecases/ExportFolder.h"
#include "usecases/LibraryItem.h"

namespace kel {

using actions::outcomeOf;
using actions::then;

namespace {

// The item the user named: an id as `items` prints it (a list's id also when
// the list is no item, such as a folder's scan), else the path of a tracked
// folder (an absolute one: the command line makes a typed path absolute),
// else a name. An id of an item that is gone isn't in the library any more;
// a path or name that nothing answers to is no item of the library.
LibraryItem itemArgument(const Automation& automation, const std::string& text) {
    // The host is dereferenced unchecked: runAction has answered already when there is none.
    const ActionHost& model = *automation.host();
    const NumberTexts numbers = automation.numbers();
    const std::vector<LibraryItem> items = allItems(model, numbers.bytes, numbers.count);
    // Text that reads as an id is settled in this branch, found or not. It is never tried as a
    // name, so an outdated id can't pick some other item whose name happens to contain it.
    if (trackedFolderOfItem(text) || listOfItem(text)) {
        for (const LibraryItem& item : items)
            if (item.id == text) return item;
        // Only a list gets this second chance, with an empty detail; a folder's id that is not
        // among the items goes on to notFound.
        if (std::optional<ListID> list = listOfItem(text))
            if (std::optional<KelvaneInfo> info = model.listInfo(*list))
                return {text, automation.displayName(*info), {}};
        throw AutomationError::notFound();
    }
    // Each wider search runs only when the narrower one found nothing, so an exact name wins over
    // names that merely contain the text. A path that matches no item is still tried as a name.
    std::vector<LibraryItem> found;
    if (text.starts_with('/')) found = itemsAtPath(model, items, FilePath(text));
    if (found.empty()) found = itemsNamed(items, text);
    if (found.empty()) found = itemsMatching(items, text);
    if (found.empty()) throw AutomationError::noSuchItem(lossyUtf8(text));
    // Several matches from any one of the searches end here, even several at the same path. Items
    // f3 and f8 give two lines joined by one line break, with none at the end.
    if (found.size() > 1) {
        std::string listing;
        for (const LibraryItem& item : found)
            listing +=
                (listing.empty() ? "" : "\n") + item.id + "\t" + item.name + "\t" + item.detail;
        throw AmbiguousItemError(text, std::move(listing));
    }
    return found.front();
}

// A tracked folder's item; any other item is no folder to scan.
TrackedFolderID folderArgument(const Automation& automation, const std::string& text) {
    // The argument goes through the full item lookup, so a folder can be given by id, path or
    // name. The lookup's own errors pass through; notAFolder is left for an item that was found
    // but is a list.
    if (std::optional<TrackedFolderID> folder =
            trackedFolderOfItem(itemArgument(automation, text).id))
        return *folder;
    throw AutomationError::notAFolder();
}

// The failure fields keep their defaults, which toJson leaves out of a reply that is ok.
ActionReply succeeded(Json value, std::optional<std::string> dialog) {
    ActionReply reply;
    reply.ok = true;
    reply.value = std::move(value);
    reply.dialog = std::move(dialog);
    return reply;
}

// A finished scan: its folder's item and the scan sentence.
ActionReply scanReply(const Automation& automation, const KelvaneInfo& list) {
    // A list that belongs to no tracked folder has no folder item to answer with.
    if (!list.trackedFolderID) throw AutomationError::notFound();
    // Built the way the items' ids are written, so folder 12 is looked for as "f12"; the two forms
    // must stay the same or finished scans would be answered with notFound.
    const std::string id = "f" + std::to_string(list.trackedFolderID->rawValue);
    const NumberTexts numbers = automation.numbers();
    for (const LibraryItem& item : allItems(*automation.host(), numbers.bytes, numbers.count))
        if (item.id == id)
            return succeeded(item.toJson(), automation.scanSentence(item.name, list));
    throw AutomationError::notFound();
}

// A failed or cancelled summary throws from outcomeOf inside the step. That fails the returned
// future, and runAction makes the failure reply of it.
QFuture<ActionReply> sentenceReply(const Automation& automation, QFuture<std::string> sentence) {
    return then<ActionReply>(sentence, automation.receiver(), [](QFuture<std::string> done) {
        std::string text = outcomeOf(done);
        return succeeded(text, text);
    });
}

// The action itself, once the library is ready.
QFuture<ActionReply> perform(const Automation& automation, const ActionRequest& request,
                             const FilePath& exportsFolder) {
    // Errors leave in two ways: looking up the argument, resolving the list and making the
    // export's subfolder throw right here, while the work itself fails its future. runAction
    // handles both.
    const ActionHost& model = *automation.host();
    QObject* receiver = automation.receiver();
    const std::string& argument = request.argument;
    // Holds a copy of the automation, because the scan finishes long after perform has returned
    // and its references may be gone.
    auto scanned = [automation](QFuture<KelvaneInfo> done) {
        return scanReply(automation, outcomeOf(done));
    };
    switch (request.kind) {
        // The argument is used as a path as it stands and is not looked up in the library, since
        // the folder may not be tracked yet.
        case ActionKind::scanFolder:
            return then<ActionReply>(automation.scanFolderAndWait(FilePath(argument)), receiver,
                                     scanned);
        case ActionKind::scanAgain:
            return then<ActionReply>(
                automation.scanFolderAgainAndWait(folderArgument(automation, argument)), receiver,
                scanned);
        case ActionKind::exportItem: {
            const LibraryItem item = itemArgument(automation, argument);
            // The item can be a folder or a list, but exports and reports work on a list, so its
            // id is resolved to one first.
            const ListID list = resolveListID(model, item.id);
            // Read once, so that the subfolder and the file name carry the same time.
            const TimePoint now = automation.now();
            const FilePath file = makeExportSubfolder(exportsFolder, now)
                                      .appending(exportFileName(item.name, now, request.format));
            return then<ActionReply>(automation.exportList(list, request.format, file), receiver,
                                     [file](QFuture<void> done) {
                                         // Called only for what it throws: without it a failed
                                         // export would be answered with the path of its file.
                                         outcomeOf(done);
                                         return succeeded(lossyUtf8(file.bytes()), std::nullopt);
                                     });
        }
        case ActionKind::stats:
            return sentenceReply(automation, automation.folderStatsSummary(resolveListID(
                                                 model, itemArgument(automation, argument).id)));
        case ActionKind::duplicates:
            return sentenceReply(automation, automation.duplicatesSummary(resolveListID(
                                                 model, itemArgument(automation, argument).id)));
        case ActionKind::verify:
            return sentenceReply(automation, automation.verifySummary(resolveListID(
                                                 model, itemArgument(automation, argument).id)));
        case ActionKind::compare:
            return sentenceReply(
                automation, automation.compareWithLastScan(folderArgument(automation, argument)));
        case ActionKind::items: {
            const NumberTexts numbers = automation.numbers();
            std::vector<LibraryItem> items = allItems(model, numbers.bytes, numbers.count);
            // An empty text skips the filter and lists everything. A text that matches nothing
            // gives an empty array and a reply that is ok, not noSuchItem as in itemArgument.
            if (!argument.empty()) items = itemsMatching(items, argument);
            Json value = Json::array();
            for (const LibraryItem& item : items) value.push_back(item.toJson());
            // The answer is known at once; the finished future lets this case return like the ones
            // that wait.
            actions::Promise<ActionReply> promise = actions::makePromise<ActionReply>();
            actions::fulfil(*promise, succeeded(std::move(value), std::nullopt));
            return promise->future();
        }
    }
    // Reached only by a value outside the enum, as each kind above returns. The switch has no
    // default, so compilers can warn about a kind added without a case.
    throw std::logic_error("unknown action");
}

}  // namespace

QFuture<ActionReply> runAction(const Automation& automation, const ActionRequest& request,
                               const FilePath& exportsFolder) {
    actions::Promise<ActionReply> promise = actions::makePromise<ActionReply>();
    ActionHost* model = automation.host();
    // Without a host there is nothing to wait for and no receiver to bind a callback to, so the
    // reply is settled at once.
    if (!model) {
        actions::fulfil(*promise,
                        ActionReply::failure(std::make_exception_ptr(AutomationError::notFound())));
        return promise->future();
    }
    // Listing items answers also while the library is compacted.
    QFuture<void> ready =
        request.kind == ActionKind::items ? model->whenReady() : automation.waitUntilReady();
    // The one place where a failure of the later steps becomes a reply. The promise is fulfilled
    // in both branches, so callers read errors from the reply and not from the future.
    auto answer = [promise](QFuture<ActionReply> done) {
        try {
            actions::fulfil(*promise, outcomeOf(done));
        } catch (...) {
            actions::fulfil(*promise, ActionReply::failure(std::current_exception()));
        }
    };
    // The request and the folder are captured by value, as the library may become ready only after
    // the caller's own objects are gone.
    actions::whenFinished(ready, automation.receiver(),
                          [automation, request, exportsFolder, answer](QFuture<void> done) {
                              QFuture<ActionReply> reply;
                              // A failed wait and whatever perform throws before it has a future
                              // are both turned into a failed future, so that they take the same
                              // way through answer as an action that fails later.
                              try {
                                  outcomeOf(done);
                                  reply = perform(automation, request, exportsFolder);
                              } catch (...) {
                                  reply =
                                      actions::failedFuture<ActionReply>(std::current_exception());
                              }
                              actions::whenFinished(reply, automation.receiver(), answer);
                          });
    return promise->future();
}

}  // namespace kel
