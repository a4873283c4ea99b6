// The model of the Verify Files window: what the user chose (the checksums,
// from a stored list scanned with checksums or from a checksum file or a
// BagIt folder, and the folder to check), the window's phase (setup, a
// running check with its newest progress, or the result of the last run),
// the one message line, and which results the table shows.
//
// Loading checksums, the wrong-folder sample, the run itself, filtering the
// results and writing the saved files are background jobs on the
// application model's pool; each holds copies (the manifest and the result
// are shared, never copied on the main thread) and comes back through the
// posting helper, applied only while this model lives and while its serial
// is the newest: a newer source supersedes an older load, a newer filter an
// older one. A million-line manifest therefore never holds the window.
//
// A run holds, until it ends: its stop flag, the access to the folder, and
// the "Verifying files" activity; it reports progress into a slot that
// keeps only the newest value. It ends by itself after `stop` or `close`
// (the verifier stops within one 1 MiB block) and then gives back the
// activity and the access, also when this model is gone by then. Quitting
// waits for it: the application model waits for its pool.
//
// Every field from `source` to `runStarted` notifies when assigned a value
// it didn't hold (`manifest` and `phase` on every assignment).
//
// Threading: a QObject of the main thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "analysis/manifest/Manifest.h"
#include "analysis/verify/Verifier.h"
#include "analysis/verify/VerifyResult.h"
#include "app/model/ScanServices.h"
#include "app/verify/VerifySession.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "model/TimePoint.h"
#include "platform/ActivityInhibitor.h"
#include "store/history/TrackedFolder.h"
#include "store/types/StoreTypes.h"

namespace kel {

class AppModel;
class Prompts;

// Where the loaded checksums come from.
struct VerifySource {
    enum class Kind : uint8_t { list, file };
    Kind kind = Kind::file;
    ListID list;    // a list source's list
    FilePath file;  // a file source's checksum file or folder

    static VerifySource ofList(ListID list) { return {Kind::list, list, {}}; }
    static VerifySource ofFile(FilePath file) { return {Kind::file, ListID(), std::move(file)}; }

    // Lists by identifier, files by path.
    bool operator==(const VerifySource& o) const {
        if (kind != o.kind) return false;
        return kind == Kind::list ? list == o.list : file == o.file;
    }
};

// What the window shows: choosing (setup), a running check with its newest
// progress, or the result of the last run.
struct VerifyPhase {
    struct Running {
        Verifier::Progress progress;
    };
    struct Done {
        std::shared_ptr<const VerifyResult> result;
    };
    struct Setup {};

    std::variant<Running, Done, Setup> state = Setup{};

    bool isSetup() const { return std::holds_alternative<Setup>(state); }
    bool isRunning() const { return std::holds_alternative<Running>(state); }
    bool isDone() const { return std::holds_alternative<Done>(state); }
    // The running check's progress, or null.
    const Verifier::Progress* progress() const;
    // The last run's result, or null.
    const std::shared_ptr<const VerifyResult>& result() const;
};

// What a step card shows (the card decides it is chosen by `name`).
struct StepCardContent {
    std::string symbol;
    std::optional<std::string> name;
    std::optional<std::string> detail;
    std::string placeholder;

    bool operator==(const StepCardContent&) const = default;
};

class VerifyModel : public QObject, public VerifySession {
    Q_OBJECT

  public:
    // What the model reaches outside the application model. Empty parts take
    // the application's scans' activity and folder access (else none and
    // bookkeeping only), the system clock and $HOME.
    struct Services {
        std::shared_ptr<ActivityInhibitor> activity;
        std::shared_ptr<ScanFolderAccess> access;
        std::function<TimePoint()> now;
        std::optional<FilePath> home;
    };

    // Keeps `app` weakly. A given list whose profile calculates checksums
    // and whose rows hold one becomes the source (found in the background);
    // any other list leaves the model in setup with nothing chosen.
    VerifyModel(AppModel& app, std::optional<ListID> list, Services services = {},
                QObject* parent = nullptr);
    ~VerifyModel() override;

    // The window's prompts (open and save panels); held weakly by the window
    // that sets them. Without prompts, panels answer as cancelled.
    void setPrompts(Prompts* prompts) { prompts_ = prompts; }

    // ---- State ----
    const std::optional<VerifySource>& source() const { return source_; }
    const std::shared_ptr<const Manifest>& manifest() const { return manifest_; }
    const std::optional<FilePath>& root() const { return root_; }
    bool findNewFiles() const { return findNewFiles_; }
    void setFindNewFiles(bool on);
    const VerifyPhase& phase() const { return phase_; }
    const std::optional<std::string>& errorText() const { return errorText_; }
    const std::optional<std::string>& wrongFolderPrompt() const { return wrongFolderPrompt_; }
    // The window sets none once the question is answered.
    void setWrongFolderPrompt(std::optional<std::string> prompt);
    const std::set<VerifyResult::Status>& shownStatuses() const { return shownStatuses_; }
    // A different set notifies, then filters the rows again.
    void setShownStatuses(std::set<VerifyResult::Status> statuses);
    // The shown results: places in the items of rowsResult(), in its order.
    const std::vector<uint32_t>& rows() const { return rows_; }
    // The result `rows` index (null while there are no rows).
    const std::shared_ptr<const VerifyResult>& rowsResult() const { return rowsResult_; }
    // The item of row `row` (below rows().size()).
    VerifyResult::Item rowItem(size_t row) const;
    int64_t rowsVersion() const { return rowsVersion_; }
    const std::optional<TimePoint>& runStarted() const { return runStarted_; }
    // True while checksums are being read; the checksums card then says
    // "Reading checksums…".
    bool isLoading() const { return isLoading_; }
    // The stop flag of the running check, or null.
    const std::shared_ptr<CancellationSource>& flag() const { return flag_; }
    // True while a report or checksum file is being written (a FIFO may
    // wait for its reader): the window offers Cancel then.
    bool isSaving() const { return saveCancel_ != nullptr; }
    // Stops the file being written; the target is left as it was and no
    // message shows.
    void cancelSave();
    // The checksum file or folder whose access this model holds, or none.
    const std::optional<FilePath>& manifestAccess() const { return manifestAccess_; }

    // ---- Checksums and folder ----
    void useSource(const VerifySource& source);
    // The open panel for a checksum file or folder, then useSource.
    void chooseChecksumFile();
    // Finished lists whose profile calculates checksums, in the
    // application's order; empty when the application model is gone.
    std::vector<KelvaneInfo> listsWithChecksums() const;
    // "NAME, Today at 10:42": a tracked folder's display name, else the
    // list's name, and when the list finished (or was made).
    std::string listMenuTitle(const KelvaneInfo& list) const;
    std::optional<std::string> sourceTitle() const;
    std::optional<std::string> sourceSummary() const;
    // The open panel for the folder to check; its bookmark is stored.
    void chooseFolder();
    // A folder dropped on the window becomes the folder to check.
    void useFolder(const FilePath& folder);
    // The tracked folder of the application model's summaries, if any.
    std::optional<TrackedFolder> trackedFolder(TrackedFolderID folder) const;
    // What the two step cards show.
    StepCardContent checksumsCard() const;
    StepCardContent folderCard() const;

    // Stops a running check and gives up the checksum file's access.
    void close() override;

    // ---- The run ----
    // Starts a check of `root` against `manifest` (soon after it returns):
    // nothing without both, while checksums load, while a check runs or
    // while one is starting.
    void verify(bool skipFolderCheck);
    void stop();
    // From the results back to setup; nothing while running.
    void startOver();
    // What `verify` does soon after it returns: access to the folder, the
    // wrong-folder sample (unless skipped), then the run.
    void checkFolderThenVerify(std::shared_ptr<const Manifest> manifest, const FilePath& folder,
                               bool skipFolderCheck);
    // Calls `done` with a path whose access covers `folder`, or none when the
    // user declined: a stored bookmark of it or a folder above it, the
    // tracked folder's bookmark, the folder itself when it opens, else the
    // "Allow" panel.
    void accessibleFolder(const FilePath& folder,
                          std::function<void(std::optional<FilePath>)> done);
    // True from `verify` until the run starts or the start is given up.
    bool isStarting() const { return isStarting_; }

    // ---- Results ----
    void toggleStatus(VerifyResult::Status status);
    void refreshRows();
    void exportVerifyReport();
    void saveChecksumFile();
    // Writes `text` to `target` through the shared writer, on the pool; a
    // failure becomes the message line "“NAME” couldn’t be saved: …". One
    // save at a time: another asked for meanwhile is not started.
    void saveText(std::string text, const FilePath& target);
    // The same for a text that `build` makes on the pool.
    void saveBuiltText(std::function<std::string()> build, const FilePath& target);

    // The result shown as if a run had ended with it (benchmarks and view
    // tests): phase done, rows filtered.
    void showResultForTesting(std::shared_ptr<const VerifyResult> result);
    // The running phase with `progress`, as if a run started at `started`
    // reported it (view tests).
    void showProgressForTesting(const Verifier::Progress& progress,
                                std::optional<TimePoint> started);

  signals:
    void sourceChanged();
    void manifestChanged();
    void rootChanged();
    void findNewFilesChanged();
    void phaseChanged();
    void errorTextChanged();
    void wrongFolderPromptChanged();
    void shownStatusesChanged();
    void rowsChanged();
    void rowsVersionChanged();
    void runStartedChanged();
    void isLoadingChanged();
    void isStartingChanged();
    void isSavingChanged();
    // A file was written, failed to be, or was cancelled (tests).
    void saveFinished();

  private:
    struct Loaded;
    struct AccessHold;
    struct RunOutcome;

    void setSource(std::optional<VerifySource> source);
    void setManifest(std::shared_ptr<const Manifest> manifest,
                     std::set<ChecksumAlgorithm> algorithms,
                     std::optional<ChecksumAlgorithm> mainAlgorithm);
    void setRoot(std::optional<FilePath> root);
    void setPhase(VerifyPhase phase);
    void setErrorText(std::optional<std::string> text);
    void setRows(std::vector<uint32_t> rows, std::shared_ptr<const VerifyResult> result);
    void setRunStarted(std::optional<TimePoint> started);
    void setLoading(bool loading);
    void setStarting(bool starting);
    void endManifestAccess();
    void loadInBackground(uint64_t serial, const VerifySource& source,
                          std::function<Manifest()> read);
    void applyLoad(const VerifySource& source, std::exception_ptr error,
                   std::optional<Loaded> loaded);
    // After access to `folder` was settled (none: declined).
    void checkAccessedFolder(std::shared_ptr<const Manifest> manifest, const FilePath& folder,
                             bool skipFolderCheck, uint64_t loadSerial,
                             std::optional<FilePath> accessPath);
    void startRun(const std::shared_ptr<const Manifest>& manifest, const FilePath& target,
                  std::shared_ptr<AccessHold> access);
    void finishRun(uint64_t serial, const RunOutcome& outcome);
    // Whether a start begun while `loadSerial` was the newest load is still
    // wanted: the same checksums, no run, not closed.
    bool startStillWanted(uint64_t loadSerial) const;
    void askChecksumFile(std::shared_ptr<const Manifest> checksums,
                         std::optional<ChecksumAlgorithm> algorithm);
    void rememberFolder(const FilePath& folder);
    // Releases a manifest on the pool: a long one takes a while to free.
    void releaseInBackground(std::shared_ptr<const Manifest> manifest);
    TimePoint now() const;

    QPointer<AppModel> app_;
    Services services_;
    Prompts* prompts_ = nullptr;

    std::optional<VerifySource> source_;
    std::shared_ptr<const Manifest> manifest_;
    std::set<ChecksumAlgorithm> algorithms_;
    std::optional<ChecksumAlgorithm> mainAlgorithm_;
    std::optional<FilePath> root_;
    bool findNewFiles_ = true;
    VerifyPhase phase_;
    std::optional<std::string> errorText_;
    std::optional<std::string> wrongFolderPrompt_;
    std::set<VerifyResult::Status> shownStatuses_;
    std::vector<uint32_t> rows_;
    std::shared_ptr<const VerifyResult> rowsResult_;
    int64_t rowsVersion_ = 0;
    std::optional<TimePoint> runStarted_;
    bool isLoading_ = false;
    bool isStarting_ = false;
    bool closed_ = false;

    std::shared_ptr<CancellationSource> flag_;
    // The save being written, or null.
    std::shared_ptr<CancellationSource> saveCancel_;
    std::optional<FilePath> manifestAccess_;
    // Serials: the newest load, filter and run; an older job's answer is
    // dropped.
    uint64_t loadSerial_ = 0;
    uint64_t filterSerial_ = 0;
    uint64_t runSerial_ = 0;
};

}  // namespace kel
