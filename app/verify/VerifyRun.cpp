// The run: access to the folder, the wrong-folder sample, checking the
// folder on the pool with live progress and a stop flag, the result, and
// going back to setup.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyTexts.h"
#include "app/window/Prompts.h"
#include "model/TestGate.h"
#include "platform/Bookmark.h"

namespace kel {

namespace {

// Whether the folder can be opened as it is: on Linux nothing else would
// grant access, so only a folder that can't be opened is asked for.
bool folderOpens(const FilePath& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

// Access started on a folder for a run, stopped when the last holder lets
// go (on the main thread, where the access lives).
struct VerifyModel::AccessHold {
    std::shared_ptr<ScanFolderAccess> access;
    FilePath path;
    bool started = false;

    void release() {
        if (started) access->stop(path);
        started = false;
    }
    ~AccessHold() { release(); }
};

// What a run hands back: its result, and whether every file it processed
// was refused for its permissions (found on the pool).
struct VerifyModel::RunOutcome {
    std::shared_ptr<const VerifyResult> result;
    bool refused = false;
};

void VerifyModel::verify(bool skipFolderCheck) {
    // While checksums load, the ones shown are about to go.
    if (!manifest_ || !root_ || phase_.isRunning() || flag_ || isStarting_ || isLoading_ || closed_)
        return;
    setStarting(true);
    QMetaObject::invokeMethod(
        this,
        [this, skipFolderCheck] {
            if (!manifest_ || !root_) {
                setStarting(false);
                return;
            }
            checkFolderThenVerify(manifest_, *root_, skipFolderCheck);
        },
        Qt::QueuedConnection);
}

void VerifyModel::checkFolderThenVerify(std::shared_ptr<const Manifest> manifest,
                                        const FilePath& folder, bool skipFolderCheck) {
    setStarting(true);
    const uint64_t loadSerial = loadSerial_;
    QPointer<VerifyModel> weak(this);
    accessibleFolder(folder, [weak, manifest, folder, skipFolderCheck,
                              loadSerial](std::optional<FilePath> accessPath) {
        if (weak)
            weak->checkAccessedFolder(manifest, folder, skipFolderCheck, loadSerial,
                                      std::move(accessPath));
    });
}

void VerifyModel::checkAccessedFolder(std::shared_ptr<const Manifest> manifest,
                                      const FilePath& folder, bool skipFolderCheck,
                                      uint64_t loadSerial, std::optional<FilePath> accessPath) {
    if (!accessPath || !startStillWanted(loadSerial) || !app_) {
        setStarting(false);
        return;
    }
    // The "Allow" panel may have chosen another folder.
    const FilePath target = root_ ? *root_ : folder;
    auto access = std::make_shared<AccessHold>();
    access->access = services_.access;
    access->path = *accessPath;
    access->started = services_.access->start(*accessPath);
    if (skipFolderCheck) {
        startRun(manifest, target, std::move(access));
        return;
    }
    runInBackground(
        app_->jobs(), this,
        [manifest, target] {
            return Verifier::presentFraction(*manifest, target, kPresenceSample);
        },
        [this, manifest, target, loadSerial, access](BackgroundResult<double> fraction) {
            if (!startStillWanted(loadSerial)) {
                setStarting(false);
                return;
            }
            if (std::optional<std::string> prompt =
                    wrongFolderText(fraction.value.value_or(1), target)) {
                access->release();
                setWrongFolderPrompt(std::move(prompt));
                setStarting(false);
                return;
            }
            startRun(manifest, target, access);
        });
}

bool VerifyModel::startStillWanted(uint64_t loadSerial) const {
    return !closed_ && loadSerial == loadSerial_ && !phase_.isRunning() && !flag_;
}

void VerifyModel::accessibleFolder(const FilePath& folder,
                                   std::function<void(std::optional<FilePath>)> done) {
    if (!app_) {
        done(std::nullopt);
        return;
    }
    // 1. A bookmark of the folder or of a folder above it, its identity
    // checked.
    if (std::optional<FilePath> path = app_->folderAccess().resolvedURL(folder)) {
        done(path);
        return;
    }
    // 2. The bookmark of the tracked folder whose list gave the checksums,
    // when it still finds this folder.
    if (source_ && source_->kind == VerifySource::Kind::list)
        if (std::optional<KelvaneInfo> info = app_->listInfo(source_->list);
            info && info->trackedFolderID)
            if (std::optional<TrackedFolder> tracked = trackedFolder(*info->trackedFolderID);
                tracked && tracked->bookmark) {
                const std::string data(tracked->bookmark->begin(), tracked->bookmark->end());
                if (std::optional<Bookmark> bookmark = Bookmark::fromData(data))
                    if (std::optional<Bookmark::Resolution> resolved = bookmark->resolve())
                        if (FolderAccess::normalizedPath(resolved->path) ==
                            FolderAccess::normalizedPath(folder)) {
                            done(resolved->path);
                            return;
                        }
            }
    // 3. Without a sandbox, a folder that opens needs nothing more.
    if (folderOpens(folder)) {
        done(folder);
        return;
    }
    // 4. Ask.
    if (!prompts_) {
        done(std::nullopt);
        return;
    }
    const OpenPanel panel{
        .message = "Kelvane needs access to \u201C" + folder.name() + "\u201D to read its files.",
        .prompt = "Allow",
        .chooseFiles = false,
        .multiple = false,
        .directory = folder};
    QPointer<VerifyModel> weak(this);
    prompts_->chooseItems(panel, [weak, folder, done = std::move(done)](OpenPanelAnswer answer) {
        if (!weak || !answer || answer->empty()) {
            done(std::nullopt);
            return;
        }
        const FilePath chosen = answer->front();
        weak->rememberFolder(chosen);
        if (FolderAccess::normalizedPath(chosen) != FolderAccess::normalizedPath(folder))
            weak->setRoot(chosen);
        done(chosen);
    });
}

void VerifyModel::startRun(const std::shared_ptr<const Manifest>& manifest, const FilePath& target,
                           std::shared_ptr<AccessHold> access) {
    setStarting(false);
    if (!app_) return;  // quitting: the access goes with `access`
    flag_ = std::make_shared<CancellationSource>();
    setErrorText(std::nullopt);
    setPhase(VerifyPhase{VerifyPhase::Running{}});
    setRunStarted(now());
    std::shared_ptr<ActivityInhibitor::Activity> activity;
    if (services_.activity) activity = services_.activity->begin(kVerifyingActivity);

    const uint64_t serial = ++runSerial_;
    auto progress = std::make_shared<NewestValuePost<Verifier::Progress>>(
        this, [this, serial](Verifier::Progress value) {
            // Stop leaves the last progress on screen until the run ends.
            if (serial == runSerial_ && phase_.isRunning() && flag_ && !flag_->isCancelled())
                setPhase(VerifyPhase{VerifyPhase::Running{value}});
        });

    // The manifest's own file is never new in the folder it lies in; in
    // another folder a file of that name is an ordinary file.
    std::optional<std::set<std::string>> ownFiles;
    if (source_ && source_->kind == VerifySource::Kind::file &&
        manifest->format != Manifest::Format::bagit) {
        ownFiles.emplace();
        if (source_->file.isWithin(target) && source_->file != target)
            ownFiles->insert(std::string(source_->file.relativeTo(target)));
    }
    // A list of several folders lists absolute paths, each checked at its
    // own file inside one of the list's folders.
    std::vector<FilePath> confinedTo;
    if (source_ && source_->kind == VerifySource::Kind::list && !manifest->root && app_)
        if (std::optional<KelvaneInfo> info = app_->listInfo(source_->list))
            confinedTo = info->roots;
    const Verifier::Options options(findNewFiles_, false, 2, std::move(confinedTo));

    QPointer<VerifyModel> weak(this);
    QPointer<QObject> application(QCoreApplication::instance());
    const CancellationToken token = flag_->token();
    auto run = [checksums = manifest, target, options, ownFiles = std::move(ownFiles), progress,
                token, weak, application, access = std::move(access),
                activity = std::move(activity), serial]() mutable {
        // Tests hold the run here, before its first file, to act midway.
        passTestGate("verify");
        RunOutcome outcome;
        // The window keeps showing the checksums: the run reads them where
        // they are rather than holding a copy of a long manifest.
        outcome.result = std::make_shared<const VerifyResult>(Verifier::runShared(
            *checksums, ownFiles, target, options,
            [progress](const Verifier::Progress& value) { progress->put(value); },
            [token] { return !token.isCancelled(); }));
        checksums.reset();
        outcome.refused = runWasRefused(*outcome.result);
        // The activity and the access end on the main thread, whether or
        // not the model is still there.
        postTo(application, [weak, serial, outcome, access = std::move(access),
                             activity = std::move(activity)]() mutable {
            activity.reset();
            access.reset();
            if (weak) weak->finishRun(serial, outcome);
        });
    };
    // A thread of its own beyond the pool's count: a long check must not
    // hold back the window's other background work.
    QThreadPool& pool = app_->jobs();
    pool.reserveThread();
    pool.startOnReservedThread(std::move(run));
}

void VerifyModel::finishRun(uint64_t serial, const RunOutcome& outcome) {
    if (serial != runSerial_) return;
    flag_.reset();
    setPhase(VerifyPhase{VerifyPhase::Done{outcome.result}});
    if (outcome.refused) setErrorText(refusedFolderText(outcome.result->root));
    refreshRows();
}

void VerifyModel::stop() {
    if (flag_) flag_->cancel();
}

void VerifyModel::startOver() {
    if (phase_.isRunning()) return;
    setPhase(VerifyPhase{});
    setErrorText(std::nullopt);
    refreshRows();
}

}  // namespace kel
