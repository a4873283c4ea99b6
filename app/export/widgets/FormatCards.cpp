/*
 * Draws and runs the grid of format cards, of which one is shown as chosen. The words and icon of
 * a card come from lookups by kind, and the card measures and paints itself from them. The grid
 * owns the choice: a click goes through setSelection, which rewrites the checked state of the
 * cards, and then emits chosen. Arrow keys are caught by an event filter and move the focus
 * without choosing. The numeric value of a kind serves as array slot, grid position and keyboard
 * index alike.
 */
#include "app/export/widgets/FormatCards.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

// The bundled icons live in this static library; the registration must be
// named from code the program links, or the linker leaves them out.
static void registerExportIcons() {
    // Called from outside the namespace because the macro declares the resource's initializer,
    // which inside kel would be sought under the wrong name and fail to link.
    Q_INIT_RESOURCE(ExportIcons);
}

namespace kel {
namespace {

struct FormatCardIcon {
    const char* themeName;
    const char* resource;
};

FormatCardIcon formatCardIconNames(ExportKind kind) {
    switch (kind) {
        case ExportKind::xlsx:
            return {"x-office-spreadsheet", ":/kelvane/export/table-fill.svg"};
        case ExportKind::csv:
        case ExportKind::tsv:
            return {"text-csv", ":/kelvane/export/table.svg"};
        case ExportKind::json:
            return {"application-json", ":/kelvane/export/braces.svg"};
        case ExportKind::markdown:
            return {"text-markdown", ":/kelvane/export/text-left.svg"};
        case ExportKind::html:
            return {"text-html", ":/kelvane/export/globe.svg"};
        case ExportKind::pdf:
            return {"application-pdf", ":/kelvane/export/document.svg"};
        case ExportKind::contactSheet:
            return {"image-x-generic", ":/kelvane/export/photos.svg"};
    }
    // Reached just for a value outside the enumerators; with no default case, compilers can still
    // warn about a kind left out above.
    return {"text-x-generic", ":/kelvane/export/document.svg"};
}

}  // namespace

FormatCardText formatCardText(ExportKind kind) {
    switch (kind) {
        case ExportKind::xlsx:
            return {"Excel", "Workbook with thumbnails, links and totals"};
        case ExportKind::csv:
            return {"CSV", "Comma-separated, for any spreadsheet"};
        case ExportKind::tsv:
            return {"TSV", "Tab-separated text"};
        case ExportKind::json:
            return {"JSON", "Structured data for scripts"};
        case ExportKind::markdown:
            return {"Markdown", "A table for notes and docs"};
        case ExportKind::html:
            return {"HTML", "A sortable web page"};
        case ExportKind::pdf:
            return {"PDF", "A paginated table, ready to print"};
        case ExportKind::contactSheet:
            return {"Contact Sheet", "Thumbnails with captions, as PDF"};
    }
    return {"", ""};
}

QIcon formatCardIcon(ExportKind kind) {
    // The static makes registration happen once, at the first request for an icon and before a
    // bundled path is opened.
    static const bool registered = (registerExportIcons(), true);
    (void)registered;
    const FormatCardIcon names = formatCardIconNames(kind);
    return QIcon::fromTheme(QString::fromLatin1(names.themeName),
                            QIcon(QString::fromLatin1(names.resource)));
}

FormatCard::FormatCard(ExportKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    const FormatCardText words = formatCardText(kind);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // A string_view promises no terminating zero, so the length is passed along.
    setText(QString::fromUtf8(words.title.data(), qsizetype(words.title.size())));
    setAccessibleName(text());
    // The description is kept here alone: heightForWidth and paintEvent read it back, so changing
    // it also changes the card's drawn text and height.
    setAccessibleDescription(
        QString::fromUtf8(words.description.data(), qsizetype(words.description.size())));
    setToolTip(accessibleDescription());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont FormatCard::titleFont() const {
    QFont font = this->font();
    font.setBold(true);
    return font;
}

QFont FormatCard::captionFont() const {
    QFont font = this->font();
    // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead, to
    // no less than 8: 10 pixels give 8.5, cut to 8.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    else
        font.setPixelSize(std::max(8, int(font.pixelSize() * 0.85)));
    return font;
}

int FormatCard::heightForWidth(int width) const {
    const QFontMetrics title(titleFont());
    const QFontMetrics caption(captionFont());
    // Must match the text width in paintEvent: a card 180 wide leaves 180 - 20 - 28 - 10 = 122.
    // The floor of 10 keeps the wrapping width positive on very narrow cards.
    const int textWidth = std::max(10, width - 2 * kPadding - kIconFrame - 10);
    // Two lines of description at most, always at their full height.
    const QRect wrapped = caption.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap,
                                               accessibleDescription());
    // Counts the wrapped lines and clamps them to one or two. With a title 17 high and lines of
    // 14, two lines give 20 + 17 + 2 + 28 = 67, while one gives 53 and kMinimumHeight raises it to
    // 62.
    const int lines =
        std::min(2, std::max(1, wrapped.height() / std::max(1, caption.lineSpacing())));
    const int height = 2 * kPadding + title.height() + 2 + lines * caption.lineSpacing();
    return std::max(kMinimumHeight, height);
}

QSize FormatCard::sizeHint() const {
    return QSize(180, heightForWidth(180));
}

QSize FormatCard::minimumSizeHint() const {
    // The width may shrink to almost nothing, but the height is taken at 140, where the text has
    // 82 to wrap in.
    return QSize(10, heightForWidth(140));
}

void FormatCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool selected = isChecked();
    const QColor tint = pal.color(QPalette::Highlight);

    // The card: tinted when chosen, a faint fill otherwise, stroked inside its edge.
    const qreal stroke = selected ? 2 : 1;
    // A pen is centred on its path, so the box is inset by half the stroke; otherwise the outer
    // half would be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    QColor fill = selected ? tint : pal.color(QPalette::WindowText);
    fill.setAlphaF(selected ? 0.12 : 0.04);
    painter.fillPath(shape, fill);
    QColor edge = selected ? tint : pal.color(QPalette::Mid);
    painter.setPen(QPen(edge, stroke));
    painter.drawPath(shape);
    if (hasFocus() && !selected) {
        QColor focus = tint;
        focus.setAlphaF(0.6);
        painter.setPen(QPen(focus, 1.5, Qt::DashLine));
        painter.drawPath(shape);
    }

    // The icon, in the highlight colour when chosen, muted otherwise.
    const int iconSide = 22;
    // Centres the icon across its frame: 10 + (28 - 22) / 2 puts it at x = 13.
    const QRect iconRect(kPadding + (kIconFrame - iconSide) / 2, kPadding, iconSide, iconSide);
    QPixmap icon = formatCardIcon(kind_).pixmap(QSize(iconSide, iconSide), devicePixelRatioF());
    {
        // SourceIn keeps the icon's transparency and replaces its colours, so a many-coloured
        // theme icon becomes a flat silhouette. The inner scope ends this painter before the
        // pixmap is drawn.
        QPainter tinting(&icon);
        tinting.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor ink = selected ? tint : pal.color(QPalette::PlaceholderText);
        tinting.fillRect(icon.rect(), ink);
    }
    painter.drawPixmap(iconRect, icon);

    // The title, and the description below it on at most two lines.
    const int textX = kPadding + kIconFrame + 10;
    const int textWidth = width() - textX - kPadding;
    painter.setPen(pal.color(QPalette::WindowText));
    painter.setFont(titleFont());
    const QFontMetrics title(titleFont());
    painter.drawText(QRect(textX, kPadding, textWidth, title.height()),
                     Qt::AlignLeft | Qt::AlignTop,
                     title.elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(captionFont());
    painter.setPen(pal.color(QPalette::PlaceholderText));
    const QFontMetrics caption(captionFont());
    // The rectangle is two lines high and clips whatever wraps beyond it, in step with the limit
    // in heightForWidth.
    painter.drawText(
        QRect(textX, kPadding + title.height() + 2, textWidth, 2 * caption.lineSpacing()),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, accessibleDescription());
}

FormatCards::FormatCards(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kSpacing);
    grid->setVerticalSpacing(kSpacing);
    for (ExportKind kind : kAllExportKinds) {
        auto* card = new FormatCard(kind, this);
        cards_[size_t(kind)] = card;
        // Kinds must be numbered 0 to 7 to fit the eight slots; kind 5 lands in row 1, column 1.
        // Renumbering them rearranges the cards.
        const int index = int(kind);
        grid->addWidget(card, index / kColumns, index % kColumns);
        card->installEventFilter(this);
        // The selection is updated before the signal, so a receiver that asks selection() gets the
        // new kind. Clicking the chosen card emits again.
        connect(card, &QAbstractButton::clicked, this, [this, kind] {
            setSelection(kind);
            emit chosen(kind);
        });
    }
    for (int column = 0; column < kColumns; ++column) grid->setColumnStretch(column, 1);
    setSelection(selection_);
}

void FormatCards::setSelection(ExportKind kind) {
    selection_ = kind;
    // The cards override nextCheckState to do nothing, so a click alone never toggles them; this
    // loop is what keeps one card checked.
    for (FormatCard* card : cards_) card->setChecked(card->kind() == kind);
}

bool FormatCards::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* card = qobject_cast<FormatCard*>(watched);
    if (!card) return false;
    const int index = int(card->kind());
    int next = index;
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
            next = index - 1;
            break;
        case Qt::Key_Right:
            next = index + 1;
            break;
        case Qt::Key_Up:
            next = index - kColumns;
            break;
        case Qt::Key_Down:
            next = index + kColumns;
            break;
        default:
            // Other keys, Space among them, go on to the card itself.
            return false;
    }
    // Left and Right run on across the row break, so Right from 3 reaches 4; Down from 5 gives 9,
    // which is out of range, and the focus stays. The key is consumed either way, which keeps the
    // button's own arrow handling from moving the focus too.
    if (next >= 0 && next < int(cards_.size())) cards_[size_t(next)]->setFocus(Qt::TabFocusReason);
    return true;
}

}  // namespace kel
