// The row that shows the running export or copy job: its title (the first
// to give up width), a progress bar of 30 to 120 pixels, "1,234 of 5,678"
// once the total is known, and "Cancel". Hidden while no job runs.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "app/export/ExportController.h"

namespace kel {

class ElidedLabel;

class ExportProgressView : public QWidget {
    Q_OBJECT
  public:
    explicit ExportProgressView(ExportController& exports, QWidget* parent = nullptr);

    // "1,234 of 5,678"; empty while the total is below 1.
    static QString countText(int64_t done, int64_t total);
    // done ÷ total, capped at 1; 0 while the total is below 1.
    static double fraction(int64_t done, int64_t total);

    QString titleText() const;
    QString countLabelText() const { return count_->isHidden() ? QString() : count_->text(); }
    int barPermille() const { return bar_->value(); }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    void update();

    ExportController& exports_;
    ElidedLabel* title_;
    QProgressBar* bar_;
    QLabel* count_;
    QPushButton* cancel_;
};

}  // namespace kel
