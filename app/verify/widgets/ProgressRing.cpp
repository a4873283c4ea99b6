/*
 * Draws a ring whose arc length is kept apart from the state it was given. setState stores the new
 * state and, when the fraction changed, either starts the animation or sets the drawn length at
 * once. Each value the animation reports becomes the drawn length and asks for a repaint, so the
 * centre text changes at once while the arc may still be on its way.
 */
#include "app/verify/widgets/ProgressRing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/verify/widgets/VerifyStyle.h"

namespace kel {

ProgressRing::ProgressRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
    state_.centre = "\u2026";
    animation_.setDuration(kAnimationMs);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    setAccessibleName(QStringLiteral("Progress"));
}

void ProgressRing::setState(const RingState& state, bool animate) {
    // Compared with the last target, not the drawn length: the same fraction again lets a running
    // slide finish and renews only the text.
    const bool moved = state.fraction != state_.fraction;
    state_ = state;
    setAccessibleDescription(QString::fromStdString(state.centre));
    if (moved) {
        animation_.stop();
        if (animate) {
            // Starts from the length on screen, so a change in mid-slide does not jump: at 0.35 on
            // the way to 0.5, a new 0.8 slides on from 0.35.
            animation_.setStartValue(shown_);
            animation_.setEndValue(state.fraction);
            animation_.start();
        } else {
            shown_ = state.fraction;
        }
    }
    update();
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half its width (8 / 2 = 4) comes off each side to keep the
    // stroke inside the widget.
    const qreal inset = kLineWidth / 2.0;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);

    QPen track(quaternaryColor(palette()), kLineWidth);
    painter.setPen(track);
    painter.drawEllipse(circle);

    const QColor accent = palette().color(QPalette::Highlight);
    QConicalGradient gradient(circle.center(), 90);
    gradient.setColorAt(0, accent.lighter(125));
    gradient.setColorAt(1, accent);
    QPen arc(QBrush(gradient), kLineWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles counter-clockwise from three o'clock in 1/16 degree:
    // start at the top, a negative span runs clockwise.
    const int span = -int(std::lround(std::clamp(shown_, 0.0, 1.0) * 360.0 * 16.0));
    // A fraction of 0.25 gives a span of -1440, a quarter turn; values outside 0 to 1 are clamped
    // first.
    if (span != 0) painter.drawArc(circle, 90 * 16, span);

    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(verifyFont(font(), VerifyTextStyle::title2Semibold));
    painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(state_.centre));
}

}  // namespace kel
