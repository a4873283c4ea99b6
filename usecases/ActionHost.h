// What the automation actions (Automation.h, Actions.h) need from the
// program they run in: the library and a pool to read it on, the lists and
// tracked folders as last read, the scan of a tracked folder, access to the
// folders the user chose, the places of folders on removable drives, and
// how counts, byte counts and exported columns read. The window's model is
// one host (app/automation/AppActionHost.h); the actions know no other
// part of it, so the command line can run them on a host of its own.
//
// The actions hold their host through a shared pointer and bind their
// continuations to receiver(): a step runs only while it lives, and a host
// whose receiver is gone is not called again.
//
// Threading: the main thread, but for store(), which is thread-safe, and
// drivePlace, which is called on the pool.
#pragma once

#include <QFuture>
#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Column.h"
#include "model/FilePath.h"
#include "model/SizeUnit.h"
#include "store/history/TrackedFolder.h"
#include "store/types/StoreTypes.h"

namespace kel {

class FileStore;
class ScanFolderAccess;

class ActionHost {
  public:
    // Where a tracked folder on a removable drive is now.
    struct DrivePlace {
        enum class Kind : uint8_t { here, moved, missing };
        Kind kind = Kind::here;
        FilePath path;  // the folder's current path, for `moved`
    };

    // Access to the folders of a list, held until stop() (or until the last
    // holder lets go).
    class HeldAccess {
      public:
        virtual ~HeldAccess() = default;
        virtual void stop() = 0;
    };

    // The columns an export of a list writes, as its column layout has
    // them, and how its sizes read.
    struct ExportColumns {
        std::vector<ColumnID> columns;
        std::map<ColumnID, std::string> titles;
        SizeUnit sizeUnit = SizeUnit::automatic;
    };

    virtual ~ActionHost() = default;

    // ---- The library ----

    // The object the actions' continuations are bound to; null once gone.
    virtual QObject* receiver() = 0;
    virtual std::shared_ptr<FileStore> store() const = 0;
    // The pool the actions read and analyse on; the host waits for its jobs
    // before it goes.
    virtual QThreadPool& jobs() = 0;
    // Fulfilled once the library is loaded (also while it is compacted);
    // fails at once when it never will be.
    virtual QFuture<void> whenReady() = 0;
    virtual bool isCompacting() const = 0;
    // The "FolderScansToKeep" of a newly tracked folder.
    virtual int64_t folderScansToKeep() const = 0;

    // ---- Lists and tracked folders, as last read ----

    virtual const std::vector<KelvaneInfo>& lists() const = 0;
    virtual const std::vector<TrackedFolderSummary>& folders() const = 0;
    virtual std::optional<KelvaneInfo> listInfo(ListID list) const = 0;
    virtual std::optional<TrackedFolderSummary> folderSummary(TrackedFolderID folder) const = 0;
    // Newest first; equal dates: higher id first.
    virtual std::vector<KelvaneInfo> folderScans(TrackedFolderID folder) const = 0;
    // The next older finished scan (cancelled ones are passed over).
    virtual std::optional<KelvaneInfo> previousScan(ListID list) const = 0;
    // The record's bytes minus the next older scan's.
    virtual std::optional<int64_t> sizeChange(const KelvaneInfo& record) const = 0;
    virtual std::string folderDisplayName(const TrackedFolder& folder) const = 0;
    // Reads the lists and folders again.
    virtual void reloadLists() = 0;

    // ---- Texts ----

    // "56.7 MB" as the host shows sizes.
    virtual std::string byteCountText(int64_t bytes) const = 0;
    // A count in the locale's grouping.
    virtual std::string countText(int64_t count) const = 0;
    virtual ExportColumns exportColumns(ListID list) const = 0;

    // ---- Scans ----

    virtual bool isScanning() const = 0;
    // Whether the host holds the library's lock itself (a scan then takes
    // none of its own).
    virtual bool libraryLockHeld() const = 0;
    // The one folder `chosen` is (not a package; a link to a folder counts
    // as the folder), else nothing.
    virtual std::optional<FilePath> singleFolder(const FilePath& chosen) const = 0;
    // Starts the folder's next scan quietly (the user is shown nothing of
    // it), reading through `accessPath`. Throws AutomationError::scanRunning
    // while a scan runs, and the error of starting it.
    virtual void startQuietScan(const TrackedFolder& folder, const FilePath& accessPath) = 0;
    // Runs `made` with the running scan's list once it exists; when the scan
    // ends without one, `ended` with how (CancellationError for a cancel).
    virtual void whenScanListMade(std::function<void(ListID)> made,
                                  std::function<void(std::exception_ptr)> ended) = 0;
    // Fulfilled with the list's record once its scan finished; fails with
    // the scan's error, CancellationError or AutomationError::scanStopped.
    virtual QFuture<KelvaneInfo> waitForScan(ListID list) = 0;

    // ---- Access to chosen folders ----

    // What opens a folder for reading; null when nothing needs opening.
    virtual std::shared_ptr<ScanFolderAccess> scanAccess() const = 0;
    // Keeps access to `folder` across launches.
    virtual void rememberFolder(const FilePath& folder) = 0;
    // The bookmark kept for exactly `folder`.
    virtual std::optional<std::string> bookmarkData(const FilePath& folder) = 0;
    // The remembered folder that reaches `path` (itself or one above it).
    virtual std::optional<FilePath> rememberedFolderReaching(const FilePath& path) = 0;
    // The path through which a tracked folder can be read, or nothing.
    virtual std::optional<FilePath> folderAccessPath(const TrackedFolder& folder) = 0;
    // Opens the list's folders for reading.
    virtual std::shared_ptr<HeldAccess> holdListAccess(const KelvaneInfo& list) = 0;

    // ---- Removable drives ----

    // Where a folder on a removable drive is now; nothing for any other
    // folder. On the pool.
    virtual std::optional<DrivePlace> drivePlace(const TrackedFolder& folder) const = 0;
    // Marks a folder whose drive was found missing.
    virtual void markFolderDisconnected(TrackedFolderID folder) = 0;
};

}  // namespace kel
