// The content of the main window: the toolbar over a split view of the
// sidebar (180–320 px, 220 at first, or as the default smart filters'
// names need in a larger font), the detail column and the inspector
// (240–460 px, 300 at first, never narrower than its content needs, as
// with a larger font), shown while "ShowInspector" is on, both ways.
// The detail column shows what DetailChoice decides. Items dropped on the
// window start a scan (WindowDrop); the application's activation reloads
// the lists; the intro's request to choose a folder opens the scan panel on
// a later turn of the event loop; every presented error shows as an alert;
// the export and history sheets are installed on the window. The window's
// title follows the open list's title ("Kelvane" with none).
//
// The program hosts it as the main window's central widget; the views of
// higher screens come from `views`, copied here.
//
// Threading: main thread. The model, the prompts and the desktop must
// outlive it.
#pragma once

#include <QSplitter>
#include <QStackedWidget>
#include <QWidget>

#include "app/window/Desktop.h"
#include "app/window/ErrorAlertPresenter.h"
#include "app/window/Prompts.h"
#include "app/window/widgets/WindowToolbar.h"
#include "app/window/widgets/WindowViews.h"

namespace kel {

class LibraryHoldBanner;
class ListScreen;

class ContentView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSidebarMin = 180, kSidebarIdeal = 220, kSidebarMax = 320;
    static constexpr int kInspectorMin = 240, kInspectorIdeal = 300, kInspectorMax = 460;

    ContentView(AppModel& app, Prompts& prompts, Desktop& desktop, WindowViews views,
                QWidget* parent = nullptr);

    WindowToolbar* toolbar() const { return toolbar_; }
    // Says why the library can only be read for now; hidden otherwise.
    LibraryHoldBanner* holdBanner() const { return holdBanner_; }
    QSplitter* splitter() const { return splitter_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* inspector() const { return inspector_; }
    // The detail column's current screen, and the list screen when that is
    // what it shows.
    QWidget* detailScreenWidget() const { return detail_; }
    ListScreen* listScreen() const;
    bool isInspectorShown() const;

    // The window title for the current content.
    QString windowTitleText() const;

  public slots:
    // The intro tour's "Choose a Folder…": opens the scan panel on a later
    // turn of the event loop, after the request's delivery has returned.
    void requestChooseFolder();
    void setInspectorShown(bool shown);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void showDetail();
    void updateWindowTitle();

    AppModel& app_;
    Prompts& prompts_;
    Desktop& desktop_;
    WindowViews views_;
    WindowToolbar* toolbar_;
    LibraryHoldBanner* holdBanner_;
    QSplitter* splitter_;
    QWidget* sidebar_;
    QWidget* detailColumn_;
    QWidget* detail_ = nullptr;
    QWidget* inspector_ = nullptr;
    QWidget* inspectorColumn_;
    ErrorAlertPresenter* errors_ = nullptr;  // from the first show on
    // What the detail column shows now, so a change that keeps it keeps
    // the screen (and its table).
    int detailKind_ = -1;
    const void* detailSubject_ = nullptr;
    bool sheetsInstalled_ = false;
};

}  // namespace kel
