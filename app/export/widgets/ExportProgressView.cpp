/*
 * Lays out a single row of title, bar, count and Cancel button, and keeps it in step with the
 * export controller's job. The controller owns the progress state: each jobChanged signal runs
 * update, which reads the job again and sets every part of the row from it. Cancel only asks the
 * controller to stop; the row hides when update next finds no job.
 */
#include "app/export/widgets/ExportProgressView.h"

#include <QFontDatabase>
#include <QHBoxLayout>

#include <algorithm>

#include "app/model/LocaleNumber.h"
#include "app/window/widgets/ElidedLabel.h"

namespace kel {

ExportProgressView::ExportProgressView(ExportController& exports, QWidget* parent)
    : QWidget(parent),
      exports_(exports),
      title_(new ElidedLabel(Qt::ElideRight, this)),
      bar_(new QProgressBar(this)),
      count_(new QLabel(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The title gives up width first; the bar and the count keep theirs.
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The bar counts in thousandths because QProgressBar takes int values, while job counts are
    // 64-bit.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(30);
    bar_->setMaximumWidth(120);
    bar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF());
    count_->setFont(digits);
    count_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QFont small = cancel_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    cancel_->setFont(small);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addWidget(bar_, 0, Qt::AlignVCenter);
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] { exports_.cancel(); });
    // This class's own update() hides QWidget::update, so calls here refresh the row from the job
    // instead of only scheduling a repaint.
    connect(&exports_, &ExportController::jobChanged, this, &ExportProgressView::update);
    update();
}

QString ExportProgressView::countText(int64_t done, int64_t total) {
    if (total < 1) return {};
    return QString::fromStdString(localeGroupedNumber(done) + " of " + localeGroupedNumber(total));
}

double ExportProgressView::fraction(int64_t done, int64_t total) {
    if (total < 1) return 0;
    // The clamp keeps a done count beyond the total at a full bar, and the test above avoids
    // dividing by zero.
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

QString ExportProgressView::titleText() const {
    return title_->fullText();
}

void ExportProgressView::update() {
    const std::optional<ExportController::Job>& job = exports_.job();
    // Visibility is set before the early return, so the row disappears when the job ends. Its
    // parts then keep the last job's values.
    setVisible(job.has_value());
    if (!job) return;
    const QString title = QString::fromStdString(job->title);
    title_->setFullText(title);
    // For 1,234 of 5,678 the fraction is about 0.2173, so the bar is set to 217.
    bar_->setValue(int(fraction(job->done, job->total) * 1000));
    bar_->setAccessibleName(title);
    const QString count = countText(job->done, job->total);
    count_->setText(count);
    count_->setVisible(!count.isEmpty());
}

}  // namespace kel
