#include "app/inspector/widgets/ClampedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kel {

ClampedLabel::ClampedLabel(int maximumLines, QWidget* parent)
    : QLabel(parent), maximumLines_(maximumLines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setFullText(const QString& text) {
    full_ = text;
    reclamp();
    updateGeometry();
}

QString ClampedLabel::clampedText(int width, bool* clamped) const {
    *clamped = false;
    if (width <= 0 || full_.isEmpty()) return full_;
    QTextLayout layout(full_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // The lines as laid out here, joined by line breaks: the label draws
    // them as they are, never wrapping a long name differently (at a word
    // boundary only) and pushing its end past the last line.
    QStringList shown;
    int lastStart = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (shown.size() == maximumLines_) {
            *clamped = true;
            break;
        }
        lastStart = line.textStart();
        QString text = full_.mid(line.textStart(), line.textLength());
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QChar::LineSeparator))
            text.chop(1);
        shown.append(text);
    }
    layout.endLayout();
    if (!*clamped) return shown.join(QLatin1Char('\n'));
    const QFontMetrics metrics(font());
    QString last = full_.mid(lastStart);
    last.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The last line keeps what fits and ends in "…"; it never wraps again.
    shown.back() = metrics.elidedText(last + QChar(0x2026), Qt::ElideRight, width);
    return shown.join(QLatin1Char('\n'));
}

int ClampedLabel::linesHeight(int width) const {
    // The lines as drawn: a line that holds CJK (or any script the font
    // lacks) is set in a fallback font that may stand taller than the
    // label's own, so its height comes from the laid-out line, not from
    // the font's metrics, or its underscores and descenders are cut off.
    const QString shown = text().isEmpty() ? QStringLiteral(" ") : text();
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (int lines = 0; lines < maximumLines_; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1));
        height += line.height();
    }
    layout.endLayout();
    const QFontMetrics metrics(font());
    return std::max(int(std::ceil(height)), metrics.lineSpacing()) + 1;
}

void ClampedLabel::reclamp() {
    bool clamped = false;
    const QString shown = clampedText(contentsRect().width(), &clamped);
    clamped_ = clamped;
    if (shown != text()) setText(shown);
    setToolTip(clamped ? full_ : QString());
}

int ClampedLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    return linesHeight(inner) + m.top() + m.bottom();
}

QSize ClampedLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    const int shownWidth = contentsRect().width() > 0 ? width() : hint.width();
    const QMargins m = contentsMargins();
    hint.setHeight(linesHeight(shownWidth - m.left() - m.right()) + m.top() + m.bottom());
    return hint;
}

QSize ClampedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.averageCharWidth() * 4, metrics.lineSpacing());
}

void ClampedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    reclamp();
}

void ClampedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) reclamp();
}

}  // namespace kel
