/*
 * Carries out the column header menu's commands against one shared layout store. perform() either
 * calls the store directly or hands over to a method that copies the current layout, edits the
 * copy and writes it back. Renaming, saving a set, and choosing a set while an owner is active go
 * through the prompts first, and the store work then happens in the completion. The alert builders
 * are static and only read their arguments, so the text of a question can be made without asking
 * it.
 */
#include "app/list/ColumnMenuActions.h"

#include <QPointer>

#include <algorithm>

namespace kel {

ColumnMenuActions::ColumnMenuActions(ColumnLayoutStore& store, QObject* parent)
    : QObject(parent), store_(store) {}

void ColumnMenuActions::perform(const HeaderMenuCommand& command) {
    using Kind = HeaderMenuCommand::Kind;
    // The column is optional in a command, so each case that needs one tests it first; a command
    // without it does nothing.
    switch (command.kind) {
        case Kind::renameColumn:
            if (command.column) renameColumn(*command.column);
            break;
        case Kind::hideColumn:
            // Toggling hides a shown column (never the last one); a column
            // hidden since the menu was built is not shown again.
            if (command.column) {
                const auto ids = store_.currentLayout().columnIDs();
                if (std::find(ids.begin(), ids.end(), *command.column) != ids.end())
                    store_.updateColumn(*command.column, std::nullopt);
            }
            break;
        case Kind::toggleColumn:
            // The anchor is the column that was under the mouse when the menu was built, or empty
            // when there was none.
            if (command.column) store_.updateColumn(*command.column, command.anchor);
            break;
        case Kind::setCheckColumn:
            setCheckColumn(command.on);
            break;
        case Kind::chooseColumnSet:
            chooseColumnSet(command.setName);
            break;
        case Kind::saveColumnSet:
            promptSaveColumnSet();
            break;
        case Kind::deleteColumnSet:
            store_.deleteColumnSet(command.setName);
            break;
        case Kind::useAppColumns:
            store_.useAppLayoutForActiveOwner();
            break;
        case Kind::useColumnsForAll:
            store_.useActiveOwnerLayoutForAll();
            break;
        case Kind::resetColumns:
            resetColumns();
            break;
    }
}

void ColumnMenuActions::setCheckColumn(bool on) {
    ColumnLayout layout = store_.currentLayout();
    // Writes an explicit value even for off, where a layout that was never switched holds none.
    // Columns and titles go back unchanged.
    layout.checkColumn = on;
    store_.setCurrentLayout(layout);
}

void ColumnMenuActions::resetColumns() {
    const ColumnLayout& basic = ColumnLayout::defaultLayout();
    // Starting from the current layout, not the default one, keeps the check column setting
    // through a reset.
    ColumnLayout layout = store_.currentLayout();
    layout.columns = basic.columns;
    layout.titles = basic.titles;
    store_.setCurrentLayout(layout);
    // The reset layout no longer stands for a named set, so a name that is still active is
    // cleared.
    if (store_.activeSetName()) store_.setActiveSetName(std::nullopt);
}

ColumnAlert ColumnMenuActions::renameAlert(const ColumnLayout& layout, ColumnID column) {
    const std::string registryTitle(ColumnRegistry::columnTitle(column));
    ColumnAlert alert;
    alert.message = "Rename Column";
    alert.informativeText = "Leave the name empty to use \u201C" + registryTitle + "\u201D.";
    alert.buttons = {"Rename", "Cancel"};
    // The field starts with the title in use, and its placeholder shows the registry title that
    // the text above promises for an empty name.
    alert.field = ColumnAlert::NameField{layout.columnTitle(column), registryTitle};
    return alert;
}

void ColumnMenuActions::renameColumn(ColumnID column) {
    if (!prompts_) return;
    // The completion reaches the store through this object, so it must test the pointer before
    // touching any member.
    QPointer<ColumnMenuActions> self(this);
    prompts_->ask(renameAlert(store_.currentLayout(), column), [self, column](ColumnAlertAnswer a) {
        if (!self || a.button != ColumnAlertAnswer::kFirstButton) return;
        // Read again at the time of the answer: a layout captured before the dialog opened would
        // undo column changes made while it was up.
        ColumnLayout layout = self->store_.currentLayout();
        layout.setTitle(column, a.fieldText);
        self->store_.setCurrentLayout(layout);
    });
}

std::optional<ColumnAlert> ColumnMenuActions::scopeAlert(const ColumnLayoutStore& store,
                                                         const std::string& name) {
    const auto& owner = store.activeOwner();
    // No alert means there is no scope to choose, which chooseColumnSet takes as leave to go ahead
    // without asking.
    if (!owner) return std::nullopt;
    const bool list = owner->kind == ColumnLayoutOwner::Kind::list;
    ColumnAlert alert;
    alert.message = "Use the \u201C" + name +
                    (list ? "\u201D columns for this list only, or for all lists?"
                          : "\u201D columns for this folder\u2019s scans only, or for all lists?");
    if (!store.ownLayouts().empty())
        alert.informativeText = "All Lists also replaces the columns of lists that have their own.";
    else if (list)
        alert.informativeText = "This List gives it its own columns. Other lists keep theirs.";
    else
        alert.informativeText =
            "This Folder gives every scan of this folder these columns. Other lists keep theirs.";
    // The order is a contract with chooseColumnSet, which reads the first button as this owner
    // only and the second as all lists. Cancel, the third, matches neither test there and changes
    // nothing.
    alert.buttons = {list ? "This List" : "This Folder", "All Lists", "Cancel"};
    return alert;
}

void ColumnMenuActions::chooseColumnSet(const std::string& name) {
    auto alert = scopeAlert(store_, name);
    if (!alert) {
        // This comes before the test for prompts, so a set can be chosen without any prompts as
        // long as no owner is active.
        store_.useColumnSet(name, false);
        return;
    }
    if (!prompts_) return;
    QPointer<ColumnMenuActions> self(this);
    prompts_->ask(*alert, [self, name](ColumnAlertAnswer a) {
        if (!self) return;
        if (a.button == ColumnAlertAnswer::kFirstButton)
            self->store_.useColumnSet(name, true);
        else if (a.button == ColumnAlertAnswer::kSecondButton)
            self->store_.useColumnSet(name, false);
    });
}

ColumnAlert ColumnMenuActions::saveAlert(const ColumnLayoutStore& store) {
    ColumnAlert alert;
    alert.message = "Save Column Set";
    alert.informativeText =
        "Saves the visible columns and their order. A set with the same name is replaced.";
    alert.buttons = {"Save", "Cancel"};
    ColumnAlert::NameField field{"", "Name"};
    // Offers the name of the saved set that the layout matches, so that saving again replaces it.
    // A preset's name is not offered, since promptSaveColumnSet refuses it.
    if (auto matching = store.matchingSetName();
        matching && !ColumnLayoutStore::isPresetName(*matching))
        field.text = *matching;
    alert.field = field;
    return alert;
}

void ColumnMenuActions::promptSaveColumnSet() {
    if (!prompts_) return;
    QPointer<ColumnMenuActions> self(this);
    prompts_->ask(saveAlert(store_), [self](ColumnAlertAnswer a) {
        if (!self || a.button != ColumnAlertAnswer::kFirstButton) return;
        // Trimmed before the preset test, so a preset's name with spaces around it is refused as
        // well.
        const std::string name = trimmedWhiteSpaceAndNewlines(a.fieldText);
        if (ColumnLayoutStore::isPresetName(name)) {
            // The prompts are tested again because setPrompts may have changed or cleared them
            // since the question was asked.
            if (self->prompts_) self->prompts_->beep();
            return;
        }
        // The store ignores an empty name.
        self->store_.saveColumnSet(name);
    });
}

}  // namespace kel
