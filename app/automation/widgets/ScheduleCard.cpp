/*
 * Draws the rounded panels of the schedule editor and lays out a card's title row above an empty
 * column for the caller's rows. Both panel types paint their background through one helper and
 * differ only in colour and opacity.
 */
#include "app/automation/widgets/ScheduleCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/automation/widgets/ScheduleLook.h"
#include "app/verify/widgets/VerifyStyle.h"

namespace kel {
namespace {

constexpr qreal kRadius = 10;

void fillRounded(QWidget* widget, const QColor& color) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), kRadius, kRadius);
    painter.fillPath(path, color);
}

}  // namespace

// The labels are made without a parent; adding `titleRow` to `outer`, which is installed on this
// card, gives them one. The symbol is as tall as the headline font so the two line up. It is drawn
// once, in the palette of this moment, so a card must be built anew to follow a change of theme.
ScheduleCard::ScheduleCard(const QString& title, std::string_view symbol, QWidget* parent)
    : QFrame(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* icon = new QLabel;
    const QFont headline = verifyFont(font(), VerifyTextStyle::headline);
    const int size = QFontMetrics(headline).height();
    icon->setPixmap(scheduleSymbol(symbol, size, devicePixelRatioF(), scheduleAccent(palette())));
    auto* text = new QLabel(title);
    text->setFont(headline);
    titleRow->addWidget(icon);
    titleRow->addWidget(text);
    titleRow->addStretch(1);
    outer->addLayout(titleRow);
    body_ = new QVBoxLayout;
    body_->setSpacing(8);
    outer->addLayout(body_);
}

// The palette is read at each paint, so the fill, unlike the symbol, follows a new theme by
// itself.
void ScheduleCard::paintEvent(QPaintEvent*) {
    fillRounded(this, withOpacity(quaternaryColor(palette()), 0.45));
}

ScheduleNotice::ScheduleNotice(QWidget* parent) : QFrame(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ScheduleNotice::paintEvent(QPaintEvent*) {
    fillRounded(this, withOpacity(scheduleAccent(palette()), 0.12));
}

}  // namespace kel
