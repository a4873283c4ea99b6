/*
 * Lays out a fixed row of controls for the checked rows and ties each to the model's functions.
 * Only the count is kept up to date, through checkedChanged; the menu is refilled each time it is
 * about to show. The buttons act on the list or through the hooks and don't update the count
 * themselves.
 */
#include "app/window/widgets/CheckedSummaryView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "app/window/widgets/MenuBuilder.h"
#include "app/window/widgets/MenuButtonStyle.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

CheckedSummaryView::CheckedSummaryView(AppModel& app, ListViewModel& list, CheckedRowHooks hooks,
                                       QWidget* parent)
    : QWidget(parent), app_(app), list_(list), hooks_(std::move(hooks)) {
    setObjectName("checkedSummary");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    divider->setFixedHeight(12);
    row->addWidget(divider, 0, Qt::AlignVCenter);

    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon("checkmark.square").pixmap(QSize(14, 14), devicePixelRatioF()));
    icon->setToolTip(kCheckedHelp);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    count_ = new QLabel(this);
    count_->setObjectName("checkedCount");
    count_->setToolTip(kCheckedHelp);
    row->addWidget(count_, 0, Qt::AlignVCenter);

    export_ = new QToolButton(this);
    export_->setObjectName("exportChecked");
    export_->setAutoRaise(true);
    export_->setText(kExportCheckedTitle);
    row->addWidget(export_, 0, Qt::AlignVCenter);
    // Decided once, as hooks_ isn't replaced later: without an export hook the button stays
    // disabled. Calling an empty std::function would throw, hence the test in the handler too.
    export_->setEnabled(bool(hooks_.exportChecked));
    connect(export_, &QToolButton::clicked, this, [this] {
        if (hooks_.exportChecked) hooks_.exportChecked(app_, list_);
    });

    more_ = new QToolButton(this);
    more_->setObjectName("moreChecked");
    more_->setAutoRaise(true);
    more_->setText(kMoreTitle);
    more_->setToolTip(kMoreHelp);
    // A press opens the menu at once, so this button needs no clicked handler.
    more_->setPopupMode(QToolButton::InstantPopup);
    giveMenuArrowRoom(more_);
    // setMenu doesn't take ownership; the button owns the menu as its parent.
    menu_ = new QMenu(more_);
    more_->setMenu(menu_);
    row->addWidget(more_, 0, Qt::AlignVCenter);
    connect(menu_, &QMenu::aboutToShow, this, [this] { moreMenu(); });

    uncheck_ = new QToolButton(this);
    uncheck_->setObjectName("uncheckAll");
    uncheck_->setAutoRaise(true);
    uncheck_->setIcon(symbolIcon("xmark.circle.fill"));
    uncheck_->setToolTip(kUncheckAllTitle);
    uncheck_->setAccessibleName(kUncheckAllTitle);
    row->addWidget(uncheck_, 0, Qt::AlignVCenter);
    connect(uncheck_, &QToolButton::clicked, this, [this] { uncheckAll(list_); });

    // Its items keep their width; the bar's own labels give way first.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(&list_, &ListViewModel::checkedChanged, this, &CheckedSummaryView::refresh);
    refresh();
}

// Refills the one menu and returns it, so a caller gets the same object each time and must not
// delete it. Actions taken from an earlier filling shouldn't be kept.
QMenu* CheckedSummaryView::moreMenu() {
    refillMenu(menu_, checkedMoreMenu(app_, list_, hooks_));
    return menu_;
}

// Updates the number only; showing or hiding the whole view when the count reaches zero is left to
// its owner.
void CheckedSummaryView::refresh() {
    count_->setText(QString::fromStdString(checkedCountText(list_.checked().size())));
}

}  // namespace kel
