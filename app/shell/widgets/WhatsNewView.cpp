/*
 * Lays out a fixed-size page: a scrolling column with a header, the card rows and a closing line,
 * above a footer with one button. The other-apps row is added to the same rows layout after
 * construction, once there are apps to show. The background is derived from the palette of the
 * parent and worked out again when the palette or the parent changes. The keys that close the
 * window go through the footer button's click, so the close callback is reached by a single path.
 */
#include "app/shell/widgets/WhatsNewView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shell/AuxiliaryWindowSettings.h"
#include "app/shell/widgets/ShellIcons.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {
namespace {

// A spacing of 0 leaves the base font's letter spacing as it is; other values are pixels added
// between letters, and negative ones tighten the text.
QFont whatsNewFont(const QFont& base, int pixels, QFont::Weight weight, qreal spacing = 0) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QLabel* whatsNewText(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps QLabel from guessing at markup, so a card's text with angle brackets shows
    // as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Clicks pass through the label to the widget beneath, so a press on a row's text reaches the
    // row's button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Gives the widget the placeholder colour as its text colour. The opacity multiplies the alpha
// already there: an alpha of 0.5 with an opacity of 0.5 gives 0.25. The disabled group keeps its
// own colour.
void whatsNewSecondary(QWidget* widget, qreal opacity = 1) {
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        QColor color = palette.color(group, QPalette::PlaceholderText);
        color.setAlphaF(color.alphaF() * opacity);
        palette.setColor(group, QPalette::WindowText, color);
    }
    widget->setPalette(palette);
}

void whatsNewColour(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// A divider, indented from the leading edge.
QWidget* whatsNewDivider(int indent, QWidget* parent) {
    // The line sits in a holder because the indent is a layout margin, which leaves the line
    // itself free to stretch.
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, 0, 0);
    auto* line = new QFrame(holder);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    row->addWidget(line);
    return holder;
}

// The card's tag: capitals in the accent inside a thin accent outline.
class WhatsNewTag : public QLabel {
  public:
    WhatsNewTag(const QString& tag, QWidget* parent) : QLabel(tag.toUpper(), parent) {
        setTextFormat(Qt::PlainText);
        setFont(whatsNewFont(font(), 10, QFont::Bold, 0.7));
        setContentsMargins(5, 1, 5, 1);
        whatsNewColour(this, WhatsNewView::accent());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A fixed size keeps the outline close around the text instead of letting the row's layout
        // stretch it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor outline = WhatsNewView::accent();
        outline.setAlphaF(0.4f);
        painter.setPen(QPen(outline, 0.75));
        // The inset of 0.375 is half the pen's width of 0.75, so the whole stroke falls inside the
        // widget and isn't clipped at its edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375), 4, 4);
        // The label's own painting opens another painter on this widget, and two can't be active
        // on it at once. The text therefore comes after the outline.
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

QColor WhatsNewView::accent() {
    return QColor::fromRgbF(0.165f, 0.42f, 0.89f);
}

WhatsNewRow::WhatsNewRow(const WhatsNew::Card& card, bool showsChevron, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(showsChevron ? "otherApps" : "card");
    // The button's text isn't drawn by paintEvent; what shows is the title label made below.
    setText(QString::fromStdString(card.title));
    setAccessibleName(QString::fromStdString(card.title));
    setAccessibleDescription(QString::fromStdString(card.detail));
    // A card only informs, so it stays out of the tab order. The row with the chevron opens
    // something and must be reachable from the keyboard.
    setFocusPolicy(showsChevron ? Qt::StrongFocus : Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 13, 0, 13);
    row->setSpacing(14);
    auto* icon = new QLabel(this);
    icon->setFixedWidth(22);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    icon->setPixmap(
        tintedIcon(shellIcon(card.icon), 17, devicePixelRatioF(), WhatsNewView::accent()));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = whatsNewText(QString::fromStdString(card.title),
                               whatsNewFont(font(), 15, QFont::DemiBold), this);
    title->setObjectName("title");
    titleRow->addWidget(title);
    if (!card.tag.empty()) {
        auto* tag = new WhatsNewTag(QString::fromStdString(card.tag), this);
        tag->setObjectName("tag");
        titleRow->addWidget(tag, 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, which keeps the title and its tag together at the leading
    // edge.
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* detail = whatsNewText(QString::fromStdString(card.detail),
                                whatsNewFont(font(), 13, QFont::Normal), this);
    detail->setObjectName("detail");
    detail->setWordWrap(true);
    whatsNewSecondary(detail);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    if (showsChevron) {
        auto* chevron = new QLabel(this);
        QColor tertiary = palette().color(QPalette::PlaceholderText);
        tertiary.setAlphaF(tertiary.alphaF() * 0.7f);
        chevron->setPixmap(tintedIcon(shellIcon("go-next"), 12, devicePixelRatioF(), tertiary));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    row_ = row;
}

QSize WhatsNewRow::sizeHint() const {
    return row_->sizeHint();
}

QSize WhatsNewRow::minimumSizeHint() const {
    return row_->minimumSize();
}

// The detail wraps, so a narrower row needs more lines and a greater height. The layout's answer
// includes the margins of 13 above and below.
int WhatsNewRow::heightForWidth(int width) const {
    return row_->totalHeightForWidth(width);
}

// Draws nothing but the focus ring, since the icon and texts are child widgets that paint
// themselves. The inset of 1 leaves room for half of the 1.5 wide pen.
void WhatsNewRow::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(WhatsNewView::accent(), 1.5));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

WhatsNewView::WhatsNewView(WhatsNew::Release release, std::function<void()> close, QWidget* parent)
    : QWidget(parent), release_(std::move(release)) {
    setObjectName("whatsNew");
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so long text wraps and the column grows downwards,
    // where it can scroll.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(32, 28, 32, 20);
    stack->setSpacing(0);

    // The header: the icon beside the version and the headline.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* icon = new QLabel(page);
    icon->setObjectName("appIcon");
    icon->setFixedSize(52, 52);
    icon->setPixmap(QIcon::fromTheme("kelvane", QIcon(":/kelvane/shell/kelvane.svg"))
                        .pixmap(QSize(52, 52), devicePixelRatioF()));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    // The capitals are applied to the finished string: a version of "4.0" reads "VERSION 4.0".
    auto* version = whatsNewText(QString::fromStdString("Version " + release_.version).toUpper(),
                                 whatsNewFont(font(), 11, QFont::Bold, 1.4), page);
    version->setObjectName("version");
    whatsNewColour(version, accent());
    titles->addWidget(version);
    auto* headline = whatsNewText(QString::fromStdString(release_.headline),
                                  whatsNewFont(font(), 26, QFont::Bold, -0.5), page);
    headline->setObjectName("headline");
    titles->addWidget(headline);
    header->addLayout(titles, 1);
    stack->addLayout(header);

    auto* subtitle = whatsNewText(QString::fromStdString(release_.subtitle),
                                  whatsNewFont(font(), 14, QFont::Normal), page);
    subtitle->setObjectName("subtitle");
    subtitle->setWordWrap(true);
    subtitle->setContentsMargins(0, 14, 0, 18);
    whatsNewSecondary(subtitle);
    stack->addWidget(subtitle);

    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    for (size_t i = 0; i < release_.cards.size(); ++i) {
        // Dividers go between rows, so three cards get two. The indent of 36 is the icon's width
        // of 22 plus the row's spacing of 14, which starts the line where the text starts.
        if (i > 0) rows_->addWidget(whatsNewDivider(36, page));
        rows_->addWidget(new WhatsNewRow(release_.cards[i], false, page));
    }
    stack->addLayout(rows_);

    auto* thanks =
        whatsNewText("Thanks for using Kelvane.", whatsNewFont(font(), 11, QFont::Normal), page);
    thanks->setObjectName("thanks");
    thanks->setAlignment(Qt::AlignHCenter);
    thanks->setContentsMargins(0, 18, 0, 0);
    whatsNewSecondary(thanks);
    stack->addWidget(thanks);
    // When the content is shorter than the viewport, the spare height gathers below the last line
    // instead of spreading the rows apart.
    stack->addStretch(1);
    scroll->setWidget(page);
    column->addWidget(scroll, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 12);
    footer->addStretch(1);
    continue_ = new QPushButton("Continue", this);
    continue_->setObjectName("continue");
    continue_->setDefault(true);
    continue_->setAutoDefault(true);
    continue_->setMinimumHeight(continue_->sizeHint().height() + 6);
    continue_->setMinimumWidth(continue_->sizeHint().width() + 24);
    QPalette prominent = continue_->palette();
    prominent.setColor(QPalette::Button, accent());
    prominent.setColor(QPalette::ButtonText, Qt::white);
    continue_->setPalette(prominent);
    footer->addWidget(continue_);
    column->addLayout(footer);
    // The callback moves into the connection, which lives as long as the button and this view. An
    // empty one is accepted and makes the click do nothing.
    connect(continue_, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close) close();
    });
    // Focus given to the view lands on the button.
    setFocusProxy(continue_);
    applyBackground();
}

// Takes effect once: a later call, or one with an empty list, changes nothing, and the first
// callback stays in place. The row joins the end of the cards, above the closing line.
void WhatsNewView::setOtherApps(const OtherAppsList& apps, std::function<void()> openMoreApps) {
    if (otherApps_ || apps.apps.empty()) return;
    // The rows layout is nested in the page's layout, so its parent widget is the page and the new
    // widgets scroll with the cards.
    QWidget* page = rows_->parentWidget();
    otherAppsDivider_ = whatsNewDivider(36, page);
    rows_->addWidget(otherAppsDivider_);
    // The empty last field is the tag, so this row gets no outlined label.
    const WhatsNew::Card card{"view-app-grid", "More apps by " + apps.maker,
                              "Other handy computer utilities for files and text.", ""};
    otherApps_ = new WhatsNewRow(card, true, page);
    rows_->addWidget(otherApps_);
    connect(otherApps_, &QAbstractButton::clicked, this, [open = std::move(openMoreApps)] {
        if (open) open();
    });
}

void WhatsNewView::applyBackground() {
    // Chosen by the lightness of the window colour this view would inherit,
    // not of its own (which this sets).
    const QPalette inherited =
        parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    const SrgbColor c = whatsNewBackgroundColor(inherited.color(QPalette::Window).lightness());
    QPalette own = palette();
    own.setColor(QPalette::Window, QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)));
    // Setting the palette delivers a PaletteChange at once, and changeEvent would call back into
    // this method without the flag.
    applyingBackground_ = true;
    setPalette(own);
    applyingBackground_ = false;
}

void WhatsNewView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new parent counts as well, because the background is chosen from the parent's window
    // colour.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) &&
        !applyingBackground_)
        applyBackground();
}

}  // namespace kel

namespace kel {

// Return and Enter press the default button wherever the focus is in the
// window (a focused button takes them itself); Escape closes the window as
// it closes About.
void WhatsNewView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        continue_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kel
