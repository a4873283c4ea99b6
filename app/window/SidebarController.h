// What the sidebar does, apart from drawing: the inline rename of a list
// (`renaming`, `draftName`), the delete confirmation (`confirmDelete`,
// asked through the prompts: "Delete “NAME”?", "Delete List"), the list
// row menu, drops on the sidebar (items from outside start a scan) and on
// a list row (the open list's own dragged rows are added to a finished
// list; outside items start a scan), the drop outlines (`dropTargeted`,
// `dropTargetList`) and the tool rows. The view forwards its events here
// and draws what the state says.
//
// Threading: a QObject of the main thread; every operation asserts it.
// The model and the prompts outlive it.
#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/window/FolderDialogState.h"
#include "app/window/MenuModel.h"
#include "app/window/Prompts.h"
#include "app/window/SidebarHooks.h"

namespace kel {

class SidebarController : public QObject {
    Q_OBJECT

  public:
    enum class Tool { duplicates, verifyFiles, schedules };

    SidebarController(AppModel& app, Prompts& prompts, SidebarHooks hooks,
                      QObject* parent = nullptr);

    AppModel& app() const { return app_; }
    Prompts& prompts() const { return prompts_; }
    const SidebarHooks& hooks() const { return hooks_; }

    // ---- The list rows ----
    // Whether the list is the running scan's, or the list it will replace.
    bool isScanning(ListID list) const;
    bool isReplaced(ListID list) const;
    // The list row menu: Rename, Save List / Remove from Saved, Scan Again,
    // Compare, Show in File Manager, Delete List….
    MenuModel listMenu(const KelvaneInfo& list);

    const std::optional<ListID>& renaming() const { return renaming_; }
    const std::string& draftName() const { return draftName_; }
    void setDraftName(std::string name) { draftName_ = std::move(name); }
    // Fills the draft with the list's name, then shows the field.
    void startRename(const KelvaneInfo& list);
    // The field's one report: with commit, the list takes the draft trimmed.
    void finishRename(bool commit);

    const std::optional<KelvaneInfo>& confirmDelete() const { return confirmDelete_; }
    // Asks "Delete “NAME”?"; "Delete List" deletes it.
    void askToDelete(const KelvaneInfo& list);

    // ---- The Folders section (SidebarFolderMenus.cpp) ----
    // The numbers of scans the Keep Last submenu offers.
    static constexpr int64_t kRetentionChoices[] = {2, 3, 5, 10, 20, 50};
    FolderDialogState& folderDialogs() { return *folderDialogs_; }
    FolderDialogs& folderDialogPresenter() { return *folderDialogPresenter_; }
    // Scan Again, Scan Again With, Compare, Verify Files…, Schedule…,
    // Rename…, Keep Last, Show in File Manager, Remove Folder….
    MenuModel folderMenu(const TrackedFolder& folder);
    // Compare, Scan Again, Scan Again With (newest only), Save Scan /
    // Remove from Saved, Show in File Manager, Delete Scan….
    MenuModel scanMenu(const KelvaneInfo& scan, const TrackedFolder& folder);
    // A Keep Last choice: at once when it deletes nothing, else after the
    // keep-last question.
    void chooseRetention(int64_t count, const TrackedFolder& folder);

    // ---- Drops ----
    // Items dropped on the sidebar outside a list row: a scan of the file
    // paths; refused during a row drag or without one.
    bool acceptDrop(const std::vector<FilePath>& paths);
    bool dropTargeted() const { return dropTargeted_; }
    void setDropTargeted(bool targeted);
    // Whether a drop on the list row would be taken.
    bool rowAcceptsDrop(ListID list, const std::vector<FilePath>& paths) const;
    bool acceptRowDrop(ListID list, const std::vector<FilePath>& paths);
    const std::optional<ListID>& dropTargetList() const { return dropTargetList_; }
    void setRowDropTargeted(ListID list, bool targeted);

    // ---- Tools ----
    // Duplicates is selected with a list open; the others open windows.
    void activateTool(Tool tool);

  signals:
    void renamingChanged();
    void dropTargetChanged();

  private:
    void assertMainThread() const;

    AppModel& app_;
    Prompts& prompts_;
    SidebarHooks hooks_;
    FolderDialogState* folderDialogs_;
    FolderDialogs* folderDialogPresenter_;
    std::optional<ListID> renaming_;
    std::string draftName_;
    std::optional<KelvaneInfo> confirmDelete_;
    bool dropTargeted_ = false;
    std::optional<ListID> dropTargetList_;
};

}  // namespace kel
