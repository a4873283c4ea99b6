// The scan profile menu of the toolbar's Scan button and of the welcome
// screen: its items (ChooseFoldersToScan.h) made into a QMenu's actions,
// rebuilt from the profile store each time the menu opens.
//
// Threading: main thread. The model and the prompts must outlive the menu.
#pragma once

#include <QMenu>

#include <functional>
#include <string>

#include "app/model/AppModel.h"
#include "app/window/Prompts.h"

namespace kel {

class ScanProfileMenu : public QMenu {
    Q_OBJECT

  public:
    // `plainAction` names what a plain click of the control does ("A
    // click", "Choose Folder…").
    ScanProfileMenu(AppModel& app, Prompts& prompts, std::string plainAction,
                    std::function<void()> openSettings, QWidget* parent = nullptr);

    // Fills the menu from the profile store as it is now.
    void rebuild();

  private:
    AppModel& app_;
    Prompts& prompts_;
    std::string plainAction_;
    std::function<void()> openSettings_;
};

}  // namespace kel
