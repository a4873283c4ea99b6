// The application's one model of exporting: the export and Copy Files
// settings, which sheet is shown, and the one export, copy or print job
// that runs, with its progress.
//
// Jobs run through `runJob`: one at a time (a second start fails at once
// with "Another export is still running." and shows nothing); the body runs
// on the pool with copies of what it needs and a cancellation token that
// `cancel` cancels; its result comes back through the posting helper and is
// applied only while the controller lives. While a job runs, `job` holds its
// title and the counts copied from its counter every 0.1 s, and a system
// activity keeps the computer awake. A failure other than cancellation is
// presented once, with the caller's message and the error's sentence as
// detail; a successful job that counts as an export is counted for the
// review prompt.
//
// Exports are written straight to the chosen file by the export engine,
// which writes a hidden temporary file beside it and renames it into place,
// so an existing file stays whole on failure or cancel and keeps its
// permission bits. A file in place means success, whatever a late Cancel
// says.
//
// Threading: a QObject of the main thread; bodies run on the pool.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/export/ExportRows.h"
#include "app/export/ExportSettings.h"
#include "app/list/ListViewModel.h"
#include "app/model/Posting.h"
#include "app/window/Prompts.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "platform/ActivityInhibitor.h"

namespace kel {

class AppModel;
struct AppServices;
class ColumnLayoutStore;
class Desktop;
class Preferences;

// A start refused because a job runs.
class ExportBusyError : public std::runtime_error {
  public:
    ExportBusyError() : std::runtime_error("Another export is still running.") {}
};

class ExportController : public QObject {
    Q_OBJECT

  public:
    struct Job {
        std::string title;
        int64_t done = 0;
        int64_t total = 0;
        bool operator==(const Job&) const = default;
    };

    enum class Sheet : uint8_t { exportList, copyFiles };

    // What the controller needs of the application around it; empty parts
    // do nothing (no alert, no activity, no count).
    struct Services {
        QThreadPool* pool = nullptr;  // where bodies run; the global pool when null
        std::shared_ptr<ActivityInhibitor> activities;
        std::function<void(const std::string& message, const std::string& detail)> presentError;
        std::function<void()> recordSuccessfulExport;
        ColumnLayoutStore* columns = nullptr;
        // The XLSX thumbnails: a picture of the file, encoded; blocking.
        std::function<std::optional<std::string>(const FilePath& file, int64_t side)> thumbnail;
    };

    // The outcome of a job: its value, or what it failed with.
    template <class T>
    using Result = std::variant<T, std::exception_ptr>;

    static constexpr int kProgressIntervalMs = 100;

    // Without preferences the settings stay in memory.
    explicit ExportController(std::shared_ptr<Preferences> preferences = nullptr,
                              QObject* parent = nullptr);
    ~ExportController() override;

    // The application model's controller, what AppServices::makeExports is
    // set to: the model's preferences, pool, system activity, column
    // layouts and alerts; it tells the model whether a job runs.
    static std::shared_ptr<ExportController> forModel(AppModel& app, const AppServices& services,
                                                      QThreadPool& pool);

    void setServices(Services services) { services_ = std::move(services); }
    // What counts a successful export for the review request (the shell's).
    void setRecordSuccessfulExport(std::function<void()> record) {
        services_.recordSuccessfulExport = std::move(record);
    }
    // The window's prompts (save panel) and desktop (clipboard); held
    // weakly by the window that sets them.
    void setPrompts(Prompts* prompts) { prompts_ = prompts; }
    void setDesktop(Desktop* desktop) { desktop_ = desktop; }
    Prompts* prompts() const { return prompts_; }
    Desktop* desktop() const { return desktop_; }

    const std::optional<Job>& job() const { return job_; }
    void setJob(std::optional<Job> job);
    bool isBusy() const { return job_.has_value(); }
    // Cancels the running job's body; nothing when none runs.
    void cancel();
    bool canCancel() const { return bool(cancelHandler_); }

    const std::optional<Sheet>& sheet() const { return sheet_; }
    ListViewModel* sheetList() const { return sheetList_.data(); }
    void showExportSheet(ListViewModel& list);
    // Opens on the files it can copy (CopyFilesSettings::filesToCopy), the
    // choice stored when it changes.
    void showCopyFilesSheet(ListViewModel& list);
    void presentExportSheet(ListViewModel& list, ExportRowScope scope);
    void dismissSheet();

    const ExportSettings& settings() const { return settings_; }
    void setSettings(const ExportSettings& settings);
    const CopyFilesSettings& copySettings() const { return copySettings_; }
    void setCopySettings(const CopyFilesSettings& settings);

    // The application model, held weakly.
    QObject* app() const { return app_.data(); }
    void setApp(QObject* app) { app_ = app; }

    // Runs `body` as the one job; `done` gets its result on the main thread
    // (at once for a refused start), only while the controller lives.
    template <class T>
    void runJob(
        const std::string& title, const std::string& failureMessage, bool countsAsExport,
        std::function<T(const std::shared_ptr<ExportCounter>&, const CancellationToken&)> body,
        std::function<void(Result<T>)> done = {});

    // The one-step export of the export menu: the saved settings with this
    // format, the current view and columns and the default title.
    void quickExport(ExportFormat format, ListViewModel& list);
    void exportFromSheet(const ExportSettings& settings, ListViewModel& list);
    // Asks for the destination, runs `chosen` (may be empty) once one is
    // chosen, then starts the export.
    void exportWithSavePanel(const ExportSettings& settings, ListViewModel& list,
                             std::function<void()> chosen = {});
    // The save panel of an export of `kind` for `list`.
    static SavePanel savePanelFor(ExportKind kind, const ListViewModel& list,
                                  const AppModel* app = nullptr);
    // Runs the export job; false when it could not start (busy).
    bool startExport(const ExportSettings& settings, const FilePath& destination,
                     ListViewModel& list, std::function<void(Result<bool>)> done = {});
    // The pages to print: the current view as the PDF table, in a new
    // temporary folder the caller removes (the job removes it on failure
    // or cancel), as the job "Preparing pages…".
    void preparePrintPages(ListViewModel& list, std::function<void(Result<FilePath>)> done);
    // Copy List: the current view as tab-separated text on the clipboard.
    void copyListToPasteboard(ListViewModel& list, const ColumnLayout& layout,
                              std::function<void(Result<std::string>)> done = {});

    // Puts a finished file at `destination` as every export is delivered
    // (OutputFile): a hidden copy beside the target, synchronised and
    // renamed over it (a link followed, the replaced file's permission bits
    // and owner kept), or the bytes written to a FIFO or device in its
    // place. A FIFO without a reader is waited for until `cancel` is set.
    // Throws the file system's error (the destination is unchanged then)
    // or CancellationError.
    static void placeExportedFile(const FilePath& finished, const FilePath& destination,
                                  const CancellationToken& cancel = {});
    // Printing to a PDF file: the prepared `pages` put at `destination` by
    // placeExportedFile, as the job "Saving pages…", which Cancel ends.
    void savePrintedPages(const FilePath& pages, const FilePath& destination,
                          std::function<void(Result<bool>)> done = {});

  signals:
    void jobChanged();
    void sheetChanged();
    void settingsChanged();

  private:
    struct Running;
    void beginJob(const std::string& title, std::shared_ptr<ExportCounter> counter,
                  CancellationSource cancel);
    void endJob(const std::string& failureMessage, bool countsAsExport, std::exception_ptr error);
    QThreadPool& pool() const;

    std::shared_ptr<Preferences> preferences_;
    Services services_;
    QPointer<QObject> app_;
    Prompts* prompts_ = nullptr;
    Desktop* desktop_ = nullptr;
    std::optional<Job> job_;
    std::optional<Sheet> sheet_;
    QPointer<ListViewModel> sheetList_;
    ExportSettings settings_;
    CopyFilesSettings copySettings_;
    std::function<void()> cancelHandler_;
    std::shared_ptr<ExportCounter> counter_;
    std::unique_ptr<ActivityInhibitor::Activity> activity_;
    QTimer progressTimer_;
};

template <class T>
void ExportController::runJob(
    const std::string& title, const std::string& failureMessage, bool countsAsExport,
    std::function<T(const std::shared_ptr<ExportCounter>&, const CancellationToken&)> body,
    std::function<void(Result<T>)> done) {
    if (job_) {
        if (done) done(std::make_exception_ptr(ExportBusyError()));
        return;
    }
    auto counter = std::make_shared<ExportCounter>();
    CancellationSource cancel;
    beginJob(title, counter, cancel);
    runInBackground(
        pool(), this,
        [body = std::move(body), counter, token = cancel.token()] { return body(counter, token); },
        [this, failureMessage, countsAsExport, done = std::move(done)](BackgroundResult<T> result) {
            endJob(failureMessage, countsAsExport, result.error);
            if (!done) return;
            if (result.error)
                done(result.error);
            else
                done(std::move(*result.value));
        });
}

}  // namespace kel
