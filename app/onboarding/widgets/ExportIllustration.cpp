/*
 * Paints one frame of an animated picture: a grid of export format tiles above a box in which a
 * command is being typed. The timeline supplies the formats, the opacity of each tile, the number
 * of characters typed and whether the caret shows. Tile heights come from the font metrics, and
 * the widths from the widget, so the layout is worked out anew at each paint. Texts that don't fit
 * are shortened with an ellipsis.
 */
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/onboarding/widgets/IntroPainting.h"
#include "app/onboarding/widgets/IntroPictures.h"
#include "app/onboarding/widgets/IntroStyle.h"

namespace kel {

// The length comes from a temporary timeline, since the base class is initialised before the
// member.
ExportIllustration::ExportIllustration(bool reduceMotion, QWidget* parent)
    : IntroIllustration(ExportTimeline(reduceMotion).end(), parent), timeline_(reduceMotion) {}

void ExportIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ExportTimeline::Frame f = frame();
    const QFont nameFont = textStyle(TextStyle::callout, QFont::DemiBold);
    const QFont detailFont = textStyle(TextStyle::caption2);
    const QFont commandFont = textStyle(TextStyle::callout, QFont::Medium);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    const QFontMetricsF commandMetrics(commandFont);
    const double nameLine = std::ceil(nameMetrics.height());
    const double detailLine = std::ceil(detailMetrics.height());
    // With a name line of 17 and a detail line of 13 this is 8 + 17 + 1 + 13 + 8 = 47.
    const double tileHeight = 8 + nameLine + 1 + detailLine + 8;
    const double boxHeight = 12 + 22 + 12;
    // The height counts three rows of tiles whatever kFormats is, so the grid has room for at most
    // six formats.
    const double total = 3 * tileHeight + 2 * 8 + 14 + boxHeight;
    double y = std::max(18.0, (height() - total) / 2);
    const double inner = width() - 36;
    // A width of 460 leaves 424 inside the margins and gives tiles of 208. The second column then
    // starts at 234 and ends at 442, again 18 from the edge.
    const double tileWidth = (inner - 8) / 2;

    // The formats: two equal columns, 8 apart, rows 8 apart.
    for (int i = 0; i < ExportTimeline::kFormats; ++i) {
        const ExportPictureFormat& format = ExportTimeline::formats()[i];
        // The remainder picks the column and the whole quotient the row, so format 3 is in the
        // second column of the second row.
        const QRectF tile(18 + (i % 2) * (tileWidth + 8), y + (i / 2) * (tileHeight + 8), tileWidth,
                          tileHeight);
        const bool highlighted = ExportTimeline::highlighted(i);
        painter.save();
        painter.setOpacity(std::clamp(f.tiles[i], 0.0, 1.0));
        fillRounded(painter, tile, 8, card::white(highlighted ? 0.09 : 0.05));
        if (highlighted)
            strokeRoundedInside(painter, tile, 8, 1.5, introAccent());
        else
            strokeRoundedInside(painter, tile, 8, 1, card::white(0.08));
        const double cy = tile.center().y();
        drawSymbol(painter, format.symbol, QPointF(tile.left() + 10 + 10, cy), 15,
                   highlighted ? introAccent() : card::secondary());
        const double textLeft = tile.left() + 10 + 20 + 9;
        // The text ends 10 before the tile's right edge, and longer texts are cut to this width.
        const double textWidth = tile.right() - 10 - textLeft;
        const double top = cy - (nameLine + 1 + detailLine) / 2;
        painter.setFont(nameFont);
        painter.setPen(card::primary());
        painter.drawText(
            QPointF(textLeft, top + nameMetrics.ascent()),
            nameMetrics.elidedText(QString::fromUtf8(format.name), Qt::ElideRight, textWidth));
        painter.setFont(detailFont);
        painter.setPen(card::secondary());
        painter.drawText(
            QPointF(textLeft, top + nameLine + 1 + detailMetrics.ascent()),
            detailMetrics.elidedText(QString::fromUtf8(format.detail), Qt::ElideRight, textWidth));
        painter.restore();
    }
    y += 3 * tileHeight + 2 * 8 + 14;

    // The command box: the terminal symbol on the accent, the typed text
    // and its caret.
    const QRectF box(18, y, inner, boxHeight);
    fillRounded(painter, box, 8, card::black(0.35));
    const QRectF badge(box.left() + 12, box.top() + 12, 22, 22);
    fillRounded(painter, badge, 6, introAccent());
    drawSymbol(painter, ExportTimeline::kCommandSymbol, badge.center(), 13, Qt::white);
    // The cut is made on the std::string, so typed counts bytes. A count past the end gives the
    // whole command.
    const QString command =
        QString::fromStdString(ExportTimeline::command().substr(0, size_t(f.typed)));
    const double textLeft = badge.right() + 8;
    const double cy = box.center().y();
    painter.setFont(commandFont);
    painter.setPen(card::primary());
    // Leaves 12 at the right edge and 2 for the caret, which therefore stays inside the box even
    // after a long command.
    const double available = box.right() - 12 - textLeft - 2;
    // A long command is shortened at its left, so the end being typed stays visible beside the
    // caret.
    painter.drawText(QPointF(textLeft, cy - commandMetrics.height() / 2 + commandMetrics.ascent()),
                     commandMetrics.elidedText(command, Qt::ElideLeft, available));
    if (f.caret) {
        // The caret follows the full width of the text until that exceeds the space, then stops at
        // the limit.
        const double x = textLeft + std::min(commandMetrics.horizontalAdvance(command), available);
        painter.fillRect(QRectF(x, cy - 7.5, 2, 15), card::white(0.8));
    }
}

}  // namespace kel
