/*
 * Puts the export, page setup and print commands into a menu as actions with shortcuts. A
 * triggered action goes to the ExportCommands object, whose signals come back here to open the
 * page setup dialog or print the list. The page layout accepted in that dialog is kept in memory
 * and used for later prints. The commands follow the app's open list, and their enabled state is
 * copied onto the actions.
 */
#include "app/export/widgets/ExportCommandActions.h"

#include <QPageSetupDialog>
#include <QPrinter>

#include <memory>

#include "app/export/ExportController.h"
#include "app/export/widgets/ListPrinting.h"

namespace kel {

namespace {

// An empty list means no shortcut. Print takes the platform's own bindings, which may be more than
// one.
QList<QKeySequence> exportCommandKeys(ExportCommands::Command command) {
    switch (command) {
        case ExportCommands::Command::exportList:
            return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)};
        case ExportCommands::Command::exportFiles:
            return {};
        case ExportCommands::Command::pageSetup:
            return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)};
        case ExportCommands::Command::print:
            return QKeySequence::keyBindings(QKeySequence::Print);
    }
    return {};
}

}  // namespace

ExportCommandActions::ExportCommandActions(AppModel& app, QWidget* window, QObject* parent)
    : QObject(parent),
      app_(app),
      window_(window),
      commands_(app.exports()),
      pageLayout_(defaultPrintPageLayout()) {
    for (ExportCommands::Command command : ExportCommands::kCommands) {
        auto* action = new QAction(QString::fromUtf8(ExportCommands::title(command)), this);
        action->setShortcuts(exportCommandKeys(command));
        connect(action, &QAction::triggered, this, [this, command] { commands_.trigger(command); });
        // The command's numeric value is the index, here and in the lookups, so the values must
        // stay within the array.
        actions_[size_t(command)] = action;
    }
    connect(&commands_, &ExportCommands::enabledChanged, this,
            &ExportCommandActions::updateEnabled);
    connect(&commands_, &ExportCommands::pageSetupRequested, this,
            &ExportCommandActions::showPageSetup);
    connect(&commands_, &ExportCommands::printRequested, this, [this](ListViewModel* list) {
        if (list) printList(app_.exports(), *list, window_, pageLayout_);
    });
    connect(&app_, &AppModel::openListChanged, this,
            [this] { commands_.setOpenList(app_.openList()); });
    // The signal reports later changes, so the list already open is passed in by hand. The
    // connections come first so that signals from this call are heard, and updateEnabled then sets
    // the actions even if none was sent.
    commands_.setOpenList(app_.openList());
    updateEnabled();
}

QAction* ExportCommandActions::action(ExportCommands::Command command) const {
    return actions_[size_t(command)];
}

void ExportCommandActions::addTo(QMenu& menu, QAction* before) {
    // Inserting each action before the same one keeps their order. A null `before` appends them to
    // the menu.
    for (QAction* action : actions_) menu.insertAction(before, action);
    menu.insertSeparator(before);
}

void ExportCommandActions::updateEnabled() {
    for (ExportCommands::Command command : ExportCommands::kCommands)
        actions_[size_t(command)]->setEnabled(commands_.isEnabled(command));
}

void ExportCommandActions::showPageSetup() {
    // The dialog uses the printer through a raw pointer. The connected lambda shares ownership,
    // which keeps the printer alive as long as the dialog.
    auto printer = std::make_shared<QPrinter>();
    printer->setPageLayout(pageLayout_);
    auto* dialog = new QPageSetupDialog(printer.get(), window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality needs a parent window to block; without one the dialog blocks the whole
    // application.
    dialog->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    // The dialog belongs to the window and can outlive this object, so the result is stored only
    // if the object still exists. Cancelling leaves the layout unchanged.
    QPointer<ExportCommandActions> self(this);
    connect(dialog, &QDialog::accepted, dialog, [self, printer] {
        if (self) self->pageLayout_ = printer->pageLayout();
    });
    dialog->open();
}

ExportCommandActions* addExportCommands(AppModel& app, QMenu& menu, QWidget* window,
                                        QAction* before) {
    // The menu is the parent and deletes the object, so the returned pointer is valid no longer
    // than the menu.
    auto* actions = new ExportCommandActions(app, window, &menu);
    actions->addTo(menu, before);
    return actions;
}

}  // namespace kel
