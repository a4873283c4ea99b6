/*
 * A tool button whose main part starts the folder chooser while its arrow opens a ScanProfileMenu.
 * Its enabled state follows the model's active scan.
 */
#include "app/window/widgets/ScanButton.h"

#include "app/window/ChooseFoldersToScan.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

ScanButton::ScanButton(AppModel& app, Prompts& prompts, std::function<void()> openSettings,
                       QWidget* parent)
    : QToolButton(parent), app_(app), prompts_(prompts) {
    setObjectName("scanButton");
    setText("Scan");
    setIcon(symbolIcon("plus.viewfinder"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(kHelp);
    setAccessibleName("Scan");
    // In this mode a press on the arrow opens the menu without emitting clicked, so the two
    // actions stay apart.
    setPopupMode(QToolButton::MenuButtonPopup);
    menu_ = new ScanProfileMenu(app_, prompts_, "A click", std::move(openSettings), this);
    setMenu(menu_);
    connect(this, &QToolButton::clicked, this, [this] { chooseFoldersToScan(app_, prompts_); });
    auto follow = [this] { setEnabled(app_.activeScan() == nullptr); };
    connect(&app_, &AppModel::activeScanChanged, this, follow);
    // The signal tells of later changes only; a scan may already be running now.
    follow();
}

void ScanButton::rebuildMenu() {
    menu_->rebuild();
}

}  // namespace kel
