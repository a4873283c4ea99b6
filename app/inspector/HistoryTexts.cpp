/*
 * Turns one version of a file into the symbol, title, detail line and tool tip of its history row,
 * and carries out a click on that row. The text functions change nothing and depend only on their
 * arguments. A version's row, record and change can each be missing, and are tested separately:
 * the row decides whether the scan can be opened, the record whether a size and path can be shown.
 * showFileVersion() alone acts on the application, moving the sidebar first and the list's
 * selection after it.
 */
#include "app/inspector/HistoryTexts.h"

#include <vector>

#include "app/model/AppModel.h"
#include "app/values/SizeChangeText.h"
#include "app/values/ValueFormatter.h"
#include "model/RelativeDateText.h"
#include "model/Text.h"

namespace kel {

std::string_view historySymbol(const FileVersion& version) {
    // Tested before the change, so a version without a row gets the dashed circle even when its
    // change is known, as for a removed file.
    if (!version.row) return "circle.dashed";
    if (!version.change) return "circle";
    switch (*version.change) {
        case ChangeType::added:
            return "plus.circle";
        case ChangeType::modified:
            return "pencil.circle";
        case ChangeType::moved:
            return "arrow.right.circle";
        case ChangeType::unknown:
            return "questionmark.circle";
        default:
            return "circle";
    }
}

std::string historyTitle(const FileVersion& version, TimePoint now, const Calendar& calendar) {
    const TimePoint when = version.snapshot.finished.value_or(version.snapshot.created);
    return relativeDateTimeText(when, now, calendar);
}

// `previous` may be null or lack a record; the size then stands alone. With 1500 bytes now and
// 1200 before, sizeChangeText() gets 300; the other way round it gets -300.
std::string historyDetailText(const FileVersion& version, const FileVersion* previous,
                              const std::string& currentPath, const ValueFormatter& formatter) {
    if (!version.record) {
        // A missing change equals neither value, so it falls through to "Not in this scan".
        if (version.change == ChangeType::removed) return "Removed";
        if (version.change == ChangeType::unknown)
            return "Unknown: its folder couldn\u2019t be read";
        return "Not in this scan";
    }
    std::vector<std::string> parts;
    if (std::optional<int64_t> size = version.record->size()) {
        std::string text = formatter.byteCountText(*size);
        if (previous && previous->record) {
            std::optional<int64_t> before = previous->record->size();
            if (before && *before != *size)
                text +=
                    " (" +
                    sizeChangeText(*size - *before,
                                   [&](int64_t bytes) { return formatter.byteCountText(bytes); }) +
                    ")";
        }
        parts.push_back(std::move(text));
    }
    if (version.change) {
        switch (*version.change) {
            case ChangeType::added:
                parts.push_back("added");
                break;
            case ChangeType::modified:
                parts.push_back("modified");
                break;
            case ChangeType::moved:
                // As the comparison says it: renamed within its folder, else moved.
                parts.push_back(asciiLowercased(versionChangeWord(version, previous)));
                break;
            case ChangeType::unchanged:
                parts.push_back("unchanged");
                break;
            // Removed or unknown together with a record adds no word.
            default:
                break;
        }
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    // The record can be read without a test here, because versions without one returned at the
    // top.
    if (version.path && version.record->path() != currentPath)
        text += "\nat " + version.path->text();
    return text;
}

std::string historyHelp(const FileVersion& version) {
    return version.row ? "Show the file in this scan" : "Not in this scan";
}

void showFileVersion(AppModel& app, const FileVersion& version, RowID current) {
    if (!version.row || *version.row == current) return;
    const KelvaneInfo& scan = version.snapshot;
    bool newest = false;
    if (scan.trackedFolderID) {
        // Its folder's group opens in the sidebar, so the selected row shows.
        app.setFolderExpanded(*scan.trackedFolderID, true);
        const std::vector<KelvaneInfo> scans = app.folderScans(*scan.trackedFolderID);
        // Takes the first of the folder's scans as its newest.
        newest = !scans.empty() && scans.front().id == scan.id;
    }
    // The folder ID is read only when `newest` is set, which happens only for a scan that has one.
    app.setSidebarSelection(newest ? SidebarItem::folder(*scan.trackedFolderID)
                                   : SidebarItem::list(scan.id));
    // Asked for after the sidebar has changed, and checked by its ID: the row belongs to this
    // scan's list and must not be selected in another that is still open.
    ListViewModel* list = app.openList();
    if (!list || list->listID() != scan.id) return;
    list->setSelection({*version.row});
    list->scheduleRefresh();
}

}  // namespace kel
