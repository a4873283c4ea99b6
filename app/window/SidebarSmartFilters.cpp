// The Smart Filters section's actions of the sidebar controller.
#include <QPointer>

#include "app/window/SidebarController.h"
#include "model/Text.h"

namespace kel {

// False with no list open, so the null check comes before the list is asked.
bool SidebarController::canSaveSmartFilter() const {
    const ListViewModel* list = app_.openList();
    return list && list->hasSavableFilter();
}

// Builds the suggestion from the first quick filter token and the trimmed search text; further
// tokens are left out. A first token labelled "Large" with the search " abc " gives "Large, abc",
// the search alone gives "Names matching abc", and a search of only spaces and tabs counts as
// empty.
std::string SidebarController::defaultSmartFilterName() const {
    const ListViewModel* list = app_.openList();
    const std::string search = list ? std::string(trimmedSpacesAndTabs(list->searchText())) : "";
    if (list) {
        const std::vector<QuickFilter::Token> tokens = list->quickFilter().tokens();
        if (!tokens.empty())
            return search.empty() ? tokens.front().label : tokens.front().label + ", " + search;
    }
    if (!search.empty()) return "Names matching " + search;
    return "My filter";
}

void SidebarController::askToSaveSmartFilter() {
    assertMainThread();
    // One name prompt at a time: the flag stays set until the prompt answers, so a second request
    // before that does nothing.
    if (savingFilter_ || !canSaveSmartFilter()) return;
    savingFilter_ = true;
    emit savingFilterChanged();
    NameRequest request;
    request.title = "Save Smart Filter";
    request.prompt = "Name";
    request.initial = defaultSmartFilterName();
    request.action = "Save";
    // The answer may come after the controller is destroyed; the guarded pointer is null then and
    // the callback does nothing.
    QPointer<SidebarController> self(this);
    prompts_.askName(request, [self](std::optional<std::string> name) {
        if (!self) return;
        // Cleared for every answer, with or without a name, or no filter could be saved again.
        self->savingFilter_ = false;
        emit self->savingFilterChanged();
        if (name) self->saveSmartFilter(*name);
    });
}

void SidebarController::saveSmartFilter(const std::string& name) {
    assertMainThread();
    ListViewModel* list = app_.openList();
    if (!list) return;
    const std::optional<SmartFilter> made =
        app_.smartFilters().add(name, list->filter(), list->searchText());
    // Without a stored filter the list keeps its quick filter and its state as they were.
    if (!made) return;
    list->setSmartFilterID(made->id);
    list->setSmartFilterName(made->name);
    // The list trades its quick filter for the stored filter, held as the extra filter under the
    // id and name set above.
    list->setQuickFilter(QuickFilter());
    list->setExtraFilter(made->filter);
}

void SidebarController::askToRenameSmartFilter(const SmartFilter& filter) {
    assertMainThread();
    if (renamingFilter_) return;
    // Doubles as the guard against a second rename prompt, until the answer resets it.
    renamingFilter_ = filter;
    emit renamingFilterChanged();
    NameRequest request;
    request.title = "Rename Smart Filter";
    request.prompt = "Name";
    request.initial = filter.name;
    request.action = "Rename";
    QPointer<SidebarController> self(this);
    // Captures a copy of the filter, since the caller's reference may be gone by the time the
    // answer comes.
    prompts_.askName(request, [self, filter](std::optional<std::string> name) {
        if (!self) return;
        self->renamingFilter_.reset();
        emit self->renamingFilterChanged();
        if (name) self->renameSmartFilter(filter, *name);
    });
}

void SidebarController::renameSmartFilter(const SmartFilter& filter, const std::string& name) {
    assertMainThread();
    SmartFilterStore& store = app_.smartFilters();
    store.rename(filter.id, name);
    ListViewModel* list = app_.openList();
    // Also returns when no smart filter is applied, as an empty optional differs from every id.
    if (!list || list->smartFilterID() != filter.id) return;
    // The store keeps the name trimmed (and a blank one unchanged): the
    // list shows what the section shows.
    if (const std::optional<SmartFilter> renamed = store.filter(filter.id))
        list->setSmartFilterName(renamed->name);
}

bool SidebarController::isSmartFilterApplied(const Uuid& id) const {
    const ListViewModel* list = app_.openList();
    return list && list->smartFilterID() == id;
}

void SidebarController::toggleSmartFilter(const Uuid& id) {
    assertMainThread();
    ListViewModel* list = app_.openList();
    if (!list) return;
    // Looked up by id at the time of the call, so the list gets the rules as stored now; an id the
    // store doesn't know changes nothing.
    if (const std::optional<SmartFilter> filter = app_.smartFilters().filter(id))
        list->toggleSmartFilter(*filter);
}

// The entries run after this returns, so they capture the guarded pointer and copies, never the
// parameter or `store`. Which restore entries appear is settled when the menu is built.
MenuModel SidebarController::smartFilterMenu(const SmartFilter& filter) {
    assertMainThread();
    QPointer<SidebarController> self(this);
    const SmartFilterStore& store = app_.smartFilters();
    const Uuid id = filter.id;
    MenuModel menu;
    menu.push_back(MenuEntry::action("Edit Rules\u2026", [self, id] {
        if (self) self->app_.setRuleBuilder(RuleBuilderTarget::smartFilter(id));
    }));
    menu.push_back(MenuEntry::action("Rename\u2026", [self, filter] {
        if (self) self->askToRenameSmartFilter(filter);
    }));
    if (filter.builtIn && store.isEdited(id))
        menu.push_back(MenuEntry::action("Restore Original", [self, filter] {
            if (self) self->restoreOriginalSmartFilter(filter);
        }));
    menu.push_back(MenuEntry::separator());
    MenuEntry remove = MenuEntry::action(filter.builtIn ? "Remove" : "Delete", [self, filter] {
        if (self) self->deleteSmartFilter(filter);
    });
    remove.destructive = true;
    menu.push_back(std::move(remove));
    if (store.hasBuiltInChanges()) {
        menu.push_back(MenuEntry::separator());
        MenuEntry restore = MenuEntry::action("Restore Built-in Smart Filters", [self] {
            if (self) self->restoreBuiltInSmartFilters();
        });
        restore.toolTip =
            "Bring back the built-in smart filters as they were first, including removed ones";
        menu.push_back(std::move(restore));
    }
    return menu;
}

// Copies the stored name and rules into the open list, but only if this filter is the one applied
// there. Call it after the store has changed, since it reads the result back from the store.
void SidebarController::reapplySmartFilter(const Uuid& id) {
    assertMainThread();
    ListViewModel* list = app_.openList();
    if (!list || list->smartFilterID() != id) return;
    const std::optional<SmartFilter> filter = app_.smartFilters().filter(id);
    if (!filter) return;
    list->setSmartFilterName(filter->name);
    list->setExtraFilter(filter->filter);
}

void SidebarController::restoreOriginalSmartFilter(const SmartFilter& filter) {
    assertMainThread();
    app_.smartFilters().restoreOriginal(filter.id);
    reapplySmartFilter(filter.id);
}

void SidebarController::deleteSmartFilter(const SmartFilter& filter) {
    assertMainThread();
    // The list lets go of the filter before the store removes it, so it never names one that is
    // gone.
    if (ListViewModel* list = app_.openList(); list && list->smartFilterID() == filter.id) {
        list->setSmartFilterID(std::nullopt);
        list->setSmartFilterName(std::nullopt);
        list->setExtraFilter(std::nullopt);
    }
    app_.smartFilters().remove(filter.id);
}

void SidebarController::restoreBuiltInSmartFilters() {
    assertMainThread();
    std::optional<Uuid> applied;
    if (const ListViewModel* list = app_.openList()) applied = list->smartFilterID();
    SmartFilterStore& store = app_.smartFilters();
    // Both sets are emptied before the one save, and the applied filter is refreshed last, from
    // the restored store. A user's own filter passes through the same refresh.
    store.setOverrides({});
    store.setRemovedBuiltIns({});
    store.saveSmartFilters();
    if (applied) reapplySmartFilter(*applied);
}

}  // namespace kel
