// The window's title while the open list is one of a tracked folder's two
// or more scans: the folder's name in bold over a flat menu button that
// shows the subtitle ("Scanned …") and opens the snapshot menu
// (SnapshotMenu.h), built anew each time it opens.
//
// Threading: main thread. The model outlives the title; the list may go
// first (its menu then lists the scans without a check or the rest).
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <string>
#include <vector>

#include "app/model/AppModel.h"

namespace kel {

class SnapshotTitle : public QWidget {
    Q_OBJECT

  public:
    SnapshotTitle(AppModel& app, const std::string& title, const std::string& subtitle,
                  ListViewModel& list, std::vector<KelvaneInfo> snapshots,
                  QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QToolButton* menuButton() const { return button_; }
    QMenu* menu() const { return menu_; }
    // Fills the menu from the model of this moment (what opening it does).
    void refillMenu();

  private:
    AppModel& app_;
    QPointer<ListViewModel> list_;
    std::vector<KelvaneInfo> snapshots_;
    QLabel* title_;
    QToolButton* button_;
    QMenu* menu_;
};

}  // namespace kel
