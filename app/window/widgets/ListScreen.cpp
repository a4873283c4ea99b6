/*
 * Stacks the parts of an open list in one column, of which only the bars at the top are exchanged
 * later. bars_ holds their place in the column, while rebuildBars() discards its contents and
 * makes them anew when the read-only state, the scope or the change notices change. The filter
 * bar, the layout view and the status bar are made once and stay.
 */
#include "app/window/widgets/ListScreen.h"

#include <QFrame>

#include "app/window/widgets/BreadcrumbBar.h"

namespace kel {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace

ListScreen::ListScreen(AppModel& app, ListViewModel& list, const WindowViews& views,
                       QWidget* parent)
    : QWidget(parent), app_(app), list_(list), views_(views) {
    setObjectName("listScreen");
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    bars_ = new QWidget(this);
    auto* barsColumn = new QVBoxLayout(bars_);
    barsColumn->setContentsMargins(0, 0, 0, 0);
    barsColumn->setSpacing(0);
    stack_->addWidget(bars_);
    if (views_.filterBar) stack_->addWidget(views_.filterBar(app_, list_, this));
    stack_->addWidget(divider(this));
    layoutView_ = new ListLayoutView(app_, list_, views_, DelayTimer::make(), this);
    // The only part with a stretch, so it takes the height the others leave.
    stack_->addWidget(layoutView_, 1);
    stack_->addWidget(divider(this));
    statusBar_ = new StatusBarView(app_, list_, views_, this);
    stack_->addWidget(statusBar_);

    connect(&list_, &ListViewModel::isReadOnlyChanged, this, &ListScreen::rebuildBars);
    connect(&list_, &ListViewModel::scopeChanged, this, &ListScreen::rebuildBars);
    connect(&app_, &AppModel::changeNoticesChanged, this, &ListScreen::rebuildBars);
    rebuildBars();
}

void ListScreen::rebuildBars() {
    QLayout* column = bars_->layout();
    // Released later: the breadcrumb's own button may be what changed the
    // scope, and is still reporting its click.
    for (QWidget* bar : bars_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The bar lives on until the event loop deletes it, but must leave the column now: the
        // count at the end decides whether bars_ is shown.
        column->removeWidget(bar);
        bar->hide();
        // Without a parent it isn't found again if another rebuild comes before the deletion.
        bar->setParent(nullptr);
        bar->deleteLater();
    }
    // A read-only list doesn't show its change notice, even when there is no factory for the
    // older-scan bar.
    if (list_.isReadOnly()) {
        if (views_.olderScanBar) column->addWidget(views_.olderScanBar(app_, list_, bars_));
    } else if (views_.changeNoticeBar) {
        auto notice = app_.changeNotices().find(list_.listID());
        if (notice != app_.changeNotices().end())
            column->addWidget(views_.changeNoticeBar(app_, notice->second, bars_));
    }
    // Independent of the bars above: a read-only list with a scope can show both. Without a
    // factory the plain BreadcrumbBar stands in.
    if (list_.scope())
        column->addWidget(views_.breadcrumb ? views_.breadcrumb(app_, list_, bars_)
                                            : new BreadcrumbBar(list_, bars_));
    // With no bar the holder is hidden, so it takes no room in the column.
    bars_->setVisible(column->count() > 0);
}

}  // namespace kel
