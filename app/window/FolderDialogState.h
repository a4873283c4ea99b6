// The sidebar's folder dialogs: the state the folder and scan menus fill
// (FolderDialogState: one property per dialog, notifying only on a change)
// and the presenter that turns a set property into its dialog through the
// prompts (FolderDialogs): "Rename Folder" (the name sheet; the name is
// stored trimmed of white space and line breaks), "Remove “NAME” from your
// library?" ("Keep Its Scans as Saved Lists", "Delete Its Scans"), the
// keep-last question ("Delete N older scans of “NAME”?", "Delete Older
// Scans") and "Delete the scan from DATE?" ("Delete Scan"). Closing a
// dialog, however, clears its property; its buttons act on the record the
// dialog presents.
//
// The keep-last question was asked with the number of scans the choice
// would delete when it was made; when confirming, a scan that finished
// meanwhile may make that number larger, and then the question is asked
// again with the new number rather than deleting more than was agreed to.
//
// Threading: QObjects of the main thread. The model and the prompts
// outlive them.
#pragma once

#include <QObject>

#include <optional>
#include <string>

#include "app/model/AppModel.h"
#include "app/window/Prompts.h"
#include "app/window/SidebarTexts.h"

namespace kel {

struct RetentionChange {
    TrackedFolder folder;
    // The scans to keep, and how many the choice deletes.
    int64_t count = 0;
    int64_t deletes = 0;

    bool operator==(const RetentionChange&) const = default;
};

class FolderDialogState : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    const std::optional<TrackedFolder>& renaming() const { return renaming_; }
    const std::optional<TrackedFolder>& stopping() const { return stopping_; }
    const std::optional<RetentionChange>& retentionChange() const { return retentionChange_; }
    const std::optional<KelvaneInfo>& deletingSnapshot() const { return deletingSnapshot_; }

    void setRenaming(std::optional<TrackedFolder> folder);
    void setStopping(std::optional<TrackedFolder> folder);
    void setRetentionChange(std::optional<RetentionChange> change);
    void setDeletingSnapshot(std::optional<KelvaneInfo> scan);

  signals:
    void renamingChanged();
    void stoppingChanged();
    void retentionChangeChanged();
    void deletingSnapshotChanged();

  private:
    std::optional<TrackedFolder> renaming_;
    std::optional<TrackedFolder> stopping_;
    std::optional<RetentionChange> retentionChange_;
    std::optional<KelvaneInfo> deletingSnapshot_;
};

// The titles and messages of the dialogs.
std::string removeFolderTitle(const std::string& name);
std::string removeFolderMessage(int64_t scans);
std::string keepLastTitle(const RetentionChange& change);
std::string keepLastMessage(int64_t count);
std::string deleteScanTitle(const KelvaneInfo& scan, const SidebarTextContext& context);

class FolderDialogs : public QObject {
    Q_OBJECT

  public:
    FolderDialogs(AppModel& app, Prompts& prompts, FolderDialogState& state,
                  QObject* parent = nullptr);

    // The day texts of the delete-scan title (tests pin them).
    void setTextContext(std::function<SidebarTextContext()> context) {
        context_ = std::move(context);
    }

  private:
    void showRename();
    void showRemove();
    void showKeepLast();
    void showDeleteScan();

    AppModel& app_;
    Prompts& prompts_;
    FolderDialogState& state_;
    std::function<SidebarTextContext()> context_;
};

}  // namespace kel
