/*
 * Paints one piece of text as a widget, on a single line or word-wrapped. lay does the measuring
 * for the size hints, heightForWidth and paintEvent alike, so the height a layout reserves matches
 * the lines painted at that width. Setters that alter only the look ask for a repaint, while
 * setWrapping changes the size policy and has the layout measure again.
 */
#include "app/onboarding/widgets/IntroText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kel {

IntroText::IntroText(const QString& text, const QFont& font, IntroInk ink, QWidget* parent)
    : QWidget(parent), text_(text), ink_(ink) {
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void IntroText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void IntroText::setWrapping(double lineSpacing, int maxWidth) {
    wraps_ = true;
    lineSpacing_ = lineSpacing;
    maxWidth_ = maxWidth;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateGeometry();
}

void IntroText::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

std::vector<IntroText::Line> IntroText::lay(double width, double* height) const {
    std::vector<Line> lines;
    const QFontMetricsF metrics(font());
    if (!wraps_) {
        lines.push_back({text_, metrics.ascent(), metrics.horizontalAdvance(text_)});
        *height = metrics.height();
        return lines;
    }
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::min<double>(width, maxWidth_));
        if (!lines.empty()) y += lineSpacing_;
        lines.push_back({text_.mid(line.textStart(), line.textLength()).trimmed(),
                         y + line.ascent(), line.naturalTextWidth()});
        y += line.height();
    }
    layout.endLayout();
    *height = y;
    return lines;
}

QSize IntroText::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up with a pixel to spare, so 120.3 becomes 122; cut down to 120, wrapping text would
    // push its last word onto another line.
    double width = std::ceil(metrics.horizontalAdvance(text_)) + 1;
    if (wraps_) width = std::min<double>(width, maxWidth_);
    double height = 0;
    lay(width, &height);
    return QSize(int(width), int(std::ceil(height)));
}

QSize IntroText::minimumSizeHint() const {
    // A minimum width of 0 lets a layout narrow wrapped text. The minimum height is measured at
    // the maximum width, or at 200 when that is unlimited.
    return wraps_ ? QSize(0, heightForWidth(maxWidth_ == QWIDGETSIZE_MAX ? 200 : maxWidth_))
                  : sizeHint();
}

int IntroText::heightForWidth(int width) const {
    double height = 0;
    lay(width, &height);
    return int(std::ceil(height));
}

void IntroText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity_);
    painter.setFont(font());
    painter.setPen(introInk(palette(), ink_));
    double height = 0;
    const std::vector<Line> lines = lay(width(), &height);
    for (const Line& line : lines) {
        double x = 0;
        if (alignment_ & Qt::AlignHCenter) x = (width() - line.width) / 2;
        if (alignment_ & Qt::AlignRight) x = width() - line.width;
        painter.drawText(QPointF(x, line.baseline), line.text);
    }
}

}  // namespace kel
