/*
 * Draws a capsule-shaped button that shows whether a copy is kept or marked. A click doesn't
 * change the state: it emits changeRequested with the opposite value, and the look changes only
 * when the owner answers with setMarked. That call leads to follow, which sets the texts and asks
 * for a repaint.
 */
#include "app/duplicates/widgets/KeepBinToggle.h"

#include <QPainter>
#include <QPainterPath>

#include "app/duplicates/widgets/DuplicatesStyle.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

constexpr const char* kMarkedToolTip = "Marked for the Trash. Click to keep this copy.";
constexpr const char* kKeptToolTip = "Kept. Click to mark it for the Trash.";
constexpr int kSymbol = 11;

QFont toggleFont(const QFont& base) {
    QFont font = captionFont(base);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

KeepBinToggle::KeepBinToggle(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("keepBinToggle");
    setCursor(Qt::PointingHandCursor);
    // A click doesn't take the focus, so the focus ring appears for keyboard users.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription("Switches between keeping this copy and moving it to the Trash");
    connect(this, &QAbstractButton::clicked, this, [this] { emit changeRequested(!marked_); });
    // setMarked returns early for an unchanged value, so the first texts have to be set here.
    follow();
}

void KeepBinToggle::setMarked(bool marked) {
    if (marked == marked_) return;
    marked_ = marked;
    follow();
}

void KeepBinToggle::follow() {
    setText(marked_ ? "Trash" : "Keep");
    setToolTip(marked_ ? kMarkedToolTip : kKeptToolTip);
    setAccessibleName(marked_ ? "Marked for the Trash" : "Kept");
    update();
}

QSize KeepBinToggle::sizeHint() const {
    // The width is the same for both labels, so switching doesn't shift the neighbours.
    return {kWidth, QFontMetrics(toggleFont(font())).height() + 6};
}

void KeepBinToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the smoothed edge inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = marked_ ? markedRed(palette()) : keptGreen(palette());
    fill.setAlphaF(marked_ ? 0.85f : 0.75f);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, fill);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawPath(path);
    }

    const QFont font = toggleFont(this->font());
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text());
    const int gap = 3;
    // Symbol, gap and text are centred as one group: in a width of 70 with 30 px of text, (70 -
    // 44) / 2 puts the symbol at 13 and the text at 27.
    const int left = (width() - (kSymbol + gap + textWidth)) / 2;
    const QPixmap symbol = tintedIcon(symbolIcon(marked_ ? "trash" : "checkmark"), kSymbol,
                                      devicePixelRatioF(), Qt::white);
    painter.drawPixmap(QPoint(left, (height() - kSymbol) / 2), symbol);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(left + kSymbol + gap, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace kel
