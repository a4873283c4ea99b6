/*
 * Builds one row of widgets for a list and keeps their texts and visibility in step with it. The
 * constructor creates the widgets once, apart from the coverage button, and then connects the
 * signals. Changes to the list, or to the model's lists and folders, go straight to refresh(),
 * which computes the whole content again; a change of the active scan goes through watchScan(),
 * which first moves the scan connection. Only the coverage button comes and goes later, as its
 * inputs change.
 */
#include "app/window/widgets/StatusBarView.h"

#include <QHBoxLayout>
#include <QProgressBar>

#include "app/window/StatusTexts.h"
#include "app/window/widgets/CheckedSummaryView.h"
#include "app/window/widgets/TextColor.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

constexpr int kSpacing = 12;

}  // namespace

// `views` is kept by reference and read again in refresh(), so it must live as long as the bar,
// like the model and the list.
StatusBarView::StatusBarView(AppModel& app, ListViewModel& list, const WindowViews& views,
                             QWidget* parent)
    : QWidget(parent), app_(app), list_(list), views_(views) {
    setObjectName("statusBar");
    showMutedText(this);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(kSpacing, 5, kSpacing, 5);
    row_->setSpacing(kSpacing);

    totals_ = new QLabel(this);
    totals_->setObjectName("totals");
    row_->addWidget(totals_);
    checkedSummary_ = views_.checkedSummary
                          ? views_.checkedSummary(app_, list_, this)
                          : new CheckedSummaryView(app_, list_, views_.checkedRowActions, this);
    row_->addWidget(checkedSummary_);
    row_->addStretch(1);
    // Added after the stretch, so it sits with the scan parts on the right; without a factory
    // nothing is added.
    if (views_.exportProgress) row_->addWidget(views_.exportProgress(app_, this));

    progressGroup_ = new QWidget(this);
    auto* progress = new QHBoxLayout(progressGroup_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(6);
    spinner_ = new QProgressBar(progressGroup_);
    // An empty range makes the bar show a busy indicator instead of a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 8);
    spinner_->setAccessibleName("Scanning");
    progressText_ = new ElidedLabel(Qt::ElideMiddle, progressGroup_);
    progressText_->setObjectName("scanProgress");
    progressText_->setToolTip(kScanIssuesHelp);
    stop_ = new QPushButton("Stop", progressGroup_);
    stop_->setObjectName("stopScan");
    QFont small = stop_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    stop_->setFont(small);
    progress->addWidget(spinner_);
    progress->addWidget(progressText_, 1);
    progress->addWidget(stop_);
    row_->addWidget(progressGroup_);
    connect(stop_, &QPushButton::clicked, this, [this] { app_.cancelScan(); });

    unreadable_ = new QToolButton(this);
    unreadable_->setObjectName("unreadable");
    unreadable_->setAutoRaise(true);
    unreadable_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    unreadable_->setIcon(symbolIcon("exclamationmark.triangle"));
    unreadable_->setToolTip(kUnreadableHelp);
    // Shrinks first when the bar is narrow.
    unreadable_->setMinimumWidth(24);
    row_->addWidget(unreadable_);
    // The list's ID is read at the click, not when the bar is built.
    connect(unreadable_, &QToolButton::clicked, this,
            [this] { app_.setUnreadableSheet(list_.listID()); });

    timeoutsGroup_ = new QWidget(this);
    auto* timeoutsRow = new QHBoxLayout(timeoutsGroup_);
    timeoutsRow->setContentsMargins(0, 0, 0, 0);
    timeoutsRow->setSpacing(4);
    auto* timeoutIcon = new QLabel(timeoutsGroup_);
    timeoutIcon->setPixmap(symbolIcon("exclamationmark.triangle").pixmap(14, 14));
    timeouts_ = new ElidedLabel(Qt::ElideRight, timeoutsGroup_);
    timeouts_->setObjectName("timeouts");
    timeoutsGroup_->setToolTip(kScanIssuesHelp);
    timeoutsRow->addWidget(timeoutIcon);
    timeoutsRow->addWidget(timeouts_, 1);
    row_->addWidget(timeoutsGroup_);

    // One slot serves all of these because refresh() reads everything anew, so neither the order
    // of the signals nor a repeated one matters.
    for (auto signal : {&ListViewModel::totalsChanged, &ListViewModel::infoChanged,
                        &ListViewModel::isScanningChanged, &ListViewModel::unreadableFoldersChanged,
                        &ListViewModel::checkedChanged})
        connect(&list_, signal, this, &StatusBarView::refresh);
    connect(&app_, &AppModel::activeScanChanged, this, &StatusBarView::watchScan);
    connect(&app_, &AppModel::listsChanged, this, &StatusBarView::refresh);
    connect(&app_, &AppModel::foldersChanged, this, &StatusBarView::refresh);
    // Comes last: it ends in refresh(), which uses the widgets created above and gives them their
    // first content.
    watchScan();
}

void StatusBarView::watchScan() {
    // Without this, an earlier scan would go on triggering refreshes. On the first call the
    // connection is still empty and this does nothing.
    disconnect(scanConnection_);
    if (ScanController* scan = app_.activeScan())
        scanConnection_ = connect(scan, &ScanController::changed, this, &StatusBarView::refresh);
    // Also needed when no scan is active, as no `changed` signal is then connected to update the
    // bar.
    refresh();
}

void StatusBarView::refresh() {
    const StatusBarContent content = statusBarContent(app_, list_, ValueFormatter::shared());
    totals_->setVisible(content.totals.has_value());
    totals_->setText(QString::fromStdString(content.totals.value_or("")));
    std::optional<CoverageInputs> coverage;
    // A value here implies that the factory exists, so the call below needs no check of its own.
    if (content.totals && views_.coverageButton) coverage = content.coverage;
    if (coverage != coverageInputs_) {
        // Deleting the widget also takes it out of the layout. It is null when no button was
        // shown, which delete accepts.
        delete coverage_;
        coverage_ = nullptr;
        coverageInputs_ = coverage;
        if (coverage) {
            coverage_ = views_.coverageButton(*coverage, this);
            // The totals are at index 0, so the button goes in at 1, before the checked summary.
            row_->insertWidget(row_->indexOf(totals_) + 1, coverage_);
        }
    }
    checkedSummary_->setVisible(!list_.checked().empty());

    progressGroup_->setVisible(content.scanProgress.has_value());
    if (content.scanProgress)
        progressText_->setFullText(QString::fromStdString(*content.scanProgress));
    unreadable_->setVisible(content.unreadable.has_value());
    if (content.unreadable) {
        unreadable_->setText(QString::fromStdString(*content.unreadable));
        unreadable_->setAccessibleName(unreadable_->text());
    }
    timeoutsGroup_->setVisible(content.timeouts.has_value());
    if (content.timeouts) timeouts_->setFullText(QString::fromStdString(*content.timeouts));
}

}  // namespace kel
