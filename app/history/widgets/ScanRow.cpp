#include "app/history/widgets/ScanRow.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace kel {

namespace {

constexpr int kInset = 6, kLineGap = 2, kBadgeGap = 6;

QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QFont latestBadgeFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.75);
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

void ScanRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    if (index.data(refusedRole).toBool()) painter->setOpacity(kRefusedOpacity);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = selected ? text : palette.color(QPalette::PlaceholderText);
    const QRect area = option.rect.adjusted(kInset, kLineGap, -kInset, -kLineGap);

    const QFont font = option.font;
    const QFontMetrics metrics(font);
    const QString date = index.data(dateRole).toString();
    painter->setFont(font);
    painter->setPen(text);
    QRect line(area.left(), area.top() + kLineGap, area.width(), metrics.height());
    const bool latest = index.data(latestRole).toBool();
    const QString badge = QStringLiteral("Latest");
    const QFont small = latestBadgeFont(font);
    const QFontMetrics smallMetrics(small);
    const int badgeWidth = latest ? smallMetrics.horizontalAdvance(badge) + 10 : 0;
    const QString shownDate = metrics.elidedText(
        date, Qt::ElideRight, line.width() - (latest ? badgeWidth + kBadgeGap : 0));
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, shownDate);
    if (latest) {
        const int x = line.left() + metrics.horizontalAdvance(shownDate) + kBadgeGap;
        const int height = smallMetrics.height() + 2;
        const QRectF capsule(x, line.center().y() - height / 2.0, badgeWidth, height);
        QColor fill = text;
        fill.setAlphaF(0.12);
        QPainterPath path;
        path.addRoundedRect(capsule, height / 2.0, height / 2.0);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, fill);
        painter->setFont(small);
        painter->drawText(capsule, Qt::AlignCenter, badge);
    }

    const QFont caption = captionFont(font);
    const QFontMetrics captionMetrics(caption);
    painter->setFont(caption);
    painter->setPen(secondary);
    const QRect second(area.left(), line.bottom() + 1 + kLineGap, area.width(),
                       captionMetrics.height());
    painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(index.data(detailRole).toString(), Qt::ElideRight,
                                                second.width()));
    painter->restore();
}

QSize ScanRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int height = QFontMetrics(option.font).height() +
                       QFontMetrics(captionFont(option.font)).height() + 4 * kLineGap + 2 * 2;
    return {200, height};
}

}  // namespace kel
