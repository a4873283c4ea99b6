// What the sidebar does, apart from drawing: the inline rename of a list
// (`renaming`, `draftName`), the delete confirmation (`confirmDelete`,
// asked through the prompts: "Delete “NAME”?", "Delete List"), the list
// row menu, drops on the sidebar (items from outside start a scan) and on
// a list row (the open list's own dragged rows are added to a finished
// list; outside items start a scan), the drop outlines (`dropTargeted`,
// `dropTargetList`) and the tool rows. The view forwards its events here
// and draws what the state says. The Smart Filters section's actions are
// here too: applying a filter by its row, the Save and Rename sheets
// (`savingFilter`, `renamingFilter`), the filter menu and what its items
// do to the store and the open list.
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

    // ---- The Smart Filters section (SidebarSmartFilters.cpp) ----
    // The header's plus button: a list is open and has a filter or a
    // search worth keeping.
    bool canSaveSmartFilter() const;
    // The name the Save sheet starts with: the first quick-filter token's
    // label (with ", " and the search), else "Names matching " and the
    // search, else "My filter"; the search trimmed of spaces and tabs.
    std::string defaultSmartFilterName() const;
    bool savingFilter() const { return savingFilter_; }
    // Shows the Save Smart Filter sheet; its answer goes to saveSmartFilter.
    void askToSaveSmartFilter();
    // Adds the open list's filter and search under `name` (untrimmed, as
    // typed) and applies the new filter in place of the list's quick and
    // extra filters, so the same rows stay; a refused save does nothing.
    void saveSmartFilter(const std::string& name);
    const std::optional<SmartFilter>& renamingFilter() const { return renamingFilter_; }
    // Shows the Rename Smart Filter sheet; its answer goes to
    // renameSmartFilter.
    void askToRenameSmartFilter(const SmartFilter& filter);
    // Renames the filter in the store; an open list that has it applied
    // takes the name the store now holds for it (trimmed), so the list and
    // the section agree.
    void renameSmartFilter(const SmartFilter& filter, const std::string& name);
    // A row's click: takes the filter off the open list when applied,
    // else applies it. Nothing without a list.
    void toggleSmartFilter(const Uuid& id);
    // Whether the filter is the one applied to the open list.
    bool isSmartFilterApplied(const Uuid& id) const;
    // "Edit Rules…", "Rename…", "Restore Original" (an edited built-in),
    // then "Delete" or "Remove", then "Restore Built-in Smart Filters"
    // while a built-in is edited or removed.
    MenuModel smartFilterMenu(const SmartFilter& filter);
    // Gives the open list the filter's current name and rule while it has
    // it applied; the search stays.
    void reapplySmartFilter(const Uuid& id);
    void restoreOriginalSmartFilter(const SmartFilter& filter);
    // Takes the filter off the open list if applied (the search stays),
    // then deletes a user's filter or removes a built-in.
    void deleteSmartFilter(const SmartFilter& filter);
    // Every built-in back as it was first; the user's filters stay.
    void restoreBuiltInSmartFilters();

    // ---- Tools ----
    // Duplicates is selected with a list open; the others open windows.
    void activateTool(Tool tool);

  signals:
    void renamingChanged();
    void dropTargetChanged();
    void savingFilterChanged();
    void renamingFilterChanged();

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
    bool savingFilter_ = false;
    std::optional<SmartFilter> renamingFilter_;
};

}  // namespace kel
