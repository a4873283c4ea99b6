/*
 * Draws a clickable row of two elided text lines and reports the size it needs from the same fonts
 * and gaps that it paints with. The texts are fixed at construction; hovering is tracked by the
 * enter and leave events, which ask for a repaint, while pressing, focus and the click itself come
 * from QAbstractButton.
 */
#include "app/inspector/widgets/CopyButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace kel {

namespace {
constexpr int kCopyLineGap = 1;
constexpr int kCopyPadding = 2;
}  // namespace

CopyButton::CopyButton(const QString& name, const QString& place, const QString& path,
                       QWidget* parent)
    : QAbstractButton(parent), name_(name), place_(place) {
    setObjectName("copy");
    setToolTip(path);
    // The texts are painted by hand and never set as the button's text, so assistive tools need
    // them given here.
    setAccessibleName(name);
    setAccessibleDescription(place);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont CopyButton::captionFont() const {
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.88);
    return font;
}

// Only the name asks for width; a longer place is elided. Heights of 16 and 14 give 2 + 16 + 1 +
// 14 + 2 = 35.
QSize CopyButton::sizeHint() const {
    const QFontMetrics name(font()), place(captionFont());
    return QSize(name.horizontalAdvance(name_) + 2 * kCopyPadding,
                 name.height() + kCopyLineGap + place.height() + 2 * kCopyPadding);
}

QSize CopyButton::minimumSizeHint() const {
    return QSize(40, sizeHint().height());
}

void CopyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect().adjusted(kCopyPadding, kCopyPadding, -kCopyPadding, -kCopyPadding);
    if (hovered_ || isDown()) {
        QColor wash = palette().color(QPalette::Highlight);
        // Pressed is tested first, as a pressed row is usually hovered too.
        wash.setAlphaF(isDown() ? 0.25 : 0.12);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    const QFontMetrics nameMetrics(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    QRect nameRect(area.left(), area.top(), area.width(), nameMetrics.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(name_, Qt::ElideRight, area.width()));
    const QFont caption = captionFont();
    const QFontMetrics placeMetrics(caption);
    painter.setFont(caption);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a name at top 2
    // with height 16 ends at 17, and the place starts at 19.
    QRect placeRect(area.left(), nameRect.bottom() + 1 + kCopyLineGap, area.width(),
                    placeMetrics.height());
    painter.drawText(placeRect, Qt::AlignLeft | Qt::AlignVCenter,
                     placeMetrics.elidedText(place_, Qt::ElideLeft, area.width()));
    // This paintEvent replaces the base drawing, so the focus frame must be drawn here.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CopyButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CopyButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace kel
