/*
 * Paints sidebar rows, measures them and places the widgets that lie over them. Row kind decides
 * the layout in sizeHint(), paint() and updateEditorGeometry(), which share the caption font and
 * the spacing constants, so a change to one has to be matched in the others. The editor comes from
 * a factory set by the view and exchanges no data with the model through the delegate. The
 * spinner's phase is also set from outside; painting just reads it.
 */
#include "app/window/widgets/SidebarDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/window/SidebarModel.h"
#include "app/window/widgets/RenameField.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

using Kind = SidebarModel::RowKind;

// 85% of the base size but at least 7 pt: 12 pt gives 10.2, while 8 pt would give 6.8 and is
// raised to 7.
QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(std::max(7.0, base.pointSizeF() * 0.85));
    return font;
}

constexpr int kPadding = 4;
constexpr int kGap = 6;
// A trailing mark (the checkmark, "opens a window") and its space.
constexpr int kMarkWidth = 12 + 4;

}  // namespace

SidebarDelegate::SidebarDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The fixed heights are minimums, and the font's metrics take over when text grows. With a body
// height of 18 and a caption height of 15, a two-line row needs 18 + 15 + 1 + 8 = 42 px instead of
// 36.
QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto kind = Kind(index.data(SidebarModel::KindRole).toInt());
    const QFontMetrics body(option.font);
    const QFontMetrics small(captionFont(option.font));
    switch (kind) {
        case Kind::header:
            return {100, std::max(kHeaderHeight, small.height() + 10)};
        case Kind::caption:
            // Room for two wrapped lines; paint() starts them 4 px below the row's top.
            return {100, small.lineSpacing() * 2 + 12};
        case Kind::list:
        case Kind::folder:
        case Kind::scan:
            return {100, std::max(kTwoLineHeight, body.height() + small.height() + 1 + 8)};
        default:
            return {100, std::max(kLineHeight, body.height() + 8)};
    }
}

// Adds up the parts paint() lays out: 4 px of padding on both sides, the icon's 16, a gap of 6 and
// the mark's 16 make 46, so a title 100 px wide needs 146. Room for the mark is counted whether or
// not the row has one.
int SidebarDelegate::rowWidth(const QString& title, const QFont& font) {
    return 2 * kPadding + kIconSize + kGap + QFontMetrics(font).horizontalAdvance(title) +
           kMarkWidth;
}

// Changes the pen and render hints, so the painter's state is saved and restored around it. A 14
// px square gives spokes from 3.15 to 7 px off the centre, drawn 1.75 px wide.
void SidebarDelegate::paintSpinner(QPainter* painter, const QRectF& rect, const QColor& color,
                                   int phase) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect.center();
    const double outer = std::min(rect.width(), rect.height()) / 2.0;
    const double inner = outer * 0.45;
    for (int spoke = 0; spoke < 12; ++spoke) {
        QColor shade = color;
        // The spoke just behind the phase is opaque and the one at the phase faintest. At phase 3,
        // spoke 2 gives 11 and alpha 1.0, spoke 3 gives 0 and alpha 0.2. Adding 12 keeps the
        // remainder from going negative for phases up to 11.
        shade.setAlphaF(0.2 + 0.8 * double((spoke - phase + 12) % 12) / 11.0);
        QPen pen(shade, std::max(1.5, outer / 4.0), Qt::SolidLine, Qt::RoundCap);
        painter->setPen(pen);
        // Steps of 30 degrees, clockwise from the top: y grows downwards, so the negated cosine
        // puts spoke 0 above the centre and spoke 3 to its right.
        const double angle = spoke * M_PI / 6.0;
        painter->drawLine(centre + QPointF(std::sin(angle) * inner, -std::cos(angle) * inner),
                          centre + QPointF(std::sin(angle) * outer, -std::cos(angle) * outer));
    }
    painter->restore();
}

// Works from back to front: the background, then the icon or spinner, then the trailing marks, and
// last the text in the width they leave. Headers and captions have no icon and return early, so
// each of those branches restores the painter itself.
void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given,
                            const QModelIndex& index) const {
    QStyleOptionViewItem option = given;
    // Fills the copy with the index's own data, such as its font, before anything is measured or
    // drawn from it.
    initStyleOption(&option, index);
    const auto kind = Kind(index.data(SidebarModel::KindRole).toInt());
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool selected = option.state & QStyle::State_Selected;

    // The selection's background, without the default text and icon.
    QStyleOptionViewItem background = option;
    background.text.clear();
    background.icon = QIcon();
    // Rows that can't be selected shouldn't light up under the mouse as if they could.
    if (!(index.flags() & Qt::ItemIsSelectable)) background.state &= ~QStyle::State_MouseOver;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const QPalette& palette = option.palette;
    // The group follows the window's activation, so text and selection colours change together
    // when the window goes to the back.
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const QColor primary =
        palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = primary;
    // Derived from the primary colour by alpha, so it suits both the plain and the highlighted
    // background.
    secondary.setAlphaF(selected ? 0.85 : 0.6);
    const QRect rect = option.rect.adjusted(kPadding, 0, -kPadding, 0);
    const QString title = index.data(Qt::DisplayRole).toString();

    painter->save();
    if (kind == Kind::header) {
        QFont font = captionFont(option.font);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(secondary);
        painter->drawText(rect.adjusted(0, 0, 0, -2), Qt::AlignLeft | Qt::AlignBottom,
                          QFontMetrics(font).elidedText(title, Qt::ElideRight, rect.width()));
        painter->restore();
        return;
    }
    if (kind == Kind::caption) {
        const QFont font = captionFont(option.font);
        painter->setFont(font);
        QColor tertiary = palette.color(group, QPalette::PlaceholderText);
        painter->setPen(tertiary);
        painter->drawText(rect.adjusted(0, 4, 0, 0),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);
        painter->restore();
        return;
    }

    // The icon, or the spinner while scanning.
    const QRect iconRect(rect.left(), rect.top() + (rect.height() - kIconSize) / 2, kIconSize,
                         kIconSize);
    // A folder hint counts as dimmed whatever its role says; the flag governs both the icon's mode
    // and the colour of one-line text.
    const bool dimmed = index.data(SidebarModel::DimmedRole).toBool() || kind == Kind::folderHint;
    if (index.data(SidebarModel::SpinnerRole).toBool()) {
        paintSpinner(painter, QRectF(iconRect).adjusted(1, 1, -1, -1), primary, spinnerPhase_);
    } else {
        const QString symbol = index.data(SidebarModel::SymbolRole).toString();
        if (!symbol.isEmpty()) {
            const QIcon icon = symbolIcon(symbol.toStdString());
            if (selected && !dimmed) {
                // The style's selected mode barely changes a grey symbol; on
                // the accent it takes the selected text's colour instead.
                const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
                painter->drawPixmap(iconRect, tintedIcon(icon, kIconSize, ratio, primary));
            } else {
                icon.paint(painter, iconRect, Qt::AlignCenter,
                           dimmed ? QIcon::Disabled : QIcon::Normal);
            }
        }
    }
    // QRect::right() is the last pixel inside the rectangle, hence the 1 before the gap.
    int textLeft = iconRect.right() + 1 + kGap;
    int textRight = rect.right();
    const bool applied = index.data(SidebarModel::AppliedRole).toBool();
    if (applied) {
        // The applied smart filter's checkmark, in the accent colour.
        const QRectF mark(rect.right() - 12, rect.top() + (rect.height() - 12) / 2.0, 12, 12);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(selected ? primary : palette.color(group, QPalette::Highlight), 1.6,
                             Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath check;
        check.moveTo(mark.left() + 1.5, mark.top() + 6.5);
        check.lineTo(mark.left() + 4.5, mark.top() + 9.5);
        check.lineTo(mark.left() + 10.5, mark.top() + 2.5);
        painter->drawPath(check);
        painter->restore();
        // The title is elided 4 px short of the mark, so a long name never runs beneath it.
        textRight = int(mark.left()) - 4;
    }
    if (index.data(SidebarModel::OpensWindowRole).toBool()) {
        const QRect mark(rect.right() - 12, rect.top() + (rect.height() - 12) / 2, 12, 12);
        symbolIcon("arrow.up.forward.app").paint(painter, mark, Qt::AlignCenter, QIcon::Disabled);
        textRight = mark.left() - 4;
    }
    // In a very narrow column the marks can reach past the icon; the width then stops at zero
    // instead of going negative.
    const QRect textRect(textLeft, rect.top(), std::max(0, textRight - textLeft), rect.height());

    const QString detail = index.data(SidebarModel::DetailRole).toString();
    if (kind == Kind::list || kind == Kind::folder || kind == Kind::scan) {
        const QFont small = captionFont(option.font);
        const QFontMetrics body(option.font), caption(small);
        // The two lines and the pixel between them are centred as one block: heights 18 and 15
        // make 34, which leaves 4 px above and below in a 42 px row. updateEditorGeometry()
        // repeats this sum to find the title.
        const int block = body.height() + 1 + caption.height();
        const int top = textRect.top() + (textRect.height() - block) / 2;
        painter->setFont(option.font);
        painter->setPen(primary);
        // The rename field covers the title while it is shown.
        painter->drawText(QRect(textRect.left(), top, textRect.width(), body.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          body.elidedText(title, Qt::ElideRight, textRect.width()));
        painter->setFont(small);
        painter->setPen(secondary);
        painter->drawText(
            QRect(textRect.left(), top + body.height() + 1, textRect.width(), caption.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            caption.elidedText(detail, Qt::ElideRight, textRect.width()));
    } else {
        QFont font = kind == Kind::folderHint ? captionFont(option.font) : option.font;
        if (applied) font.setWeight(QFont::DemiBold);
        // Must come before the eliding below, which measures with the painter's current font; the
        // semibold text of an applied filter is wider than the regular one.
        painter->setFont(font);
        painter->setPen(dimmed ? secondary : primary);
        painter->drawText(
            textRect, Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

// Without a factory there is no editor, and the view opens nothing.
QWidget* SidebarDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    return editorFactory_ ? editorFactory_(parent, index) : nullptr;
}

// Left empty because the field is created with the draft name. The base version would write the
// model's value into it, also when the row's data changes during editing, and overwrite what was
// typed.
void SidebarDelegate::setEditorData(QWidget*, const QModelIndex&) const {}

// The edited name reaches the controller through the field's own signal and callback, so nothing
// is written to the model here.
void SidebarDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void SidebarDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    // A header's own controls (the Smart Filters plus button) take the row.
    if (Kind(index.data(SidebarModel::KindRole).toInt()) == Kind::header) {
        editor->setGeometry(option.rect);
        return;
    }
    // Over the title line, beside the icon.
    const QRect rect = option.rect.adjusted(kPadding, 0, -kPadding, 0);
    // Two pixels left of where paint() starts the title. The field also reaches 2 px above and
    // below the title line, so a body height of 18 makes it 22 px high.
    const int left = rect.left() + kIconSize + kGap - 2;
    const QFontMetrics body(option.font);
    const QFontMetrics caption(captionFont(option.font));
    const int block = body.height() + 1 + caption.height();
    const int top = rect.top() + (rect.height() - block) / 2;
    editor->setGeometry(left, top - 2, rect.right() - left, body.height() + 4);
}

// False passes the event on to the rename field. The base filter would handle Return, Escape, Tab
// and focus loss itself and ask the view to close the editor before the field could report.
bool SidebarDelegate::eventFilter(QObject* object, QEvent* event) {
    if (qobject_cast<RenameField*>(object)) return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace kel
