// The automation actions: what the command line's `kelvane action` (and
// scheduled runs) do to the library without a window. Each is an operation
// on the action's host (ActionHost.h: the window's model, or the command
// line's own): it waits for the library, runs one job and answers with a
// value or a sentence. A caller runs waitUntilReady first and then one
// action.
//
// Failures are AutomationError values (their messages are the sentences the
// user sees) or the error of the store, the scan or the analysis underneath,
// unchanged.
//
// Scans are started quietly: the host reads its lists again, and a failed
// scan is not shown to the user but reaches the waiting action. Reading,
// exporting and analysing run on the host's pool; the actions await them
// and make their sentences on the main thread.
//
// Threading: a small value over the host, used on the main thread. The
// futures are fulfilled on the main thread; when the host's receiver goes
// away first they finish cancelled.
#pragma once

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "export/ExportFormat.h"
#include "model/Calendar.h"
#include "model/Cancellation.h"
#include "model/FilePath.h"
#include "model/ScanProfile.h"
#include "model/TimePoint.h"
#include "store/history/TrackedFolder.h"
#include "store/types/StoreTypes.h"
#include "usecases/ActionHost.h"
#include "usecases/ReportSentences.h"

namespace kel {

class Automation {
  public:
    struct Services {
        // The byte counts of the sentences; the host's when empty.
        std::function<std::string(int64_t)> bytes;
        // The counts of the sentences; the host's (the locale's grouping)
        // when empty.
        // The actions the command line asks for pass the tool's grouped
        // digits ("9,647"), whatever the locale.
        std::function<std::string(int64_t)> count;
        // The present moment; TimePoint::now() when empty.
        std::function<TimePoint()> now;
        // Relative dates; the user's calendar when absent.
        std::optional<Calendar> calendar;
        // Ends the reading and analysing at their safe points, and keeps a
        // scan from starting. Only the command line's own host passes one
        // (Ctrl-C); the application's actions are never cancelled with
        // their caller.
        CancellationToken cancel;
    };

    explicit Automation(std::shared_ptr<ActionHost> host, Services services = {});

    // ---- Readiness and scans ----

    // Fulfilled once the library is loaded: on isLibraryReadyChanged, never
    // by sleeping. Fails with AutomationError::compacting when the library
    // is being compacted then, and at once as ActionHost::whenReady fails
    // (the window's model on a temporary library, which never becomes the
    // user's library, so waiting would never end).
    QFuture<void> waitUntilReady() const;

    // Scans `folder` as a tracked folder (registering it when new, with
    // `profile`, else the "Default" preset's profile, and the
    // "FolderScansToKeep" retention; a folder already tracked keeps its own
    // profile) and answers with the finished list. Fails with scanRunning,
    // notAFolder (not exactly one folder, or a package), the store's error,
    // the error of starting the scan, scanStopped or the scan's own error.
    QFuture<KelvaneInfo> scanFolderAndWait(const FilePath& folder,
                                           std::optional<ScanProfile> profile = {}) const;

    // Scans a tracked folder again. A folder where removable drives are
    // mounted is looked for first (on the host's pool): moved, its path is
    // updated; missing, it is marked disconnected and the action fails with
    // notConnected. Fails with scanRunning, notFound, notConnected,
    // noAccess (no usable bookmark), the error of starting the scan,
    // scanStopped or the scan's own error.
    QFuture<KelvaneInfo> scanFolderAgainAndWait(TrackedFolderID folder) const;

    // The path through which a tracked folder can be read, or nothing.
    std::optional<FilePath> folderAccessURL(const TrackedFolder& folder) const;

    // ---- Reports ----

    // Writes every row of the list to `target` (through a temporary file
    // beside it) with the columns, order and titles of its column layout.
    // Fails with notFound, or the error of reading or writing.
    QFuture<void> exportList(ListID list, ExportFormat format, const FilePath& target) const;
    // folderStatsSentence of the whole list, folder rows included.
    QFuture<std::string> folderStatsSummary(ListID list) const;
    // duplicatesSentence of the list's files.
    QFuture<std::string> duplicatesSummary(ListID list) const;
    // changeSummarySentence of the folder's newest finished scan against
    // the one before. Fails with notFound or noPreviousScan.
    QFuture<std::string> compareWithLastScan(TrackedFolderID folder) const;
    // verifyResultSentence of the list's files against their checksums (a
    // list of several folders: each file at its absolute path inside one of
    // the list's folders). Fails with notFound, noChecksums or noAccess (a
    // list of one folder that can't be reached).
    QFuture<std::string> verifySummary(ListID list) const;

    // The list's display name: its folder's, for a scan of a folder the
    // host knows; else its own.
    std::string displayName(const KelvaneInfo& list) const;

    // ---- Texts ----

    // Counts and byte counts by the services' (else the host's).
    NumberTexts numbers() const;
    TimePoint now() const;
    Calendar calendar() const;
    // The sentence of a finished scan of the folder item `name` (the
    // change since the last scan when the host has one).
    std::string scanSentence(const std::string& name, const KelvaneInfo& list) const;
    // changeSummarySentence with the services' numbers, now and calendar.
    std::string changeSentence(const DiffSummary& summary, const KelvaneInfo& base) const;

    // The host while its receiver lives, else null.
    ActionHost* host() const { return receiver_ ? host_.get() : nullptr; }
    QObject* receiver() const { return receiver_.data(); }
    const CancellationToken& cancel() const { return services_->cancel; }

  private:
    // The host, or AutomationError::notFound when it is gone.
    ActionHost& live() const;
    // Starts the folder's next scan quietly and answers with its list once
    // the scan ended.
    QFuture<KelvaneInfo> scanAndWait(const TrackedFolder& folder, const FilePath& accessPath) const;

    std::shared_ptr<ActionHost> host_;
    QPointer<QObject> receiver_;
    std::shared_ptr<const Services> services_;
};

}  // namespace kel
