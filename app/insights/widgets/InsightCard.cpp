/*
 * Shows one insight as a card: a painted symbol on the left, with a title, a detail text and an
 * action button stacked beside it. The constructor builds the widgets and layouts once, and
 * setCard fills them, at first and for each later card. The symbol is no widget: paintEvent draws
 * it in a column the layout keeps free, at the place symbolRect works out from the fonts.
 */
#include "app/insights/widgets/InsightCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/history/widgets/InsightStyle.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

constexpr int kCardInset = 12;
constexpr int kSymbolColumn = 24;
constexpr int kCardSymbolGap = 10;
constexpr int kCardTextGap = 4;
constexpr int kAboveButton = 2;

QLabel* cardTextLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text shows characters such as < as they are, where QLabel would otherwise guess
    // whether the text is markup.
    label->setTextFormat(Qt::PlainText);
    // Wrapping gives the label a height for its width.
    label->setWordWrap(true);
    return label;
}

}  // namespace

InsightCard::InsightCard(Insight card, std::string symbol, std::string action,
                         std::function<void()> perform, QWidget* parent)
    : QWidget(parent) {
    setObjectName("insightCard");
    title_ = cardTextLabel(this);
    title_->setObjectName("cardTitle");
    detail_ = cardTextLabel(this);
    detail_->setObjectName("cardDetail");
    detail_->setForegroundRole(QPalette::PlaceholderText);
    button_ = new QPushButton(this);
    button_->setObjectName("cardAction");
    // Reads perform_ at the click, so setCard can change the action without connecting again. An
    // empty function does nothing.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (perform_) perform_();
    });

    texts_ = new QVBoxLayout;
    QVBoxLayout* texts = texts_;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kCardTextGap);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    texts->addSpacing(kAboveButton);
    texts->addWidget(button_, 0, Qt::AlignLeft);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kCardInset, kCardInset, kCardInset, kCardInset);
    row->setSpacing(kCardSymbolGap);
    // The symbol is painted in this column, out of the accessibility tree.
    row->addSpacing(kSymbolColumn);
    row->addLayout(texts, 1);
    applyFonts();
    // Comes last because it writes to the labels, the button and the layouts made above.
    setCard(std::move(card), std::move(symbol), std::move(action), std::move(perform));
}

void InsightCard::setCard(Insight card, std::string symbol, std::string action,
                          std::function<void()> perform) {
    card_ = std::move(card);
    symbol_ = std::move(symbol);
    perform_ = std::move(perform);
    title_->setText(QString::fromStdString(card_.title));
    detail_->setText(QString::fromStdString(card_.detail));
    button_->setText(QString::fromStdString(action));
    setAccessibleName(title_->text());
    // New texts need new heights, also before the card is first shown
    // (when no layout request would reach the nested column).
    texts_->invalidate();
    layout()->invalidate();
    updateGeometry();
    update();
}

// Derives both label fonts from the card's own font, so it has to run again whenever that changes;
// changeEvent sees to it. Only the labels' fonts are set, which sends the card no new FontChange.
void InsightCard::applyFonts() {
    QFont title = font();
    title.setWeight(QFont::DemiBold);
    title_->setFont(title);
    detail_->setFont(insightFont(font(), InsightFont::callout));
}

void InsightCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) applyFonts();
}

QRect InsightCard::symbolRect() const {
    const int size = QFontMetrics(insightFont(font(), InsightFont::title3)).height();
    const int top = kCardInset + (QFontMetrics(title_->font()).height() - size) / 2;
    // Centres the symbol in its column and on the title's first line, but never above the inset.
    // With a size of 20 and a title line of 17, x is 12 + 2 = 14 and top is 12 - 1 = 11, which is
    // raised to 12.
    return {kCardInset + (kSymbolColumn - size) / 2, std::max(kCardInset, top), size, size};
}

void InsightCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintInsightFill(painter, rect(), palette());
    const QRect symbol = symbolRect();
    // The device pixel ratio is passed along so the icon can be rendered for the screen's real
    // resolution.
    painter.drawPixmap(symbol, tintedIcon(symbolIcon(symbol_), symbol.width(), devicePixelRatioF(),
                                          insightAccentColor(palette())));
}

}  // namespace kel
