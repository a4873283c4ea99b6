/*
 * Answers the automation actions by forwarding to the one AppModel it was built on. It adds little
 * of its own: the wait for a ready library, the translation of drive locations into the actions'
 * type and the assembly of export columns. Most calls reach the model through model(), which
 * dereferences a guarded pointer without a null check, so receiver() has to be consulted first.
 * The drive check goes through a plain pointer instead, since it runs on the model's thread pool.
 * Access to a list's folders is handed out as a separate handle that the caller holds and stops.
 */
#include "app/automation/AppActionHost.h"

#include <QPointer>

#include <stdexcept>

#include "app/list/ColumnLayout.h"
#include "app/model/AppModel.h"
#include "app/model/LocaleNumber.h"
#include "app/model/ScopedAccess.h"
#include "app/values/ValueFormatter.h"
#include "usecases/ActionFutures.h"
#include "usecases/LibrarySettings.h"

namespace kel {
namespace {

// A list's folders opened while an action reads them.
class AppHeldAccess : public ActionHost::HeldAccess {
  public:
    // The roots go in twice, the second time wrapped as optionals, so both lists have the same
    // length and order.
    AppHeldAccess(const KelvaneInfo& list, FolderAccess& folderAccess)
        : access_(list.roots,
                  std::vector<std::optional<FilePath>>(list.roots.begin(), list.roots.end()),
                  folderAccess) {}
    void stop() override { access_.stop(); }

  private:
    ScopedAccess access_;
};

class AppActionHost : public ActionHost {
  public:
    // The model is kept twice, guarded and raw, for the two kinds of thread that call in. The
    // formatter is borrowed: a non-null one has to outlive the host.
    AppActionHost(AppModel& model, const ValueFormatter* formatter)
        : model_(&model), raw_(&model), formatter_(formatter) {}

    // Null once the model is destroyed, because QPointer clears itself; a caller can tell by it
    // that the other methods must no longer be called.
    QObject* receiver() override { return model_.data(); }
    std::shared_ptr<FileStore> store() const override { return model().store(); }
    QThreadPool& jobs() override { return model().jobs(); }

    // Gives a future with three possible courses: failed at once for a temporary library, finished
    // at once when the library is ready, otherwise pending until a change signal finds it ready.
    QFuture<void> whenReady() override {
        AppModel& app = model();
        if (app.isTemporaryLibrary())
            return actions::failedFuture<void>(
                std::make_exception_ptr(std::runtime_error(AppModel::kLibraryUnavailable)));
        actions::Promise<void> promise = actions::makePromise<void>();
        if (app.isLibraryReady()) {
            actions::fulfil(*promise);
            return promise->future();
        }
        QPointer<AppModel> weak(&app);
        // The connection handle exists only after connect() has returned, yet the slot needs it to
        // disconnect itself, so both share it on the heap.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&app, &AppModel::isLibraryReadyChanged, &app,
                                       [weak, connection, promise] {
                                           // The signal tells of a change, not of readiness, so
                                           // the slot stays connected until the library really is
                                           // ready.
                                           if (!weak->isLibraryReady()) return;
                                           QObject::disconnect(*connection);
                                           actions::fulfil(*promise);
                                       });
        return promise->future();
    }
    bool isCompacting() const override { return model().isCompacting(); }
    int64_t folderScansToKeep() const override {
        return folderScansToKeepSetting(model().preferences());
    }

    const std::vector<KelvaneInfo>& lists() const override { return model().lists(); }
    const std::vector<TrackedFolderSummary>& folders() const override { return model().folders(); }
    std::optional<KelvaneInfo> listInfo(ListID list) const override {
        return model().listInfo(list);
    }
    std::optional<TrackedFolderSummary> folderSummary(TrackedFolderID folder) const override {
        return model().folderSummary(folder);
    }
    std::vector<KelvaneInfo> folderScans(TrackedFolderID folder) const override {
        return model().folderScans(folder);
    }
    std::optional<KelvaneInfo> previousScan(ListID list) const override {
        return model().previousScan(list);
    }
    std::optional<int64_t> sizeChange(const KelvaneInfo& record) const override {
        return model().sizeChange(record);
    }
    std::string folderDisplayName(const TrackedFolder& folder) const override {
        return model().folderDisplayName(folder);
    }
    void reloadLists() override { model().reloadLists(); }

    std::string byteCountText(int64_t bytes) const override {
        return (formatter_ ? *formatter_ : ValueFormatter::shared()).byteCountText(bytes);
    }
    std::string countText(int64_t count) const override { return localeGroupedNumber(count); }
    ExportColumns exportColumns(ListID list) const override {
        AppModel& app = model();
        // The layout is looked up under what layoutOwner() gives for the list, not under the
        // list's own id; the size unit comes from the preferences, not from the layout.
        const ColumnLayout layout = app.columns().layoutForOwner(app.layoutOwner(list));
        return {layout.columnIDs(), layout.headerOverrides(),
                ValueFormatter::sizeUnitSetting(app.preferences())};
    }

    bool isScanning() const override { return model().activeScan() != nullptr; }
    bool libraryLockHeld() const override { return model().scanServices().libraryLockHeld; }
    std::optional<FilePath> singleFolder(const FilePath& chosen) const override {
        return AppModel::singleFolderRoot({chosen});
    }
    void startQuietScan(const TrackedFolder& folder, const FilePath& accessPath) override {
        model().startFolderScan(folder, folder.profile, {accessPath}, std::nullopt, true);
    }
    void whenScanListMade(std::function<void(ListID)> made,
                          std::function<void(std::exception_ptr)> ended) override {
        model().whenScanListMade(std::move(made), std::move(ended));
    }
    QFuture<KelvaneInfo> waitForScan(ListID list) override { return model().waitForScan(list); }

    std::shared_ptr<ScanFolderAccess> scanAccess() const override {
        return model().scanServices().access;
    }
    void rememberFolder(const FilePath& folder) override {
        model().folderAccess().remember({folder});
    }
    std::optional<std::string> bookmarkData(const FilePath& folder) override {
        return model().folderAccess().bookmarkData(folder);
    }
    std::optional<FilePath> rememberedFolderReaching(const FilePath& path) override {
        return model().folderAccess().resolvedURL(path);
    }
    std::optional<FilePath> folderAccessPath(const TrackedFolder& folder) override {
        return model().folderAccessPath(folder);
    }
    std::shared_ptr<HeldAccess> holdListAccess(const KelvaneInfo& list) override {
        return std::make_shared<AppHeldAccess>(list, model().folderAccess());
    }

    // Nothing means that the folder is not on an external drive, which differs from Kind::here, an
    // external folder still in its place. Only a moved folder carries a path; for the other two
    // kinds it stays empty.
    std::optional<DrivePlace> drivePlace(const TrackedFolder& folder) const override {
        if (!DriveLocator::isExternal(folder)) return std::nullopt;
        // On the pool: the model outlives the jobs of its pool.
        const DriveLocation location = raw_->driveLocation(folder);
        switch (location.kind) {
            case DriveLocation::Kind::moved:
                return DrivePlace{DrivePlace::Kind::moved, location.path};
            case DriveLocation::Kind::missing:
                return DrivePlace{DrivePlace::Kind::missing, {}};
            case DriveLocation::Kind::here:
                break;
        }
        return DrivePlace{DrivePlace::Kind::here, {}};
    }
    void markFolderDisconnected(TrackedFolderID folder) override {
        model().markFolderDisconnected(folder);
    }

  private:
    // The actions call the host only while the model lives (Automation
    // checks the receiver); the pool's jobs end before the model goes.
    AppModel& model() const { return *model_.data(); }

    QPointer<AppModel> model_;
    // The same model for use on pool threads. It is not cleared when the model goes, so it relies
    // on the pool's jobs ending first.
    const AppModel* raw_;
    const ValueFormatter* formatter_;
};

}  // namespace

std::shared_ptr<ActionHost> appActionHost(AppModel& model, const ValueFormatter* formatter) {
    return std::make_shared<AppActionHost>(model, formatter);
}

}  // namespace kel
