#include "app/inspector/widgets/ClampedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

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
    int lines = 0;
    int lastStart = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines == maximumLines_) {
            *clamped = true;
            break;
        }
        lastStart = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (!*clamped) return full_;
    const QFontMetrics metrics(font());
    QString last = full_.mid(lastStart);
    last.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The last line keeps what fits and ends in "…"; it never wraps again.
    return full_.left(lastStart) + metrics.elidedText(last + QChar(0x2026), Qt::ElideRight, width);
}

void ClampedLabel::reclamp() {
    bool clamped = false;
    const QString shown = clampedText(contentsRect().width(), &clamped);
    clamped_ = clamped;
    if (shown != text()) setText(shown);
    setToolTip(clamped ? full_ : QString());
}

int ClampedLabel::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    const int cap = metrics.lineSpacing() * maximumLines_ + 1;
    const QMargins m = contentsMargins();
    return std::min(QLabel::heightForWidth(width), cap + m.top() + m.bottom());
}

QSize ClampedLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    const QFontMetrics metrics(font());
    hint.setHeight(std::min(hint.height(), metrics.lineSpacing() * maximumLines_ + 1));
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
