// The list screen's status bar: the view's totals and the scan-coverage
// button, the checked summary, the export progress, and on the right the
// progress of the scan that fills this list (spinner, text, "Stop") or the
// issues of the scan that made it (the unreadable folders as a button that
// opens their sheet, the time-outs as a label). Secondary text, spacing
// 12, margins 12 × 5. It follows the list and the model as they change.
//
// Threading: main thread. The model and the list must outlive it.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "app/model/AppModel.h"
#include "app/window/widgets/ElidedLabel.h"
#include "app/window/widgets/WindowViews.h"

class QHBoxLayout;
class QProgressBar;

namespace kel {

class StatusBarView : public QWidget {
    Q_OBJECT

  public:
    StatusBarView(AppModel& app, ListViewModel& list, const WindowViews& views,
                  QWidget* parent = nullptr);

    QLabel* totalsLabel() const { return totals_; }
    ElidedLabel* progressLabel() const { return progressText_; }
    QPushButton* stopButton() const { return stop_; }
    QToolButton* unreadableButton() const { return unreadable_; }
    ElidedLabel* timeoutsLabel() const { return timeouts_; }
    QWidget* checkedSummary() const { return checkedSummary_; }

  public slots:
    void refresh();

  private:
    void watchScan();

    AppModel& app_;
    ListViewModel& list_;
    const WindowViews& views_;
    QHBoxLayout* row_;
    QLabel* totals_;
    QWidget* coverage_ = nullptr;
    // What the coverage button shows: kept while this stays the same, so
    // its popover stays open through refreshes.
    std::optional<CoverageInputs> coverageInputs_;
    QWidget* checkedSummary_ = nullptr;
    QWidget* progressGroup_;
    QProgressBar* spinner_;
    ElidedLabel* progressText_;
    QPushButton* stop_;
    QToolButton* unreadable_;
    QWidget* timeoutsGroup_;
    ElidedLabel* timeouts_;
    QMetaObject::Connection scanConnection_;
};

}  // namespace kel
