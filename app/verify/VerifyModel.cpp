// The model's state, its checksum sources and their texts, the folder to
// check, and closing. The run is VerifyRun.cpp, the results and the saved
// files VerifyResults.cpp.
#include "app/verify/VerifyModel.h"

#include <cstdlib>
#include <utility>

#include "app/model/AppModel.h"
#include "app/model/Posting.h"
#include "app/verify/VerifyTexts.h"
#include "app/window/PanelFolders.h"
#include "app/window/Prompts.h"
#include "app/window/RecentFolderLocation.h"
#include "model/Calendar.h"
#include "model/RelativeDateText.h"

namespace kel {

// Loaded checksums with what the texts need of them, worked out on the
// pool: a long manifest is never walked on the main thread.
struct VerifyModel::Loaded {
    std::shared_ptr<const Manifest> manifest;
    std::set<ChecksumAlgorithm> algorithms;
    std::optional<ChecksumAlgorithm> mainAlgorithm;

    static Loaded of(Manifest manifest) {
        Loaded loaded;
        // Both values are taken before the manifest is moved into the shared pointer, since the
        // moved-from object could no longer give them.
        loaded.algorithms = manifest.algorithms();
        loaded.mainAlgorithm = manifest.mainAlgorithm();
        loaded.manifest = std::make_shared<const Manifest>(std::move(manifest));
        return loaded;
    }
};

// Null unless a run is under way. The pointer leads into this phase's own state, so it is good
// only until the phase is replaced or destroyed.
const Verifier::Progress* VerifyPhase::progress() const {
    const Running* running = std::get_if<Running>(&state);
    return running ? &running->progress : nullptr;
}

const std::shared_ptr<const VerifyResult>& VerifyPhase::result() const {
    // The function returns a reference, so the answer for a phase without a result must be an
    // object that outlives the call; a static null pointer serves for that.
    static const std::shared_ptr<const VerifyResult> kNone;
    const Done* done = std::get_if<Done>(&state);
    return done ? done->result : kNone;
}

VerifyModel::VerifyModel(AppModel& app, std::optional<ListID> list, Services services,
                         QObject* parent)
    : QObject(parent), app_(&app), services_(std::move(services)) {
    // A service passed in wins over the app's, and access has one more fallback, so that
    // services_.access is set by the end: useSource and endManifestAccess use it without a check.
    if (!services_.activity) services_.activity = app.scanServices().activity;
    if (!services_.access) services_.access = app.scanServices().access;
    if (!services_.access) services_.access = std::make_shared<BookkeepingAccess>();
    if (!services_.home) {
        const char* home = std::getenv("HOME");
        // A HOME that is unset or empty gives an empty path, so services_.home still holds a value
        // for folderCard, which dereferences it.
        services_.home = home && *home ? FilePath(home).standardized() : FilePath();
    }
    shownStatuses_ = {VerifyResult::Status::changed, VerifyResult::Status::missing,
                      VerifyResult::Status::newFile, VerifyResult::Status::unreadable};
    if (!list) return;
    const std::optional<KelvaneInfo> info = app.listInfo(*list);
    // Without a known list whose profile calculated checksums there is nothing to look up, and the
    // model starts with no source.
    if (!info || !info->profile || !info->profile->calculateChecksums) return;
    // Whether a row holds a checksum is a read of the library: on the pool.
    // A source chosen meanwhile wins.
    const uint64_t serial = ++loadSerial_;
    // Set directly and not through setLoading: no one can be connected to the signal while the
    // constructor still runs.
    isLoading_ = true;
    const ListID id = *list;
    runInBackground(
        app.jobs(), this,
        [store = app.store(), id] { return Manifest::listHasChecksums(*store, id); },
        [this, id](BackgroundResult<bool> found) {
            setLoading(false);
            // A failed read leaves found.value empty. It is then treated like a list without
            // checksums: no source is chosen and no error text is set.
            if (found.value && *found.value) useSource(VerifySource::ofList(id));
        },
        [this, serial] { return serial == loadSerial_; });
}

VerifyModel::~VerifyModel() {
    // Covers an owner that destroys the model without closing it first, so a running check is
    // still cancelled and file access ended.
    close();
}

TimePoint VerifyModel::now() const {
    return services_.now ? services_.now() : TimePoint::now();
}

// ---- Fields ----

void VerifyModel::setSource(std::optional<VerifySource> source) {
    // An equal value sends no signal, so a slot that writes the same value back can't start a
    // loop. The value is stored before the signal goes out, so slots read the new one. The other
    // setters here work the same way, except setManifest and setPhase, which signal on each call.
    if (source == source_) return;
    source_ = std::move(source);
    emit sourceChanged();
}

void VerifyModel::setManifest(std::shared_ptr<const Manifest> manifest,
                              std::set<ChecksumAlgorithm> algorithms,
                              std::optional<ChecksumAlgorithm> mainAlgorithm) {
    // The old manifest is held in a local and handed to the pool, because freeing one with many
    // entries takes time that the main thread shouldn't spend.
    std::shared_ptr<const Manifest> old = std::exchange(manifest_, std::move(manifest));
    algorithms_ = std::move(algorithms);
    mainAlgorithm_ = mainAlgorithm;
    releaseInBackground(std::move(old));
    // Sent only after all three fields are in place, so no slot sees the new manifest with the
    // algorithms of the old one.
    emit manifestChanged();
}

// Callers must move their pointer in. A copy kept on the main thread could turn out to be the last
// holder, and the entries would then be freed there after all.
void VerifyModel::releaseInBackground(std::shared_ptr<const Manifest> manifest) {
    // Without the app there is no pool to use, and the manifest goes when this parameter does, on
    // the calling thread.
    if (!manifest || !app_) return;
    // Freed where the last holder lets go; a running job may still hold it.
    app_->jobs().start([manifest = std::move(manifest)]() mutable { manifest.reset(); });
}

void VerifyModel::setRoot(std::optional<FilePath> root) {
    if (root == root_) return;
    root_ = std::move(root);
    emit rootChanged();
}

void VerifyModel::setFindNewFiles(bool on) {
    if (on == findNewFiles_) return;
    findNewFiles_ = on;
    emit findNewFilesChanged();
}

void VerifyModel::setPhase(VerifyPhase phase) {
    // Ends the life of what progress() and result() handed out earlier, since both lead into the
    // phase replaced here.
    phase_ = std::move(phase);
    emit phaseChanged();
}

void VerifyModel::setErrorText(std::optional<std::string> text) {
    if (text == errorText_) return;
    errorText_ = std::move(text);
    emit errorTextChanged();
}

void VerifyModel::setWrongFolderPrompt(std::optional<std::string> prompt) {
    if (prompt == wrongFolderPrompt_) return;
    wrongFolderPrompt_ = std::move(prompt);
    emit wrongFolderPromptChanged();
}

void VerifyModel::setRunStarted(std::optional<TimePoint> started) {
    if (started == runStarted_) return;
    runStarted_ = started;
    emit runStartedChanged();
}

void VerifyModel::setLoading(bool loading) {
    if (loading == isLoading_) return;
    isLoading_ = loading;
    emit isLoadingChanged();
}

void VerifyModel::setStarting(bool starting) {
    if (starting == isStarting_) return;
    isStarting_ = starting;
    emit isStartingChanged();
}

// ---- Checksum sources ----

void VerifyModel::useSource(const VerifySource& source) {
    // The error text and the phase go at once, so an earlier outcome isn't shown for the new
    // choice. The earlier source and manifest stay until applyLoad replaces them.
    setErrorText(std::nullopt);
    setPhase(VerifyPhase{});
    // The rows of a result no longer shown go with it (and free it).
    if (rowsResult_) refreshRows();
    // manifestAccess_ remembers a single file, so access to the earlier one has to end before the
    // next is noted.
    endManifestAccess();
    // Raising the serial makes the answer of any load still running stale, even if no new load is
    // started below.
    const uint64_t serial = ++loadSerial_;
    if (!app_) {
        setLoading(false);
        return;
    }
    if (source.kind == VerifySource::Kind::file) {
        // On Linux access grants nothing: a file that can't be read says so
        // when it is read, so reading goes ahead either way.
        if (services_.access->start(source.file)) manifestAccess_ = source.file;
        loadInBackground(serial, source, [path = source.file] { return Manifest::read(path); });
        return;
    }
    const std::optional<KelvaneInfo> info = app_->listInfo(source.list);
    // The title is worked out here because it needs the model; the job gets a copy of the text. A
    // list the app doesn't know is still read, under a plain name.
    const std::string name = info ? listMenuTitle(*info) : "List";
    loadInBackground(serial, source, [store = app_->store(), list = source.list, name] {
        return Manifest::fromList(*store, list, name);
    });
}

void VerifyModel::loadInBackground(uint64_t serial, const VerifySource& source,
                                   std::function<Manifest()> read) {
    setLoading(true);
    // The job holds only the read function and nothing of the model, and Loaded::of runs inside
    // it, so the walk over the entries stays on the pool.
    runInBackground(
        app_->jobs(), this, [read = std::move(read)] { return Loaded::of(read()); },
        [this, serial, source](BackgroundResult<Loaded> loaded) {
            // Only the newest load may touch the fields or lower the loading flag. With loads 4
            // and 5 both running and loadSerial_ at 5, the answer to 4 only has its manifest
            // released, and isLoading_ stays true until 5 answers.
            if (serial == loadSerial_) {
                applyLoad(source, loaded.error, std::move(loaded.value));
            } else if (loaded.value) {
                // Superseded by a newer source: dropped off the main thread.
                releaseInBackground(std::move(loaded.value->manifest));
            }
        });
}

void VerifyModel::applyLoad(const VerifySource& source, std::exception_ptr error,
                            std::optional<Loaded> loaded) {
    setLoading(false);
    // Failure clears both manifest and source, but leaves the folder to check as it was. Past this
    // branch, loaded is known to hold a value.
    if (error || !loaded) {
        setManifest(nullptr, {}, std::nullopt);
        setSource(std::nullopt);
        setErrorText(checksumsReadErrorText(error));
        return;
    }
    // Only a list is refused for having no entries; a file without any goes on and becomes the
    // source.
    if (source.kind == VerifySource::Kind::list && loaded->manifest->entries.empty()) {
        // The choice before stays.
        setErrorText(kNoListChecksums);
        releaseInBackground(std::move(loaded->manifest));
        return;
    }
    // Copied out first, since the next line moves the manifest away.
    const std::optional<FilePath> root = loaded->manifest->root;
    setManifest(std::move(loaded->manifest), std::move(loaded->algorithms), loaded->mainAlgorithm);
    setSource(source);
    // A manifest that names no root clears the folder chosen before. This uses setRoot and not
    // useFolder, so a root taken from a manifest isn't added to the remembered folders.
    setRoot(root);
}

void VerifyModel::chooseChecksumFile() {
    if (!prompts_) return;
    // Files and folders (a bag), one item.
    const OpenPanel panel{.message = kChecksumFilePanelMessage,
                          .prompt = "Use",
                          .chooseFolders = true,
                          .chooseFiles = true,
                          .multiple = false,
                          .directory = app_ ? rememberedPanelFolder(app_->preferences(),
                                                                    PanelFolderKind::checksumFiles)
                                            : std::nullopt};
    // The answer may come after the model is gone. The QPointer is null by then, and the callback
    // returns without touching it.
    QPointer<VerifyModel> weak(this);
    prompts_->chooseItems(panel, [weak](OpenPanelAnswer answer) {
        // The model is tested first; after that, a missing or an empty answer changes nothing.
        if (!weak || !answer || answer->empty()) return;
        // A bag folder too is remembered by the folder holding it.
        if (weak->app_)
            rememberPanelFolder(weak->app_->preferences(), PanelFolderKind::checksumFiles,
                                answer->front(), false);
        weak->useSource(VerifySource::ofFile(answer->front()));
    });
}

std::vector<KelvaneInfo> VerifyModel::listsWithChecksums() const {
    // Goes by the state and profile of each list and doesn't look at its rows. A list offered here
    // can therefore still turn out to hold no checksums, which applyLoad answers with
    // kNoListChecksums.
    std::vector<KelvaneInfo> lists;
    if (!app_) return lists;
    for (const KelvaneInfo& list : app_->lists())
        if (list.state == KelvaneInfo::State::finished && list.profile &&
            list.profile->calculateChecksums)
            lists.push_back(list);
    return lists;
}

std::optional<TrackedFolder> VerifyModel::trackedFolder(TrackedFolderID folder) const {
    if (!app_) return std::nullopt;
    std::optional<TrackedFolderSummary> summary = app_->folderSummary(folder);
    if (!summary) return std::nullopt;
    return summary->folder;
}

std::string VerifyModel::listMenuTitle(const KelvaneInfo& list) const {
    // The list's own name is the fallback: a list of a tracked folder goes by the folder's name,
    // unless that folder can't be found.
    std::string name = list.name;
    if (list.trackedFolderID)
        if (std::optional<TrackedFolder> folder = trackedFolder(*list.trackedFolderID))
            name = app_ ? app_->folderDisplayName(*folder) : folder->name;
    return name + ", " +
           relativeDateTimeText(list.finished.value_or(list.created), now(), Calendar::current());
}

std::optional<std::string> VerifyModel::sourceTitle() const {
    // The list and its folder are looked up on each call and not kept, so the title follows the
    // app's current names. A list that can't be found gives no title.
    if (!source_) return std::nullopt;
    if (source_->kind == VerifySource::Kind::file) return source_->file.name();
    if (!app_) return std::nullopt;
    const std::optional<KelvaneInfo> info = app_->listInfo(source_->list);
    if (!info) return std::nullopt;
    if (info->trackedFolderID)
        if (std::optional<TrackedFolder> folder = trackedFolder(*info->trackedFolderID))
            return app_->folderDisplayName(*folder);
    return info->name;
}

std::optional<std::string> VerifyModel::sourceSummary() const {
    if (!manifest_) return std::nullopt;
    // Stays empty when there is no source or its list can't be found; the summary then still gives
    // the count and the algorithms.
    std::optional<std::string> origin;
    if (source_ && source_->kind == VerifySource::Kind::file) {
        origin = fileOriginText(manifest_->format);
    } else if (source_ && app_) {
        if (std::optional<KelvaneInfo> info = app_->listInfo(source_->list))
            origin = "scanned " + relativeDateTimeText(info->finished.value_or(info->created),
                                                       now(), Calendar::current());
    }
    return checksumsSummaryText(int64_t(manifest_->entries.size()), algorithms_, origin,
                                manifest_->skippedLines);
}

StepCardContent VerifyModel::checksumsCard() const {
    StepCardContent card;
    card.symbol =
        source_ && source_->kind == VerifySource::Kind::list ? "list.bullet.rectangle" : "doc.text";
    // During a load source_ and manifest_ may still describe the earlier choice, so the card shows
    // neither and returns with the placeholder alone.
    if (isLoading_) {
        card.placeholder = kReadingChecksums;
        return card;
    }
    card.name = sourceTitle();
    card.detail = sourceSummary();
    card.placeholder = kChecksumsPlaceholder;
    return card;
}

StepCardContent VerifyModel::folderCard() const {
    StepCardContent card;
    card.symbol = "folder";
    card.placeholder = kFolderPlaceholder;
    if (!root_) return card;
    // Standardized before it is split, so that the name and the parent come from the cleaned path.
    // For /data/photos the card has "photos" as its name and the parent /data as its detail; the
    // root folder has no parent to show, so it gets its own text and no detail.
    const FilePath folder = root_->standardized();
    card.name = folder.isRoot() ? folder.text() : folder.name();
    if (!folder.isRoot()) card.detail = abbreviatingHome(folder.parent(), *services_.home).text();
    return card;
}

// ---- The folder ----

void VerifyModel::chooseFolder() {
    if (!prompts_) return;
    const OpenPanel panel{.message = kFolderPanelMessage,
                          .prompt = "Choose",
                          .chooseFiles = false,
                          .multiple = false,
                          .directory = root_};
    // As in chooseChecksumFile, the answer may arrive after the model has been destroyed.
    QPointer<VerifyModel> weak(this);
    prompts_->chooseItems(panel, [weak](OpenPanelAnswer answer) {
        if (weak && answer && !answer->empty()) weak->useFolder(answer->front());
    });
}

void VerifyModel::useFolder(const FilePath& folder) {
    // Also passes the folder on to be remembered, which setRoot alone doesn't do.
    setRoot(folder);
    rememberFolder(folder);
}

void VerifyModel::rememberFolder(const FilePath& folder) {
    if (app_) app_->folderAccess().remember({folder});
}

// ---- Closing ----

void VerifyModel::endManifestAccess() {
    // Forgetting the path after the stop gives each successful start just one stop, however often
    // this is called; useSource and close() both rely on that.
    if (!manifestAccess_) return;
    services_.access->stop(*manifestAccess_);
    manifestAccess_.reset();
}

void VerifyModel::close() {
    // May run twice, once from the owner and again from the destructor, so the run's flag is
    // tested before use and file access is ended only if it is still held.
    closed_ = true;
    if (flag_) flag_->cancel();
    // A file still waiting for its reader would hold the quit.
    cancelSave();
    endManifestAccess();
}

}  // namespace kel
