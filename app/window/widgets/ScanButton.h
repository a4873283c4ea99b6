// The window's Scan button: a click opens the panel for a scan with the
// usual settings; the arrow beside it opens the scan profile menu (its
// header, the presets with " (usual)" on the usual one, "Edit Profiles…").
// Disabled while a scan runs.
//
// Threading: main thread. The model and the prompts must outlive it.
#pragma once

#include <QToolButton>

#include <functional>

#include "app/model/AppModel.h"
#include "app/window/Prompts.h"
#include "app/window/widgets/ScanProfileMenu.h"

namespace kel {

class ScanButton : public QToolButton {
    Q_OBJECT

  public:
    static constexpr const char* kHelp =
        "Choose a folder to scan. The arrow scans with a profile, such as Photos or Full audit.";

    ScanButton(AppModel& app, Prompts& prompts, std::function<void()> openSettings,
               QWidget* parent = nullptr);

    // Fills the menu from the profile store as it is now (also done each
    // time the menu opens).
    void rebuildMenu();
    QMenu* profileMenu() const { return menu_; }

  private:
    AppModel& app_;
    Prompts& prompts_;
    ScanProfileMenu* menu_;
};

}  // namespace kel
