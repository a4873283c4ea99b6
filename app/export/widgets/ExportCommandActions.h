// The File menu's export commands as actions: "Export…" (Ctrl+Shift+E),
// "Export Files to Folder…", "Page Setup…" (Ctrl+Shift+P) and "Print…"
// (the platform's Print key), enabled as ExportCommands decides. The
// actions follow the application model's open list; Page Setup edits the
// page layout printing uses, and Print prints the open list with it.
//
// Threading: main thread.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPageLayout>
#include <QPointer>

#include "app/export/ExportCommands.h"
#include "app/model/AppModel.h"

namespace kel {

class ExportCommandActions : public QObject {
    Q_OBJECT
  public:
    // `window` hosts the page setup and print dialogs.
    ExportCommandActions(AppModel& app, QWidget* window, QObject* parent = nullptr);

    ExportCommands& commands() { return commands_; }
    QAction* action(ExportCommands::Command command) const;
    // The four actions in menu order before `before` (at the end when
    // null), then a separator.
    void addTo(QMenu& menu, QAction* before = nullptr);

    const QPageLayout& pageLayout() const { return pageLayout_; }
    void setPageLayout(const QPageLayout& layout) { pageLayout_ = layout; }

  private:
    void updateEnabled();
    void showPageSetup();

    AppModel& app_;
    QPointer<QWidget> window_;
    ExportCommands commands_;
    QAction* actions_[4] = {};
    QPageLayout pageLayout_;
};

// Adds the export commands to `menu` before `before`; they live as long as
// the menu.
ExportCommandActions* addExportCommands(AppModel& app, QMenu& menu, QWidget* window,
                                        QAction* before = nullptr);

}  // namespace kel
