/*
 * Small helpers that restyle a widget from its own current font and palette, and make the
 * plain-text and symbol labels used by the history views.
 */
#include "app/history/widgets/HistoryStyle.h"

#include "app/window/widgets/WindowIcons.h"

namespace kel {

void makeHeadline(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

void makeSubheadline(QWidget* widget) {
    QFont font = widget->font();
    // Relative to the present size, so it should be applied once: 10 pt becomes 8.5 pt, and a
    // second call would make it about 7.2 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    widget->setFont(font);
}

void makeSecondaryText(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

QLabel* historyLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel otherwise guesses the format, and a text that looks like markup would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* symbolLabel(std::string_view symbol, bool secondary, QWidget* parent) {
    auto* label = new QLabel(parent);
    const int size = label->fontMetrics().height();
    const QIcon icon = symbolIcon(symbol);
    // Rendered at the screen's pixel ratio, so the symbol stays sharp on a scaled display.
    const qreal ratio = label->devicePixelRatioF();
    label->setPixmap(
        secondary ? tintedIcon(icon, size, ratio, label->palette().color(QPalette::PlaceholderText))
                  : icon.pixmap(QSize(size, size), ratio));
    label->setAccessibleName(QString());
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // As wide as the font is high, which gives each symbol a square column beside its text.
    label->setFixedWidth(size);
    return label;
}

}  // namespace kel
