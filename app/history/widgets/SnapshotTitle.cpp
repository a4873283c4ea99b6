#include "app/history/widgets/SnapshotTitle.h"

#include <QVBoxLayout>

#include "app/history/SnapshotMenu.h"
#include "app/history/widgets/HistoryStyle.h"
#include "app/window/widgets/MenuBuilder.h"

namespace kel {

SnapshotTitle::SnapshotTitle(AppModel& app, const std::string& title, const std::string& subtitle,
                             ListViewModel& list, std::vector<KelvaneInfo> snapshots,
                             QWidget* parent)
    : QWidget(parent), app_(app), list_(&list), snapshots_(std::move(snapshots)) {
    setObjectName("snapshotTitle");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 0, 8, 0);
    column->setSpacing(0);
    title_ = historyLabel(historyText(title), this);
    title_->setObjectName("title");
    makeHeadline(title_);
    column->addWidget(title_);

    button_ = new QToolButton(this);
    button_->setObjectName("snapshotMenuButton");
    button_->setText(historyText(subtitle));
    button_->setAutoRaise(true);
    button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setToolTip(SnapshotMenuTitles::kToolTip);
    button_->setAccessibleName(historyText(snapshotAccessibleName(subtitle, snapshots_.size())));
    makeSubheadline(button_);
    makeSecondaryText(button_);
    menu_ = new QMenu(button_);
    button_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &SnapshotTitle::refillMenu);
    column->addWidget(button_, 0, Qt::AlignLeft);
}

void SnapshotTitle::refillMenu() {
    const ListID open = list_ ? list_->listID() : ListID(0);
    const std::optional<KelvaneInfo> info = list_ ? list_->info() : std::optional<KelvaneInfo>();
    kel::refillMenu(menu_, snapshotMenu(app_, open, info, snapshots_));
}

}  // namespace kel
