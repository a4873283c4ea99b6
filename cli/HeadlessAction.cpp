// The one file of the tool that stands on the application: the actions of
// the automation (usecases/) still have the application's QtCore model as
// their host, which the tool makes over the library when no application
// answers.
#include "cli/HeadlessAction.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>

#include <memory>

#include "app/automation/AppActionHost.h"
#include "app/model/AppModel.h"
#include "cli/LibraryAccess.h"
#include "cli/NumberText.h"
#include "platform/Preferences.h"
#include "store/FileStore.h"
#include "usecases/ActionFutures.h"
#include "usecases/Actions.h"
#include "usecases/Automation.h"
#include "usecases/AutomationError.h"
#include "usecases/ExportFolder.h"

namespace kel::cli {

ActionReply runHeadlessAction(const ActionRequest& request, const CommonOptions& common,
                              const CancellationToken& cancel) {
    const FilePath library = libraryPath(common.library);
    std::unique_ptr<LibraryLock> lock;
    try {
        ensureLibraryFolder(library);
        lock = LibraryLock::tryAcquire(library);
    } catch (const std::exception& e) {
        if (isReadOnlyPlace(e)) throw CommandError(readOnlySentence(library), e.what());
        throw CommandError("The library " + shownPath(library) + " can\u2019t be used.", e.what());
    }
    if (!lock) throw AutomationError::scanRunning();

    int argc = 1;
    char program[] = "kelvane";
    char* argv[] = {program, nullptr};
    QCoreApplication application(argc, argv);
    FileStore::designateMainThread();

    AppServices services;
    services.preferences = Preferences::open(Preferences::defaultPath());
    services.libraryPath = lock->library();
    services.scans.libraryLockHeld = true;
    std::unique_ptr<AppModel> model = AppModel::create(std::move(services));
    if (model->isTemporaryLibrary()) {
        const std::optional<PresentedError>& error = model->presentedError();
        throw CommandError("The library " + shownPath(library) + " couldn\u2019t be opened.",
                           error ? error->detail : std::string());
    }
    // The lock's holder knows no other writer runs: half lists of writers
    // that died go.
    model->store()->lists().discardInterruptedScans();

    Automation::Services automationServices;
    automationServices.cancel = cancel;
    automationServices.count = &groupedDigits;
    const Automation automation(appActionHost(*model), automationServices);
    // Ctrl-C also stops a running scan (the automation stops the rest).
    QPointer<AppModel> weak(model.get());
    CancellationRegistration stopScan = cancel.onCancel([weak] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (weak) weak->cancelScan();
            },
            Qt::QueuedConnection);
    });

    QFuture<ActionReply> reply = kel::runAction(automation, request, commandLineExportsFolder());
    QFutureWatcher<ActionReply> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &application,
                     &QCoreApplication::quit);
    watcher.setFuture(reply);
    if (!reply.isFinished()) QCoreApplication::exec();
    ActionReply answer;
    try {
        answer = actions::outcomeOf(reply);
    } catch (...) {
        answer = ActionReply::failure(std::current_exception());
    }
    stopScan.reset();
    model.reset();  // waits for the model's jobs
    return answer;
}

}  // namespace kel::cli
