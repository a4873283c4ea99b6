/*
 * Runs one export or copy job at a time and keeps the sheet, the settings and the progress that
 * belong to it. job_ is the gate: beginJob sets it, endJob clears it, and while it is set new
 * sheets and exports are refused. In between, a timer carries the numbers of the shared counter
 * into job_, which is how progress reaches listeners. Job bodies are given values captured when
 * the job starts and don't reach back into the controller. Exports to a file come through the save
 * panel and startExport, while the pasteboard copy has the job return its text and hands it over
 * in the completion.
 */
#include "app/export/ExportController.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "app/list/ColumnLayout.h"
#include "app/list/ColumnLayoutStore.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/window/Desktop.h"
#include "app/window/PanelFolders.h"
#include "export/Exporter.h"
#include "export/contact/ContactSheetRenderer.h"
#include "kit/StoreRecordSource.h"
#include "model/OutputFile.h"
#include "model/Text.h"
#include "model/WriteAll.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "store/FileStore.h"
#include "thumbnail/ThumbnailProvider.h"

namespace kel {

namespace {

constexpr const char* kExportFailed = "The list couldn't be exported.";
constexpr const char* kCopyFailed = "The list couldn't be copied.";
constexpr int64_t kExportBatchSize = 1000;
constexpr size_t kCopyPiece = 4194304;  // 4 MiB

// The save panel's name of each kind's format.
std::string_view exportPanelFormatName(ExportKind kind) {
    switch (kind) {
        case ExportKind::csv:
            return "CSV";
        case ExportKind::tsv:
            return "Tab-Separated Text";
        case ExportKind::json:
            return "JSON";
        case ExportKind::markdown:
            return "Markdown";
        case ExportKind::html:
            return "Web Page (HTML)";
        case ExportKind::pdf:
            return "PDF";
        case ExportKind::xlsx:
            return "Excel Workbook";
        case ExportKind::contactSheet:
            return "Contact Sheet";
    }
    return "";
}

// The reason is read from errno, so the failing call must be the last thing to have set it. A
// caller holding a std::system_error puts its code there first, as placeExportedFile does.
[[noreturn]] void throwFileError(const std::string& what, const FilePath& path) {
    throw std::runtime_error(what + " “" + path.text() + "”: " + std::strerror(errno));
}

// Closes a descriptor when it goes out of scope.
struct ExportFileDescriptor {
    int fd = -1;
    ~ExportFileDescriptor() {
        // A failed open leaves -1 here, which must not be passed to close.
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

ExportController::ExportController(std::shared_ptr<Preferences> preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)) {
    // Without preferences the settings keep their defaults and later changes last only as long as
    // the controller. The fields are filled directly, so loading neither saves nor emits.
    if (preferences_) {
        settings_ = loadExportSettings(*preferences_);
        copySettings_ = loadCopyFilesSettings(*preferences_);
    }
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        if (!job_ || !counter_) return;
        const ExportCounter::State state = counter_->state();
        // A changed copy goes through setJob, which compares it with the current job, so a tick on
        // which no number moved emits nothing.
        Job job = *job_;
        job.done = state.done;
        job.total = state.total;
        setJob(job);
    });
}

ExportController::~ExportController() = default;

QThreadPool& ExportController::pool() const {
    // Without a pool from the services, jobs share Qt's global pool.
    return services_.pool ? *services_.pool : *QThreadPool::globalInstance();
}

std::shared_ptr<ExportController> ExportController::forModel(AppModel& app,
                                                             const AppServices& services,
                                                             QThreadPool& pool) {
    auto exports = std::make_shared<ExportController>(services.preferences);
    exports->setApp(&app);
    Services exportServices;
    exportServices.pool = &pool;
    exportServices.activities = services.scans.activity;
    exportServices.columns = &app.columns();
    // The callback holds the app by reference, so it may be called only while the app lives;
    // endJob checks app_ before using it.
    exportServices.presentError = [&app](const std::string& message, const std::string& detail) {
        app.presentError(message, detail);
    };
    exports->setServices(std::move(exportServices));
    // The connection captures a plain pointer. A shared one, stored in a connection of the
    // controller itself, would keep the controller alive for good.
    ExportController* controller = exports.get();
    // jobChanged also fires for progress, so the app is told the same running state many times
    // during a job. With the app as context, the connection ends when either side is destroyed.
    connect(controller, &ExportController::jobChanged, &app,
            [&app, controller] { app.setExportRunning(controller->isBusy()); });
    return exports;
}

// The new value is in place before the signal, so listeners that read the job back see it.
void ExportController::setJob(std::optional<Job> job) {
    if (job == job_) return;
    job_ = std::move(job);
    emit jobChanged();
}

void ExportController::cancel() {
    // The handler exists only between beginJob and endJob. Calling it just asks: the job stays
    // current until its body notices and endJob runs.
    if (!cancelHandler_) return;
    if (job_) log::info("export", job_->title + " cancelling");
    cancelHandler_();
}

void ExportController::showExportSheet(ListViewModel& list) {
    if (job_ || sheet_) return;
    sheet_ = Sheet::exportList;
    // The list is stored before the signal, so a listener that opens the sheet finds both.
    sheetList_ = &list;
    emit sheetChanged();
}

void ExportController::showCopyFilesSheet(ListViewModel& list) {
    if (job_ || sheet_) return;
    // The sheet opens on files it can copy: the checked ones as last
    // chosen, or the selected ones when nothing is checked (and back).
    if (std::optional<CopyFilesSettings::Files> files = CopyFilesSettings::filesToCopy(
            copySettings_.files, int64_t(list.checked().size()), int64_t(list.selection().size()));
        files && *files != copySettings_.files) {
        // The change is made on a copy because setCopySettings compares with copySettings_; edited
        // in place, the two would be equal and the new choice wouldn't be saved.
        CopyFilesSettings changed = copySettings_;
        changed.files = *files;
        setCopySettings(changed);
    }
    sheet_ = Sheet::copyFiles;
    sheetList_ = &list;
    emit sheetChanged();
}

void ExportController::presentExportSheet(ListViewModel& list, ExportRowScope scope) {
    // showExportSheet tests the same thing, but the test is needed here too: otherwise a refused
    // call would still alter the saved settings. The scope set below is a lasting change, not one
    // for this sheet alone.
    if (job_ || sheet_) return;
    ExportSettings changed = settings_;
    changed.rows = scope;
    setSettings(changed);
    showExportSheet(list);
}

void ExportController::dismissSheet() {
    if (!sheet_) return;
    sheet_.reset();
    sheetList_.clear();
    emit sheetChanged();
}

void ExportController::setSettings(const ExportSettings& settings) {
    if (settings == settings_) return;
    settings_ = settings;
    if (preferences_) saveExportSettings(settings_, *preferences_);
    emit settingsChanged();
}

// Unlike setSettings, this emits no signal, so a view that shows these settings has to read them
// again itself.
void ExportController::setCopySettings(const CopyFilesSettings& settings) {
    if (settings == copySettings_) return;
    copySettings_ = settings;
    if (preferences_) saveCopyFilesSettings(copySettings_, *preferences_);
}

void ExportController::beginJob(const std::string& title, std::shared_ptr<ExportCounter> counter,
                                CancellationSource cancel) {
    counter_ = std::move(counter);
    setJob(Job{title, 0, 0});
    // The handler holds its own copy of the source, so it goes on working after this method has
    // returned.
    cancelHandler_ = [cancel] { cancel.cancel(); };
    // The activity is held in a member for the length of the job and let go at the end of endJob.
    if (services_.activities) activity_ = services_.activities->begin(title);
    progressTimer_.start();
}

void ExportController::endJob(const std::string& failureMessage, bool countsAsExport,
                              std::exception_ptr error) {
    progressTimer_.stop();
    counter_.reset();
    // The title has to be read before the next line clears the job, as the log line needs it.
    const std::string title = job_ ? job_->title : std::string();
    // This emits jobChanged, so listeners learn that the job is over before an error is shown or a
    // success recorded.
    setJob(std::nullopt);
    cancelHandler_ = nullptr;
    // Each job's end is logged, a cancelled one too, which shows nothing.
    log::info("export", title + (!error                  ? " finished"
                                 : isCancellation(error) ? " cancelled"
                                                         : " failed"));
    // Rethrowing is the way to get at the type inside an exception_ptr. The cancellation handler
    // comes first so that the more general ones below can't take a cancellation for a failure.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const CancellationError&) {
            // The user cancelled: nothing to say.
        } catch (const std::exception& e) {
            if (app_ && services_.presentError) services_.presentError(failureMessage, e.what());
        } catch (...) {
            if (app_ && services_.presentError) services_.presentError(failureMessage, "");
        }
    } else if (countsAsExport && services_.recordSuccessfulExport) {
        services_.recordSuccessfulExport();
    }
    activity_.reset();
}

SavePanel ExportController::savePanelFor(ExportKind kind, const ListViewModel& list,
                                         const AppModel* app) {
    std::string name = defaultExportFileName(list, app);
    // A slash would be read as a folder separator in the suggested name. A list named
    // "Photos/2024" becomes "Photos-2024", and for a contact sheet "Photos-2024 Contact Sheet",
    // before the extension is added.
    std::replace(name.begin(), name.end(), '/', '-');
    if (kind == ExportKind::contactSheet) name += " Contact Sheet";
    SavePanel panel;
    panel.extension = std::string(exportKindFileExtension(kind));
    panel.suggestedName = name + "." + panel.extension;
    panel.title = kind == ExportKind::contactSheet
                      ? std::string("Export Contact Sheet")
                      : "Export as " + std::string(exportPanelFormatName(kind));
    panel.prompt = "Export";
    return panel;
}

// Works on a copy that never goes through setSettings, so the saved choices stay as they were. The
// whole view is exported, with no chosen column set and no title of its own; the other settings
// carry over.
void ExportController::quickExport(ExportFormat format, ListViewModel& list) {
    // Tested before the panel opens, so the user isn't asked for a place that couldn't be used.
    if (job_) return;
    ExportSettings once = settings_;
    once.kind = exportKindFor(format);
    once.rows = ExportRowScope::view;
    once.columnSet.reset();
    once.title.clear();
    exportWithSavePanel(once, list);
}

void ExportController::exportFromSheet(const ExportSettings& settings, ListViewModel& list) {
    // The sheet is closed only once a destination has been chosen; cancelling the panel leaves it
    // open with its settings.
    exportWithSavePanel(settings, list, [this] { dismissSheet(); });
}

void ExportController::exportWithSavePanel(const ExportSettings& settings, ListViewModel& list,
                                           std::function<void()> chosen) {
    if (!prompts_) return;
    // The panel may answer long after this returns, when the controller or the list may be gone,
    // so both are held weakly and tested in the answer.
    QPointer<ExportController> self(this);
    QPointer<ListViewModel> target(&list);
    SavePanel panel = savePanelFor(settings.kind, list, qobject_cast<const AppModel*>(app_.data()));
    if (preferences_)
        panel.directory = rememberedPanelFolder(*preferences_, PanelFolderKind::exports);
    prompts_->chooseSaveLocation(
        panel, [self, target, settings, chosen = std::move(chosen)](SavePanelAnswer answer) {
            // An empty answer means that no place was chosen; then neither the folder is
            // remembered nor the sheet closed.
            if (!answer || !self || !target) return;
            if (self->preferences_)
                rememberPanelFolder(*self->preferences_, PanelFolderKind::exports, *answer, false);
            if (chosen) chosen();
            // A job started meanwhile refuses this one, silently.
            self->startExport(settings, *answer, *target);
        });
}

// Gathers all the job needs from the list, settings and preferences up front, then passes it to
// the body by value. A refusal returns false without calling done; true means only that the job
// was started, and its outcome comes through done.
bool ExportController::startExport(const ExportSettings& settings, const FilePath& destination,
                                   ListViewModel& list, std::function<void(Result<bool>)> done) {
    if (job_ || !app_) return false;
    const ColumnLayout layout =
        services_.columns ? exportColumnLayout(*services_.columns, settings) : ColumnLayout{};
    // makeExportOptions takes a reference, so a controller without preferences uses one in-memory
    // set, built on first use and kept.
    static const std::shared_ptr<Preferences> kNoPreferences = Preferences::inMemory();
    ExportOptions options =
        makeExportOptions(list, layout, settings, preferences_ ? *preferences_ : *kNoPreferences,
                          qobject_cast<const AppModel*>(app_.data()));
    if (options.includeThumbnails) {
        // Spreadsheet previews: JPEG at 0.8, at least 480 pixels a side.
        const int64_t side = options.thumbnailsToFolder
                                 ? options.thumbnailSize
                                 : std::max<int64_t>(options.thumbnailSize, 480);
        // The function is copied out of the services so that the provider, which runs as part of
        // the job, doesn't read the controller's members.
        auto thumbnail = services_.thumbnail;
        if (!thumbnail)
            thumbnail = [](const FilePath& file, int64_t pixels) {
                return ThumbnailProvider::shared()->thumbnail(file, double(pixels), double(pixels),
                                                              1.0, ThumbnailFormat::jpeg(0.8));
            };
        options.thumbnailProvider = [thumbnail, side](const FileRecord& record) {
            return thumbnail(record.url, side);
        };
    }
    ExportRows rows = makeExportRows(list, settings.rows);
    const std::optional<ExportFormat> format = exportFormatOf(settings.kind);
    const std::string title =
        settings.kind == ExportKind::contactSheet
            ? std::string("Exporting contact sheet…")
            : "Exporting " + std::string(exportKindTitle(settings.kind)) + "…";
    runJob<bool>(
        title, kExportFailed, true,
        [rows = std::move(rows), options = std::move(options), format, destination,
         columns = settings.contactColumns](const std::shared_ptr<ExportCounter>& counter,
                                            const CancellationToken& token) {
            // The ids are settled once, so the total and the record source speak of the same rows.
            const std::vector<RowID> ids = exportRowIDs(rows);
            counter->setTotal(int64_t(ids.size()));
            // exportRowIDs takes no token, so this is where a cancel made during it is noticed,
            // before any output is begun.
            token.throwIfCancelled();
            auto base = std::make_shared<StoreRecordSource>(rows.store, ids, kExportBatchSize);
            CountingSource source(base, counter);
            if (!format) {
                // A contact sheet: renamed into place only once complete.
                const ContactSheetRenderer renderer =
                    ContactSheetRenderer::standard({options.title, columns, options.sizeUnit});
                writeContactSheetFile(renderer, source, destination, token);
                return true;
            }
            // Written beside the destination and renamed over it: once this
            // returns the file is in place, and a Cancel after that changes
            // nothing.
            Exporter(options).exportFile(source, *format, destination, token);
            return true;
        },
        std::move(done));
    return true;
}

void ExportController::copyListToPasteboard(ListViewModel& list, const ColumnLayout& layout,
                                            std::function<void(Result<std::string>)> done) {
    static const std::shared_ptr<Preferences> kNoPreferences = Preferences::inMemory();
    ExportOptions options =
        copyListOptions(list, layout, preferences_ ? *preferences_ : *kNoPreferences);
    // The view and the store are taken from the list now; the body uses these copies and never the
    // list, which may go away meanwhile.
    const ViewSpec view = list.viewSpec();
    std::shared_ptr<FileStore> store = list.store();
    QPointer<ExportController> self(this);
    runJob<std::string>(
        "Copying…", kCopyFailed, false,
        [store, view, options = std::move(options)](const std::shared_ptr<ExportCounter>& counter,
                                                    const CancellationToken& token) {
            // The token goes along, so the job can be cancelled while the ids are still being
            // gathered.
            const std::vector<RowID> ids = store->views().viewIDs(view, token);
            counter->setTotal(int64_t(ids.size()));
            auto base = std::make_shared<StoreRecordSource>(store, ids, kExportBatchSize);
            CountingSource source(base, counter);
            std::string data = Exporter(options).exportData(source, ExportFormat::tsv, token);
            // The last look at cancellation: a cancel noticed here ends the job with no text, and
            // the pasteboard keeps what it had.
            token.throwIfCancelled();
            // A million rows make over 100 MB of text: it is mended only
            // when it has to be, so the text is held once, not twice.
            if (!isValidUtf8(data)) data = lossyUtf8(data);
            return data;
        },
        [self, done = std::move(done)](Result<std::string> result) {
            // Copied before done is called, because the result is moved away there. A failure
            // holds no string and leaves the pasteboard alone.
            if (self && self->desktop_ && std::holds_alternative<std::string>(result))
                self->desktop_->copyText(std::get<std::string>(result));
            // A caller with a done takes over the text and decides where it is freed. Otherwise it
            // goes to the pool, through a shared_ptr because the task has to be copyable, and the
            // reset there frees it off the main thread.
            if (done) {
                done(std::move(result));
                return;
            }
            // Giving back that much memory takes the main thread a while.
            if (self)
                self->pool().start([text = std::make_shared<Result<std::string>>(
                                        std::move(result))]() mutable { text.reset(); });
        });
}

// Copies the finished file into an output opened for the destination and commits it only after
// reading to the end. An error or a cancel on the way leaves by exception, before the commit.
void ExportController::placeExportedFile(const FilePath& finished, const FilePath& destination,
                                         const CancellationToken& cancel) {
    ExportFileDescriptor source;
    // O_CLOEXEC keeps a process started meanwhile from inheriting the descriptor.
    source.fd = ::open(finished.c_str(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) throwFileError("Couldn't read", finished);
    // The optional lets the open sit inside the try while the output lives on to the commit.
    std::optional<OutputFile> output;
    try {
        output.emplace(OutputFile::open(destination, cancel));
    } catch (const std::system_error& e) {
        errno = e.code().value();
        throwFileError("Couldn't write", destination);
    }
    // One buffer serves the whole copy. A 10 MiB file typically takes reads of 4, 4 and 2 MiB,
    // then one of zero bytes that ends the loop; an empty file goes straight to the commit.
    std::string piece(kCopyPiece, '\0');
    for (;;) {
        const ssize_t got = ::read(source.fd, piece.data(), piece.size());
        if (got < 0) {
            // A signal interrupted the read before it got any data, so it is simply tried again.
            if (errno == EINTR) continue;
            throwFileError("Couldn't read", finished);
        }
        if (got == 0) break;
        if (!writeAll(output->fd(), std::string_view(piece.data(), size_t(got)), cancel)) {
            // writeAll also returns false when it was cancelled. Asking the token first makes that
            // a cancellation, which endJob keeps quiet about, and not a write error with an
            // unrelated errno.
            cancel.throwIfCancelled();
            throwFileError("Couldn't write", destination);
        }
    }
    // The commit isn't given the token, so this is the last point at which a cancel still counts.
    cancel.throwIfCancelled();
    try {
        output->commit();
    } catch (const std::system_error& e) {
        errno = e.code().value();
        throwFileError("Couldn't replace", destination);
    }
}

}  // namespace kel
