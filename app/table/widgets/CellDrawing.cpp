/*
 * Holds the drawing that the table's cell painters share: the background, the colours for a row's
 * state, the icon, the bar for a value not yet there, and measured text. A delegate draws the
 * background first and its own content over it, with colours chosen from the option's state flags.
 * Two results are kept between paints: ringed icons in a table shared by all callers, and elided
 * texts and widths in each ElidedTexts. Neither is locked, and pixmaps belong to the GUI thread,
 * so call these from there.
 */
#include "app/table/widgets/CellDrawing.h"

#include <QApplication>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <algorithm>

namespace kel {

namespace {
// The limits are tested with > before an insert, so a table can hold one entry more than its
// limit. It is then emptied whole, which needs no record of use and costs some recomputing.
constexpr qsizetype kMostEntries = 4096;
constexpr qsizetype kMostOutlinedIcons = 512;

// Everything that changes the ringed picture must be in this key, or a stale one is drawn. The
// ratio is kept in whole percent, 1.25 as 125, so that equal ratios compare equal.
struct OutlinedIconKey {
    qint64 icon;
    int side;
    int ratioPercent;
    QRgb color;
    bool operator==(const OutlinedIconKey&) const = default;
};

// QHash finds this through the key's namespace. It must use no field that operator== ignores.
size_t qHash(const OutlinedIconKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.icon, key.side, key.ratioPercent, key.color);
}

// The icon at `side` points, on a transparent square one point larger on
// every edge, ringed with its shape in `color`.
QPixmap outlinedIcon(const QIcon& icon, int side, qreal ratio, const QColor& color) {
    const QPixmap picture = icon.pixmap(QSize(side, side), ratio);
    // One point in whole device pixels, at least 1: a ratio of 1.5 gives 2.
    const int ring = std::max(1, qRound(ratio));
    const QSize pixels = QSize(side, side) * ratio;
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The block ends the painter before the image's pixels are read below.
        QPainter painter(&shape);
        // A picture smaller than asked stays its size, centred.
        const QSizeF drawn = picture.deviceIndependentSize() * ratio;
        painter.drawPixmap(
            QPointF((pixels.width() - drawn.width()) / 2, (pixels.height() - drawn.height()) / 2),
            picture);
    }
    // The shape in `color`, its soft edges made four times as opaque, so the
    // ring reads as a line and not as a glow.
    QImage silhouette(pixels, QImage::Format_ARGB32);
    const QRgb solid = color.rgb();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(silhouette.scanLine(y));
        // The cap keeps the alpha within its eight bits: 40 becomes 160, while 64 would become 256
        // and is held at 255.
        for (int x = 0; x < pixels.width(); ++x)
            to[x] = (solid & 0x00ffffffu) | (uint(std::min(255, qAlpha(from[x]) * 4)) << 24);
    }
    QImage out(pixels + QSize(2 * ring, 2 * ring), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        // The silhouette is stamped one ring's width away in all eight directions and the icon
        // goes on top last, so the colour shows just around its edge.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy)
                    painter.drawImage(QPoint(ring + dx * ring, ring + dy * ring), silhouette);
        painter.drawImage(QPoint(ring, ring), shape);
    }
    QPixmap result = QPixmap::fromImage(out);
    // With the ratio set, the pixmap reports its size in points, which drawRowIcon needs to centre
    // it.
    result.setDevicePixelRatio(ratio);
    return result;
}

}  // namespace

// Lets the style paint the cell as if it had no content, so selection and hover look native while
// the delegate draws the content itself. The option is copied because callers go on using theirs.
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
    // An option may come without a widget; the application's style then stands in.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
}

// A section narrower than 6 gives a negative width, which barTrack and drawPlaceholder both
// handle.
QRectF cellFrame(const QRect& section) {
    return QRectF(section).adjusted(3, 0, -3, 0);
}

// Disabled is tested first, so a disabled cell in the active window still gets the disabled
// colours.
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

// On a selected row this equals textColor, since the placeholder colour is meant for the plain
// background and not the highlight.
QColor secondaryColor(const QStyleOptionViewItem& option) {
    return option.palette.color(colorGroup(option), isSelected(option) ? QPalette::HighlightedText
                                                                       : QPalette::PlaceholderText);
}

void drawRowIcon(QPainter* painter, const QIcon& icon, const QRect& rect,
                 const QStyleOptionViewItem& option) {
    if (icon.isNull() || rect.isEmpty()) return;
    // Only selected rows need the ring, which sets the icon off from the highlight; the others
    // skip the table.
    if (!isSelected(option)) {
        icon.paint(painter, rect, Qt::AlignCenter, QIcon::Normal);
        return;
    }
    static QHash<OutlinedIconKey, QPixmap> outlined;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    const QColor color = option.palette.color(colorGroup(option), QPalette::HighlightedText);
    const OutlinedIconKey key{icon.cacheKey(), side, qRound(ratio * 100), color.rgba()};
    auto found = outlined.constFind(key);
    if (found == outlined.constEnd()) {
        // Emptied before the insert, since clearing afterwards would leave `found` pointing at a
        // removed entry.
        if (outlined.size() > kMostOutlinedIcons) outlined.clear();
        found = outlined.insert(key, outlinedIcon(icon, side, ratio, color));
    }
    // The ringed pixmap is larger than `side`, so it is centred by its own size and may reach
    // slightly past `rect`.
    const QSizeF size = found->deviceIndependentSize();
    const QPointF centre = QRectF(rect).center();
    painter->drawPixmap(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2),
                        *found);
}

void drawPlaceholder(QPainter* painter, const QStyleOptionViewItem& option, const QRectF& rect) {
    // At most 60 wide, with 2 free at each side: a rect of 30 gives 26, and one of 4 or less draws
    // nothing.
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

// Each line or paragraph break becomes one space, so the length stays the same and "\r\n" gives
// two spaces. The text is taken by value, so the caller's string is left as it was.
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

// Both tables hold results for one font, which is why the font isn't in their keys. A change of
// font empties them, so switching fonts from cell to cell defeats the cache. The test of metrics_
// covers the first call, when the font may already equal font_.
void ElidedTexts::use(const QFont& font) {
    if (metrics_ && font == font_) return;
    font_ = font;
    metrics_.emplace(font);
    elided_.clear();
    widths_.clear();
}

// The reference holds until a call with another font, which replaces the metrics.
const QFontMetricsF& ElidedTexts::metrics(const QFont& font) {
    use(font);
    return *metrics_;
}

QString ElidedTexts::elided(const QFont& font, const QString& text, Qt::TextElideMode mode,
                            qreal width) {
    use(font);
    // The width is cut to whole pixels both here and in the measuring, so 99.2 and 99.8 share one
    // entry, elided to 99, which fits both.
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
    // Measured after oneLine, as in elided(), so the width belongs to the text that is drawn. The
    // key is the raw text, which saves the conversion on a hit.
    const qreal w = metrics_->horizontalAdvance(oneLine(text));
    widths_.insert(text, w);
    return w;
}

}  // namespace kel
