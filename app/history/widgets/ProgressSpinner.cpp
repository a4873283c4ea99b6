/*
 * Steps a phase on a timer and repaints the sidebar's spinner at that phase. The timer runs only
 * between a show and a hide event, and the phase is kept across them, so a spinner shown again
 * goes on where it stopped.
 */
#include "app/history/widgets/ProgressSpinner.h"

#include <QPainter>

#include "app/history/widgets/InsightStyle.h"
#include "app/window/widgets/SidebarDelegate.h"

namespace kel {

ProgressSpinner::ProgressSpinner(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    setAccessibleName("In progress");
    turn_.setInterval(80);
    connect(&turn_, &QTimer::timeout, this, [this] {
        // Runs from 0 to 11 and back to 0: twelve steps of 80 ms, a turn in 0.96 seconds.
        phase_ = (phase_ + 1) % 12;
        update();
    });
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SidebarDelegate::paintSpinner(&painter, QRectF(rect()).adjusted(1, 1, -1, -1),
                                  insightSecondaryColor(palette()), phase_);
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_.start();
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_.stop();
}

}  // namespace kel
