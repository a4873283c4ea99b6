/*
 * Lays out one equal column for each status in kLegendStatuses and paints its symbol, name and
 * description. Measuring and painting share entryTextWidth and layOutEntry, so the lines counted
 * for the height are the lines drawn at that width. No layout is kept between calls: the texts are
 * wrapped anew for each height query and each paint, and a font change needs only a new geometry
 * request and a repaint.
 */
#include "app/verify/widgets/StatusLegend.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/verify/VerifyStatusPresentation.h"
#include "app/verify/widgets/VerifyStatusColor.h"
#include "app/verify/widgets/VerifyStyle.h"
#include "app/verify/widgets/WrappedText.h"

namespace kel {

namespace {

QString legendText(std::string_view text) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

struct LegendEntry {
    WrappedText name;
    WrappedText description;
    int height() const { return name.height() + description.height(); }
};

// Both texts are wrapped with a line limit of 0 and no eliding, so a narrow column makes the entry
// taller instead of cutting its words.
LegendEntry layOutEntry(VerifyResult::Status status, const QFont& base, int width) {
    const VerifyStatusPresentation& presentation = statusPresentation(status);
    LegendEntry entry;
    entry.name =
        wrapText(legendText(presentation.name), verifyFont(base, VerifyTextStyle::calloutSemibold),
                 width, 0, Qt::ElideNone);
    entry.description =
        wrapText(legendText(presentation.description), verifyFont(base, VerifyTextStyle::caption),
                 width, 0, Qt::ElideNone);
    return entry;
}

}  // namespace

StatusLegend::StatusLegend(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(QStringLiteral("Status legend"));
    QString description;
    // The entries are painted, not child widgets, so their texts are joined here into one
    // description for screen readers, each as "NAME: DESCRIPTION." with a space between entries.
    for (VerifyResult::Status status : kLegendStatuses) {
        const VerifyStatusPresentation& presentation = statusPresentation(status);
        description += (description.isEmpty() ? QString() : QStringLiteral(" ")) +
                       legendText(presentation.name) + QStringLiteral(": ") +
                       legendText(presentation.description) + QStringLiteral(".");
    }
    setAccessibleDescription(description);
}

int StatusLegend::symbolSize() const {
    return QFontMetrics(font()).height();
}

int StatusLegend::entryTextWidth(int width) const {
    const int entries = int(kLegendStatuses.size());
    // For four entries at width 720: 720 - 24 - 54 = 642, and 642 / 4 gives 160, the 2 left over
    // staying empty at the right. A 16 pixel symbol then leaves 160 - 16 - 6 = 138 for text. The
    // result is at least 1, however narrow the legend.
    const int entryWidth = (width - 2 * kInset - (entries - 1) * kEntrySpacing) / entries;
    return std::max(1, entryWidth - symbolSize() - kSymbolSpacing);
}

int StatusLegend::heightForWidth(int width) const {
    // A layout asks with its own width, wider than the legend may be where
    // it is centred at its maximum.
    width = std::min(width, maximumWidth());
    // The symbol sets the least height; beyond that the tallest entry decides, since all entries
    // share one strip.
    int tallest = symbolSize();
    for (VerifyResult::Status status : kLegendStatuses)
        tallest = std::max(tallest, layOutEntry(status, font(), entryTextWidth(width)).height());
    return 2 * kInset + tallest;
}

QSize StatusLegend::sizeHint() const {
    return {720, heightForWidth(720)};
}

QSize StatusLegend::minimumSizeHint() const {
    return {360, heightForWidth(360)};
}

void StatusLegend::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        // The symbol size and both text fonts come from the widget's font, so a new font can
        // change the height and the layout has to ask again.
        updateGeometry();
        update();
    }
}

void StatusLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QPainterPath strip;
    strip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(strip, withOpacity(quaternaryColor(pal), 0.3));

    const int entries = int(kLegendStatuses.size());
    // The same column formula as in entryTextWidth; the two must change together, or text would be
    // wrapped for a column of another width than the one it is drawn in.
    const int entryWidth = (width() - 2 * kInset - (entries - 1) * kEntrySpacing) / entries;
    const int textWidth = entryTextWidth(width());
    const int symbol = symbolSize();
    const int contentHeight = height() - 2 * kInset;
    for (int i = 0; i < entries; ++i) {
        const VerifyResult::Status status = kLegendStatuses[size_t(i)];
        const LegendEntry entry = layOutEntry(status, font(), textWidth);
        const int left = kInset + i * (entryWidth + kEntrySpacing);
        // Symbol and text centred on one another, the entry centred in the
        // strip.
        const int entryHeight = std::max(symbol, entry.height());
        // Spare height is split evenly: with a content height of 80 and an entry of 60, top is 12
        // + 10 = 22.
        const int top = kInset + (contentHeight - entryHeight) / 2;
        painter.drawPixmap(QPoint(left, top + (entryHeight - symbol) / 2),
                           verifyStatusSymbol(status, symbol, devicePixelRatioF(), pal));
        const int textLeft = left + symbol + kSymbolSpacing;
        const int textTop = top + (entryHeight - entry.height()) / 2;
        painter.setPen(pal.color(QPalette::WindowText));
        entry.name.draw(painter, textLeft, textTop,
                        verifyFont(font(), VerifyTextStyle::calloutSemibold));
        painter.setPen(secondaryColor(pal));
        entry.description.draw(painter, textLeft, textTop + entry.name.height(),
                               verifyFont(font(), VerifyTextStyle::caption));
    }
}

}  // namespace kel
