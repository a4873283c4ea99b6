/*
 * Turns a property set on the state object into a dialog and the answer into a call on the model.
 * A setter stores the value and emits; the matching show method reads the property, asks through
 * the prompts and clears it again from the callback. Clearing emits as well, so each show method
 * first returns on an empty property. The callbacks hold copies of the record and a guarded
 * pointer to the presenter, because an answer may come after either has gone.
 */
#include "app/window/FolderDialogState.h"

#include <QPointer>

#include "app/values/NameRules.h"

namespace kel {

void FolderDialogState::setRenaming(std::optional<TrackedFolder> folder) {
    // An equal value emits nothing, so asking about the same folder twice needs the property
    // cleared in between.
    if (folder == renaming_) return;
    // Stored before the signal, since the connected show method reads the property back.
    renaming_ = std::move(folder);
    emit renamingChanged();
}

void FolderDialogState::setStopping(std::optional<TrackedFolder> folder) {
    if (folder == stopping_) return;
    stopping_ = std::move(folder);
    emit stoppingChanged();
}

void FolderDialogState::setRetentionChange(std::optional<RetentionChange> change) {
    if (change == retentionChange_) return;
    retentionChange_ = std::move(change);
    emit retentionChangeChanged();
}

void FolderDialogState::setDeletingSnapshot(std::optional<KelvaneInfo> scan) {
    if (scan == deletingSnapshot_) return;
    deletingSnapshot_ = std::move(scan);
    emit deletingSnapshotChanged();
}

std::string removeFolderTitle(const std::string& name) {
    return "Remove \u201C" + name + "\u201D from your library?";
}

std::string removeFolderMessage(int64_t scans) {
    return "Its " + std::to_string(scans) +
           " scans can stay in your library as separate saved lists, or be deleted. Scanning this "
           "folder again starts a new history. Files on disk are not changed.";
}

std::string keepLastTitle(const RetentionChange& change) {
    // One scan reads "Delete 1 older scan of", any other number "Delete 3 older scans of".
    if (change.deletes == 1)
        return "Delete 1 older scan of \u201C" + change.folder.name + "\u201D?";
    return "Delete " + std::to_string(change.deletes) + " older scans of \u201C" +
           change.folder.name + "\u201D?";
}

std::string keepLastMessage(int64_t count) {
    return "Keeping the last " + std::to_string(count) +
           " scans deletes the older ones from your library. Saved scans are kept. Files on disk "
           "are not changed.";
}

std::string deleteScanTitle(const KelvaneInfo& scan, const SidebarTextContext& context) {
    return "Delete the scan from " + scanTitleText(scan, context) + "?";
}

FolderDialogs::FolderDialogs(AppModel& app, Prompts& prompts, FolderDialogState& state,
                             QObject* parent)
    : QObject(parent),
      app_(app),
      prompts_(prompts),
      state_(state),
      context_(&SidebarTextContext::current) {
    connect(&state_, &FolderDialogState::renamingChanged, this, &FolderDialogs::showRename);
    connect(&state_, &FolderDialogState::stoppingChanged, this, &FolderDialogs::showRemove);
    connect(&state_, &FolderDialogState::retentionChangeChanged, this,
            &FolderDialogs::showKeepLast);
    connect(&state_, &FolderDialogState::deletingSnapshotChanged, this,
            &FolderDialogs::showDeleteScan);
}

void FolderDialogs::showRename() {
    if (!state_.renaming()) return;
    const TrackedFolder folder = *state_.renaming();
    QPointer<FolderDialogs> self(this);
    prompts_.askName({"Rename Folder", "Name", folder.name, "Rename"},
                     [self, folder](std::optional<std::string> name) {
                         if (!self) return;
                         // Without a name nothing is renamed, but the property is still cleared so
                         // that the same folder can be asked about again.
                         if (name) self->app_.renameFolder(folder.id, trimmedName(*name));
                         self->state_.setRenaming(std::nullopt);
                     });
}

void FolderDialogs::showRemove() {
    if (!state_.stopping()) return;
    const TrackedFolder folder = *state_.stopping();
    Alert alert;
    alert.message = removeFolderTitle(folder.name);
    alert.informativeText = removeFolderMessage(int64_t(app_.folderScans(folder.id).size()));
    // The order matters: the callback below tells the choices apart by button position, not by
    // label.
    alert.buttons = {"Keep Its Scans as Saved Lists", "Delete Its Scans", "Cancel"};
    QPointer<FolderDialogs> self(this);
    prompts_.alert(alert, [self, folder](AlertAnswer answer) {
        if (!self) return;
        // The flag says whether the folder's scans are deleted with it. "Cancel" matches neither
        // test and only clears the property.
        if (answer.button == AlertAnswer::kFirstButton) self->app_.removeFolder(folder.id, false);
        if (answer.button == AlertAnswer::kSecondButton) self->app_.removeFolder(folder.id, true);
        self->state_.setStopping(std::nullopt);
    });
}

void FolderDialogs::showKeepLast() {
    if (!state_.retentionChange()) return;
    const RetentionChange change = *state_.retentionChange();
    Confirmation question;
    question.message = keepLastTitle(change);
    question.informativeText = keepLastMessage(change.count);
    question.confirmButton = "Delete Older Scans";
    question.destructive = true;
    QPointer<FolderDialogs> self(this);
    prompts_.confirm(question, [self, change](bool confirmed) {
        if (!self) return;
        // Cleared before the count is checked, unlike in the other dialogs: clearing at the end
        // would wipe the new question set below.
        self->state_.setRetentionChange(std::nullopt);
        if (!confirmed) return;
        // Counted again at the moment of the answer, because the number in the title dates from
        // when the choice was made.
        const int64_t now =
            int64_t(self->app_.scansBeyondRetention(change.count, change.folder.id).size());
        // Agreed to 3 and now 5: the question comes back with 5. Agreed to 3 and now 3 or 2: the
        // retention is set without asking again.
        if (now > change.deletes) {
            // More would go than the user agreed to: ask again.
            RetentionChange again = change;
            again.deletes = now;
            // Emits retentionChangeChanged, which runs showKeepLast again with the larger number;
            // nothing has been deleted at this point.
            self->state_.setRetentionChange(again);
            return;
        }
        self->app_.setFolderRetention(change.count, change.folder.id);
    });
}

void FolderDialogs::showDeleteScan() {
    if (!state_.deletingSnapshot()) return;
    const KelvaneInfo scan = *state_.deletingSnapshot();
    Confirmation question;
    // setTextContext may have been given an empty function, which can't be called; the current
    // context stands in.
    question.message = deleteScanTitle(scan, context_ ? context_() : SidebarTextContext::current());
    question.informativeText =
        "The scan is removed from the folder's history. Files on disk are not changed.";
    question.confirmButton = "Delete Scan";
    question.destructive = true;
    QPointer<FolderDialogs> self(this);
    prompts_.confirm(question, [self, scan](bool confirmed) {
        if (!self) return;
        if (confirmed) self->app_.deleteList(scan.id);
        self->state_.setDeletingSnapshot(std::nullopt);
    });
}

}  // namespace kel
