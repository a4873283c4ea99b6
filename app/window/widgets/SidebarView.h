// The main window's sidebar: the whole library as one tree over the
// SidebarModel, its selection bound both ways to the application model's
// sidebar selection and its folders' expansion to expandedFolders. Rows
// show their context menus (built when they open), list rows take the
// inline rename field, the window tools open their windows, items dropped
// from outside start a scan (with the sidebar's outline while hovering) and
// the open list's own rows dropped on a list row are added to it (with the
// row's outline). Dialogs go through the prompts. What it does is the
// SidebarController's; this view draws and forwards events.
//
// Threading: main thread. The model and the prompts outlive it.
#pragma once

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <optional>

#include "app/model/AppModel.h"
#include "app/window/Prompts.h"
#include "app/window/SidebarController.h"
#include "app/window/SidebarModel.h"

class QMenu;
class QToolButton;

namespace kel {

class SidebarDelegate;
class RenameField;

class SidebarView : public QTreeView {
    Q_OBJECT

  public:
    SidebarView(AppModel& app, Prompts& prompts, SidebarHooks hooks, QWidget* parent = nullptr);
    ~SidebarView() override;

    static constexpr int kIndentation = 14;

    // The width that shows the names of the smart filters a new library
    // starts with whole in `font`, as the sidebar's rows draw them.
    static int idealWidth(const QFont& font);

    SidebarModel& sidebarModel() const { return *model_; }
    SidebarController& controller() const { return *controller_; }
    SidebarDelegate& delegate() const { return *delegate_; }
    // The inline rename field while it is shown.
    RenameField* renameField() const;

    // The context menu of the row, built now (null for rows without one).
    QMenu* makeContextMenu(const QModelIndex& index, QWidget* parent);
    // The Smart Filters header's plus button (saves the open list's filter
    // and search as a smart filter).
    QToolButton* saveSmartFilterButton() const { return saveFilter_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void applySelection();
    void applyExpansion();
    void selectionFollowsView();
    void renamingChanged();
    void spinWhileScanning();
    void turnSpinner();
    void toolClicked(const QModelIndex& index);
    // Puts the plus button on the Smart Filters header and keeps its
    // enabled state with the open list.
    void placeSmartFiltersHeader();
    void watchSavableFilter();
    // The list row under `position`, if any.
    std::optional<ListID> listRowAt(const QPoint& position) const;

    AppModel& app_;
    SidebarController* controller_;
    SidebarModel* model_;
    SidebarDelegate* delegate_;
    QPersistentModelIndex renameIndex_;
    QToolButton* saveFilter_ = nullptr;
    QMetaObject::Connection savableFilterConnection_;
    QMetaObject::Connection savableSearchConnection_;
    // The smart filter row a click started on; it acts on the release.
    QPersistentModelIndex pressedFilter_;
    QTimer spinner_;
    int spinnerPhase_ = 0;
    // Set while the view is brought to the model's state, so that its own
    // signals don't write back.
    bool syncing_ = false;
};

}  // namespace kel
