/*
 * Breaks text into lines with QTextLayout and, when there are more than allowed, tries ever
 * shorter cuts until one fits. Drawing needs the same font as wrapping, or the lines no longer
 * match the width they were broken for.
 */
#include "app/verify/widgets/WrappedText.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace kel {

namespace {

// Only the breaks are wanted, so lines get a width but no position; trimming drops the spaces left
// at a break.
QStringList laidOutLines(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

WrappedText wrapText(const QString& text, const QFont& font, int width, int maxLines,
                     Qt::TextElideMode elide) {
    const QFontMetrics metrics(font);
    WrappedText wrapped;
    wrapped.lineHeight = metrics.lineSpacing();
    width = std::max(width, 1);
    if (text.isEmpty()) return wrapped;
    wrapped.lines = laidOutLines(text, font, width);
    if (maxLines <= 0 || wrapped.lines.size() <= maxLines) return wrapped;
    if (maxLines == 1) {
        wrapped.lines = {metrics.elidedText(text, elide, width)};
        return wrapped;
    }
    // Shorter cuts until the cut text fits the lines it may take.
    for (int budget = width * maxLines; budget > 0; budget -= std::max(1, width / 20)) {
        // Wrapping leaves line ends unused, so a cut as long as all lines together can still
        // overflow. At width 200 and 3 lines the budget runs 600, 590, 580; the step of at least 1
        // ends the loop for widths under 20 too.
        const QStringList lines =
            laidOutLines(metrics.elidedText(text, elide, budget), font, width);
        if (lines.size() <= maxLines) {
            wrapped.lines = lines;
            return wrapped;
        }
    }
    wrapped.lines = {metrics.elidedText(text, elide, width)};
    return wrapped;
}

// drawText wants a baseline: with lineHeight 16, ascent 12 and top 0, the second line is drawn at
// 28.
void WrappedText::draw(QPainter& painter, int left, int top, const QFont& font) const {
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(left, top + i * lineHeight + metrics.ascent(), lines[i]);
}

}  // namespace kel
