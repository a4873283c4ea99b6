/*
 * Carries out what the user does in the sidebar: list menus, renaming, deletion, drops and tools.
 * It keeps just short-lived state, such as the draft name and the highlighted drop target, and
 * passes lasting changes on to the application model. Menu handlers and the delete answer may run
 * after the controller is gone, so they reach it through a QPointer. Drops on a row take one of
 * two paths, depending on whether the process-wide row drag is set.
 */
#include "app/window/SidebarController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <cassert>

#include "app/values/NameRules.h"
#include "app/window/RowDrag.h"
#include "app/window/WindowDrop.h"

namespace kel {

// The presenter is built on *folderDialogs_, so that member has to be initialised first. Both
// objects are children of the controller and go with it.
SidebarController::SidebarController(AppModel& app, Prompts& prompts, SidebarHooks hooks,
                                     QObject* parent)
    : QObject(parent),
      app_(app),
      prompts_(prompts),
      hooks_(std::move(hooks)),
      folderDialogs_(new FolderDialogState(this)),
      folderDialogPresenter_(new FolderDialogs(app, prompts, *folderDialogs_, this)) {}

void SidebarController::assertMainThread() const {
    assert(QThread::currentThread() == QCoreApplication::instance()->thread());
}

bool SidebarController::isScanning(ListID list) const {
    const ScanController* running = app_.activeScan();
    return running && running->listID() == list;
}

bool SidebarController::isReplaced(ListID list) const {
    return app_.listReplacedByActiveScan() == list;
}

// Titles and enabled states are fixed when the menu is built, and handlers capture the list's
// values, not a reference to the caller's record.
MenuModel SidebarController::listMenu(const KelvaneInfo& list) {
    assertMainThread();
    QPointer<SidebarController> self(this);
    const ListID id = list.id;
    MenuModel menu;
    menu.push_back(MenuEntry::action("Rename", [self, list] {
        if (self) self->startRename(list);
    }));
    const bool saved = list.isSaved;
    // The handler sets the opposite of the captured state, so it does what the title promised even
    // if the list was saved or removed meanwhile.
    menu.push_back(MenuEntry::action(saved ? "Remove from Saved" : "Save List", [self, id, saved] {
        if (self) self->app_.setListSaved(id, !saved);
    }));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::action(
        "Scan Again",
        [self, id] {
            if (self) self->app_.scanAgain(id);
        },
        app_.canRescan(id)));
    if (hooks_.compareMenu) menu.push_back(hooks_.compareMenu(app_, id));
    menu.push_back(MenuEntry::action(
        "Show in File Manager",
        [self, id] {
            if (self) self->app_.showListInFileManager(id);
        },
        !list.roots.empty()));
    menu.push_back(MenuEntry::separator());
    MenuEntry remove = MenuEntry::action(
        "Delete List\u2026",
        [self, list] {
            if (self) self->askToDelete(list);
        },
        !isScanning(id));
    remove.destructive = true;
    menu.push_back(std::move(remove));
    return menu;
}

void SidebarController::startRename(const KelvaneInfo& list) {
    assertMainThread();
    // Set before the signal, so that listeners already find the draft and the list.
    draftName_ = list.name;
    renaming_ = list.id;
    emit renamingChanged();
}

void SidebarController::finishRename(bool commit) {
    assertMainThread();
    const std::optional<ListID> list = renaming_;
    // The draft is trimmed but not checked for being blank here. Without a rename under way
    // nothing is renamed, though the signal is still sent.
    if (commit && list) app_.renameList(*list, trimmedName(draftName_));
    renaming_.reset();
    emit renamingChanged();
}

void SidebarController::askToDelete(const KelvaneInfo& list) {
    assertMainThread();
    // Set before asking, because the answer may arrive before confirm returns; set afterwards, it
    // would stay behind once the question was settled.
    confirmDelete_ = list;
    Confirmation question;
    question.message = "Delete \u201C" + list.name + "\u201D?";
    question.informativeText =
        "The list is removed from your library. Files on disk are not changed.";
    question.confirmButton = "Delete List";
    question.destructive = true;
    QPointer<SidebarController> self(this);
    const ListID id = list.id;
    prompts_.confirm(question, [self, id](bool confirmed) {
        // The dialog can be answered after the controller is destroyed.
        if (!self) return;
        if (confirmed) self->app_.deleteList(id);
        self->confirmDelete_.reset();
    });
}

bool SidebarController::acceptDrop(const std::vector<FilePath>& paths) {
    assertMainThread();
    return acceptWindowDrop(app_, paths);
}

void SidebarController::setDropTargeted(bool targeted) {
    // A drag of the list's own rows never highlights the sidebar as a whole, as such a drag isn't
    // there to be scanned.
    const bool value = targeted && !rowDragInProgress();
    if (value == dropTargeted_) return;
    dropTargeted_ = value;
    emit dropTargetChanged();
}

bool SidebarController::rowAcceptsDrop(ListID list, const std::vector<FilePath>& paths) const {
    // Without a row drag any paths will do. With one, the paths are ignored and the target must be
    // a finished list, other than the source, that isn't being scanned.
    if (!rowDragInProgress()) return !paths.empty();
    const std::optional<ListID> source = rowDragSourceList();
    const std::optional<KelvaneInfo> target = app_.listInfo(list);
    return source && *source != list && target && target->state == KelvaneInfo::State::finished &&
           !isScanning(list);
}

bool SidebarController::acceptRowDrop(ListID list, const std::vector<FilePath>& paths) {
    assertMainThread();
    if (rowDragInProgress()) {
        if (!rowAcceptsDrop(list, paths)) return false;
        // Dereferencing the source is sound because rowAcceptsDrop has just required one.
        app_.addRowsToList(rowDragRows(), *rowDragSourceList(), list);
        return true;
    }
    return acceptWindowDrop(app_, paths);
}

void SidebarController::setRowDropTargeted(ListID list, bool targeted) {
    // Starts from the present target so that a late "left" from another row changes nothing: if
    // row B is targeted before row A reports leaving, A no longer matches and B keeps its
    // highlight.
    std::optional<ListID> value = dropTargetList_;
    const std::optional<ListID> source = rowDragSourceList();
    if (targeted && rowDragInProgress() && (!source || *source != list))
        value = list;
    else if (dropTargetList_ == list)
        value.reset();
    if (value == dropTargetList_) return;
    dropTargetList_ = value;
    emit dropTargetChanged();
}

void SidebarController::activateTool(Tool tool) {
    assertMainThread();
    const ListViewModel* open = app_.openList();
    switch (tool) {
        case Tool::duplicates:
            // Duplicates are shown for a particular list, so without an open one the tool does
            // nothing.
            if (open) app_.setSidebarSelection(SidebarItem::duplicates(open->listID()));
            return;
        case Tool::verifyFiles:
            // Works without an open list too: the hook then gets none in place of the list's ID.
            if (hooks_.openVerifyWindow)
                hooks_.openVerifyWindow(
                    app_, open ? std::optional<ListID>(open->listID()) : std::nullopt);
            return;
        case Tool::schedules:
            if (hooks_.openSchedulesWindow) hooks_.openSchedulesWindow(app_);
            return;
    }
}

}  // namespace kel
