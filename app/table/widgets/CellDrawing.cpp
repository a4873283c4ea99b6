#include "app/table/widgets/CellDrawing.h"

#include <QApplication>
#include <QPainterPath>
#include <QStyle>

namespace kel {

namespace {
constexpr qsizetype kMostEntries = 4096;
}

void drawCellBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    QStyleOptionViewItem plain = option;
    plain.text.clear();
    plain.icon = QIcon();
    plain.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration |
                        QStyleOptionViewItem::HasCheckIndicator);
    // Rows are chosen whole: the current row shows as selected, never as a
    // focus box around one cell.
    plain.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
}

QRectF cellFrame(const QRect& section) {
    return QRectF(section).adjusted(3, 0, -3, 0);
}

QPalette::ColorGroup colorGroup(const QStyleOptionViewItem& option) {
    if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

bool isSelected(const QStyleOptionViewItem& option) {
    return option.state & QStyle::State_Selected;
}

QColor textColor(const QStyleOptionViewItem& option) {
    return option.palette.color(colorGroup(option),
                                isSelected(option) ? QPalette::HighlightedText : QPalette::Text);
}

QColor secondaryColor(const QStyleOptionViewItem& option) {
    return option.palette.color(colorGroup(option), isSelected(option) ? QPalette::HighlightedText
                                                                       : QPalette::PlaceholderText);
}

void drawPlaceholder(QPainter* painter, const QStyleOptionViewItem& option, const QRectF& rect) {
    const qreal width = std::min<qreal>(60, rect.width() - 4);
    if (width <= 0) return;
    QColor color = secondaryColor(option);
    color.setAlphaF(0.3f);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawRoundedRect(QRectF(rect.left() + 2, rect.center().y() - 4, width, 8), 3, 3);
    painter->restore();
}

QString oneLine(QString text) {
    for (QChar& c : text) {
        switch (c.unicode()) {
            case u'\n':
            case u'\r':
            case u'\v':
            case u'\f':
            case 0x0085:
            case 0x2028:
            case 0x2029:
                c = u' ';
                break;
            default:
                break;
        }
    }
    return text;
}

void ElidedTexts::use(const QFont& font) {
    if (metrics_ && font == font_) return;
    font_ = font;
    metrics_.emplace(font);
    elided_.clear();
    widths_.clear();
}

const QFontMetricsF& ElidedTexts::metrics(const QFont& font) {
    use(font);
    return *metrics_;
}

QString ElidedTexts::elided(const QFont& font, const QString& text, Qt::TextElideMode mode,
                            qreal width) {
    use(font);
    const Key key{text, int(width), int(mode)};
    auto found = elided_.constFind(key);
    if (found != elided_.constEnd()) return *found;
    if (elided_.size() > kMostEntries) elided_.clear();
    QString result = metrics_->elidedText(oneLine(text), mode, qreal(int(width)));
    elided_.insert(key, result);
    return result;
}

qreal ElidedTexts::width(const QFont& font, const QString& text) {
    use(font);
    auto found = widths_.constFind(text);
    if (found != widths_.constEnd()) return *found;
    if (widths_.size() > kMostEntries) widths_.clear();
    const qreal w = metrics_->horizontalAdvance(oneLine(text));
    widths_.insert(text, w);
    return w;
}

}  // namespace kel
