/*
 * Paints a checkable button that shows a status and its count. setState puts the count, the check
 * state, the tooltip and the accessible name in place together, so they agree. A click emits the
 * button's signals but leaves the check state alone, because nextCheckState is empty; the tile
 * looks different only once setState is called with the new state. sizeHint and paintEvent use the
 * same fonts, insets and gaps and have to be changed together.
 */
#include "app/verify/widgets/StatusTile.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/model/LocaleNumber.h"
#include "app/verify/VerifyStatusPresentation.h"
#include "app/verify/VerifyViewTexts.h"
#include "app/verify/widgets/VerifyStatusColor.h"
#include "app/verify/widgets/VerifyStyle.h"

namespace kel {

StatusTile::StatusTile(VerifyResult::Status status, QWidget* parent)
    : QAbstractButton(parent), status_(status) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The tiles of a row share its width equally, whatever their texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A layout disregards the size hints of an Ignored width, so the least width is set outright:
    // 2 * 12 + 14 + 20 = 58. It does not depend on the text, which is set only below.
    setMinimumWidth(minimumSizeHint().width());
    setText(QString::fromUtf8(statusPresentation(status).name.data(),
                              qsizetype(statusPresentation(status).name.size())));
    setState(0, false);
}

void StatusTile::setState(int64_t count, bool isOn) {
    count_ = count;
    // Emits toggled when the state differs, but not clicked; a listener that must hear only the
    // user's clicks has to use clicked.
    setChecked(isOn);
    setToolTip(QString::fromStdString(statusTileToolTip(status_, isOn)));
    setAccessibleName(QString::fromStdString(statusTileAccessibleName(status_, count)));
    update();
}

QSize StatusTile::sizeHint() const {
    const QFontMetrics name(verifyFont(font(), VerifyTextStyle::calloutMedium));
    const QFontMetrics number(verifyFont(font(), VerifyTextStyle::title2Semibold));
    // The wider of the two lines counts: symbol, gap of 4 and name, or the number. A new count
    // changes at most this width, which the Ignored policy disregards, so setState asks for no new
    // layout.
    const int width =
        std::max(kSymbolSize + 4 + name.horizontalAdvance(text()),
                 number.horizontalAdvance(QString::fromStdString(localeGroupedNumber(count_))));
    return {width + 2 * kInsetX,
            std::max(name.height(), kSymbolSize) + kLineSpacing + number.height() + 2 * kInsetY};
}

QSize StatusTile::minimumSizeHint() const {
    return {kInsetX * 2 + kSymbolSize + 20, sizeHint().height()};
}

void StatusTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor hue = verifyStatusColor(status_, pal);
    const bool on = isChecked();
    QPainterPath shape;
    // Half a pixel in from each side, so that the outline, 1 wide and centred on this path, falls
    // inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(shape, on ? withOpacity(hue, 0.16) : withOpacity(secondaryColor(pal), 0.08));
    if (on) painter.strokePath(shape, QPen(withOpacity(hue, 0.6), 1));
    if (hasFocus()) painter.strokePath(shape, QPen(pal.color(QPalette::Highlight), 2));

    const QFont nameFont = verifyFont(font(), VerifyTextStyle::calloutMedium);
    const QFontMetrics nameMetrics(nameFont);
    const int lineHeight = std::max(nameMetrics.height(), kSymbolSize);
    int x = kInsetX;
    int y = kInsetY;
    const QPalette symbolPalette = pal;
    QPixmap symbol = verifyStatusSymbol(status_, kSymbolSize, devicePixelRatioF(), symbolPalette);
    if (!on) {
        // Off tiles draw their symbol in the secondary colour, as their name.
        QPainter tint(&symbol);
        // SourceIn takes the colour from the fill and keeps the pixmap's own opacity, so the
        // symbol's shape survives. The block ends this painter before the pixmap is drawn below.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The pixmap's rect is in device pixels, so at a ratio above 1 it reaches past the logical
        // size and still covers the whole symbol.
        tint.fillRect(symbol.rect(), secondaryColor(pal));
    }
    painter.drawPixmap(x, y + (lineHeight - kSymbolSize) / 2, symbol);
    painter.setFont(nameFont);
    painter.setPen(on ? hue : secondaryColor(pal));
    const int textLeft = x + kSymbolSize + 4;
    painter.drawText(QRect(textLeft, y, width() - textLeft - kInsetX, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(text(), Qt::ElideRight, width() - textLeft - kInsetX));
    y += lineHeight + kLineSpacing;
    const QFont numberFont = verifyFont(font(), VerifyTextStyle::title2Semibold);
    painter.setFont(numberFont);
    // A count of zero is greyed even while the tile is on.
    painter.setPen(count_ != 0 ? pal.color(QPalette::WindowText) : secondaryColor(pal));
    painter.drawText(QRect(x, y, width() - 2 * kInsetX, QFontMetrics(numberFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(localeGroupedNumber(count_)));
}

}  // namespace kel
