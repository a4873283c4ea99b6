/*
 * Shows the progress of a running check. Each phaseChanged from the model leads to refresh(),
 * which reads the progress from the phase and rewrites the ring and the text lines; there is no
 * timer, so nothing moves between signals. The one piece of state kept here is the byte count last
 * shown, which decides whether the ring animates.
 */
#include "app/verify/widgets/VerifyRunningPage.h"

#include <QVBoxLayout>

#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyViewTexts.h"
#include "app/verify/widgets/ProgressRing.h"
#include "app/verify/widgets/VerifyStyle.h"

namespace kel {

namespace {

QLabel* secondaryLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    // The placeholder role is the palette's secondary text, whatever the
    // theme becomes.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

// The model and the formatter are kept by reference and have to outlive the page. `now` may be
// empty; refresh() then reads the system's clock.
VerifyRunningPage::VerifyRunningPage(VerifyModel& model, const ValueFormatter& bytes,
                                     std::function<TimePoint()> now, QWidget* parent)
    : QWidget(parent), model_(model), bytes_(bytes), now_(std::move(now)) {
    setObjectName("verifyRunning");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->addStretch(1);
    ring_ = new ProgressRing(this);
    column->addWidget(ring_, 0, Qt::AlignHCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    headline_ = new QLabel(this);
    headline_->setObjectName("progressHeadline");
    headline_->setFont(verifyFont(font(), VerifyTextStyle::headline));
    headline_->setAlignment(Qt::AlignCenter);
    lines->addWidget(headline_);
    count_ = secondaryLine(this);
    count_->setObjectName("progressCount");
    lines->addWidget(count_);
    rate_ = secondaryLine(this);
    rate_->setObjectName("progressRate");
    lines->addWidget(rate_);
    column->addLayout(lines);
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    stop_->setObjectName("stopButton");
    stop_->setToolTip(QStringLiteral("Stop the check (Esc)"));
    stop_->setMinimumHeight(stop_->sizeHint().height() + 6);
    connect(stop_, &QPushButton::clicked, this, [this] { model_.stop(); });
    column->addWidget(stop_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(&model_, &VerifyModel::phaseChanged, this, &VerifyRunningPage::refresh);
    refresh();
}

void VerifyRunningPage::refresh() {
    const Verifier::Progress* progress = model_.phase().progress();
    if (!progress) {
        // Marks that no run is being shown, so the next run's first value is drawn at once and
        // doesn't slide from the old run's position.
        shownBytes_ = -1;
        return;
    }
    // The arc slides to a new value only when bytes were read; the first
    // value of a run is drawn at once.
    const bool animate = shownBytes_ >= 0 && progress->bytesDone != shownBytes_ && isVisible();
    // From −1 to 0 there is no animation, from 100 to 250 there is one if the page is visible, and
    // from 250 to 250 there is none, even if other parts of the progress changed.
    ring_->setState(progressRing(*progress), animate);
    shownBytes_ = progress->bytesDone;
    headline_->setText(QString::fromStdString(progressHeadline(*progress)));
    const std::optional<std::string> count = progressCountLine(*progress, bytes_);
    count_->setText(count ? QString::fromStdString(*count) : QString());
    // The count and rate lines are hidden when there is no text for them, so they leave no gap
    // above the button.
    count_->setVisible(count.has_value());
    const std::optional<std::string> rate =
        rateText(*progress, model_.runStarted(), now_ ? now_() : TimePoint::now(), bytes_);
    rate_->setText(rate ? QString::fromStdString(*rate) : QString());
    rate_->setVisible(rate.has_value());
}

}  // namespace kel
