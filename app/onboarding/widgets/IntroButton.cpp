/*
 * Sizes, paints and filters the keys of a push button that draws itself in one of three looks. A
 * table of metrics per control size feeds both sizeHint and paintEvent, so the layout and the
 * painting agree. The focus handlers record how the focus arrived, and paintEvent uses that to
 * decide on the ring. Setters that change the size tell the layout, while a change of ink just
 * repaints.
 */
#include "app/onboarding/widgets/IntroButton.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

#include "app/onboarding/widgets/IntroPainting.h"

namespace kel {
namespace {

struct ControlMetrics {
    int height;
    int padding;
    double radius;
    double fontPixels;
};

ControlMetrics controlMetrics(IntroButton::Size size) {
    switch (size) {
        case IntroButton::Size::regular:
            return {22, 10, 5, 13};
        case IntroButton::Size::large:
            return {30, 12, 7, 13};
        case IntroButton::Size::extraLarge:
            return {36, 14, 9, 15};
    }
    // Reached only by a value outside the enum; it falls back to the regular size.
    return {22, 10, 5, 13};
}

}  // namespace

IntroButton::IntroButton(const QString& text, Look look, Size size, QWidget* parent)
    : QPushButton(text, parent), look_(look), size_(size) {
    // A plain button takes 12 pixels whatever its size; the other looks take the size's own font.
    setFont(introFont(look == Look::plain ? 12 : controlMetrics(size).fontPixels));
    // Otherwise a dialog could make this its default button and press it on Return.
    setAutoDefault(false);
    // A mouse click does not move the focus here, so it stays where the keyboard left it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IntroButton::setLabelFont(const QFont& font) {
    setFont(font);
    updateGeometry();
}

void IntroButton::setExtraInset(int horizontal, int vertical) {
    extraH_ = horizontal;
    extraV_ = vertical;
    updateGeometry();
}

void IntroButton::setInk(IntroInk ink) {
    ink_ = ink;
    update();
}

QSize IntroButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(text())));
    // Returns before the insets are added, so setExtraInset changes nothing on a plain button.
    if (look_ == Look::plain) return QSize(textWidth + 8, int(std::ceil(metrics.height())) + 6);
    const ControlMetrics m = controlMetrics(size_);
    // The size's height is a minimum: a large button with a 16-pixel line keeps 30, as 16 + 12 is
    // less, while a 20-pixel line raises it to 32.
    const int height = std::max(m.height, int(std::ceil(metrics.height())) + 12);
    return QSize(textWidth + 2 * (m.padding + extraH_), height + 2 * extraV_);
}

void IntroButton::focusInEvent(QFocusEvent* event) {
    // Focus set by code, or given back when the window becomes active, has another reason and
    // shows no ring.
    keyboardFocus_ =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QPushButton::focusInEvent(event);
}

void IntroButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QPushButton::focusOutEvent(event);
}

void IntroButton::keyPressEvent(QKeyEvent* event) {
    // Return belongs to the tour's default button, and the arrows to its
    // pages; Space still presses the focused button.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // An ignored key goes on to the parent widget, which is how the tour gets to see it.
            event->ignore();
            return;
        default:
            QPushButton::keyPressEvent(event);
    }
}

void IntroButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 to match the focus ring, whose 2-wide pen is centred on this line and so just
    // fits inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const ControlMetrics m = controlMetrics(size_);
    const bool down = isDown();
    const bool hover = underMouse() && isEnabled();
    QColor label;
    switch (look_) {
        case Look::prominent: {
            QColor fill = introAccent();
            // Pressed is tested first, as the pointer is usually over the button then too.
            if (down)
                fill = fill.darker(118);
            else if (hover)
                fill = fill.lighter(108);
            fillRounded(painter, box, m.radius, isEnabled() ? fill : faded(fill, 0.45));
            label = QColor(255, 255, 255, isEnabled() ? 255 : 150);
            break;
        }
        case Look::standard: {
            const QColor text = introInk(palette(), IntroInk::primary);
            // Light or dark is judged from the window colour, with the middle of the 0 to 255
            // scale as the border.
            const bool dark = palette().color(QPalette::Window).lightness() < 128;
            QColor fill = dark ? QColor(255, 255, 255, 38) : QColor(255, 255, 255, 255);
            if (down) fill = dark ? QColor(255, 255, 255, 64) : QColor(230, 230, 230);
            // The shadow goes under the fill and the hairline over it. On a dark window the fill
            // is translucent white, about 15 per cent at rest and 25 when pressed, and has
            // neither.
            if (!dark) drawBoxShadow(painter, box, m.radius, 1.5, 0.5, QColor(0, 0, 0, 70));
            fillRounded(painter, box, m.radius, fill);
            if (!dark) strokeRoundedInside(painter, box, m.radius, 0.5, QColor(0, 0, 0, 30));
            label = text;
            break;
        }
        case Look::plain:
            label = introInk(palette(), ink_);
            if (down) label = faded(label, 0.6);
            break;
    }
    if (hasFocus() && keyboardFocus_) {
        QPen ring(faded(introAccent(), 0.8), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m.radius + 1, m.radius + 1);
    }
    painter.setPen(label);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace kel
