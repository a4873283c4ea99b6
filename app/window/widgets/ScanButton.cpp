#include "app/window/widgets/ScanButton.h"

#include "app/window/ChooseFoldersToScan.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

ScanButton::ScanButton(AppModel& app, Prompts& prompts, std::function<void()> openSettings,
                       QWidget* parent)
    : QToolButton(parent), app_(app), prompts_(prompts), openSettings_(std::move(openSettings)) {
    setObjectName("scanButton");
    setText("Scan");
    setIcon(symbolIcon("plus.viewfinder"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(kHelp);
    setAccessibleName("Scan");
    setPopupMode(QToolButton::MenuButtonPopup);
    menu_ = new QMenu(this);
    menu_->setObjectName("scanProfileMenu");
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &ScanButton::rebuildMenu);
    connect(this, &QToolButton::clicked, this, [this] { chooseFoldersToScan(app_, prompts_); });
    auto follow = [this] { setEnabled(app_.activeScan() == nullptr); };
    connect(&app_, &AppModel::activeScanChanged, this, follow);
    follow();
    rebuildMenu();
}

void ScanButton::rebuildMenu() {
    menu_->clear();
    for (const ScanProfileMenuItem& item : scanProfileMenuItems(app_.profiles(), "A click")) {
        if (item.kind == ScanProfileMenuItem::Kind::separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromStdString(item.title));
        action->setEnabled(item.enabled);
        if (!item.symbol.empty()) action->setIcon(symbolIcon(item.symbol));
        connect(action, &QAction::triggered, this,
                [this, item] { runScanProfileMenuItem(item, app_, prompts_, openSettings_); });
    }
}

}  // namespace kel
