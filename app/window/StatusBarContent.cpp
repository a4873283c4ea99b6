/*
 * Gathers the status bar's content from the app model and the open list in one pass, leaving each
 * part that doesn't apply unset. Totals and coverage are filled first, so they survive the early
 * return taken while a scan of this list is active.
 */
#include "app/window/StatusBarContent.h"

#include "app/window/StatusTexts.h"

namespace kel {

StatusBarContent statusBarContent(const AppModel& app, const ListViewModel& list,
                                  const ValueFormatter& formatter) {
    StatusBarContent content;
    if (list.totals()) content.totals = totalsText(*list.totals(), formatter);
    const std::optional<KelvaneInfo>& info = list.info();
    // Coverage needs a list at rest that has a scan profile and no query of its own.
    if (!list.isScanning() && info && info->profile && !info->query) {
        CoverageInputs coverage;
        coverage.profile = *info->profile;
        coverage.listed = info->rowCount;
        // A missing entry leaves the examined count unset, which stays distinct from a count of
        // zero.
        auto examined = app.scanExamined().find(info->id);
        if (examined != app.scanExamined().end()) coverage.examined = examined->second;
        if (!app.isOlderScan(info->id) && info->trackedFolderID)
            if (std::optional<TrackedFolderSummary> summary =
                    app.folderSummary(*info->trackedFolderID))
                coverage.folder = summary->folder;
        content.coverage = std::move(coverage);
    }
    ScanController* scan = app.activeScan();
    // A scan that fills another list must not hide this list's issues, so the IDs are compared.
    if (scan && scan->listID() == list.listID()) {
        content.scanProgress = scanProgressText(scan->progress());
        return content;
    }
    if (!list.unreadableFolders().empty())
        content.unreadable = unreadableText(static_cast<int64_t>(list.unreadableFolders().size()));
    auto issues = app.scanIssues().find(list.listID());
    if (issues != app.scanIssues().end())
        content.timeouts =
            timeoutText(issues->second.mediaTimeouts, issues->second.metadataTimeouts);
    return content;
}

}  // namespace kel
