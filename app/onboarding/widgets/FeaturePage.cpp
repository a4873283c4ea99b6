/*
 * Builds an introduction page with a text column on the left and an illustrated card on the right,
 * and animates their entrance. The layout places the texts and an empty slot, while the card
 * itself floats over that slot so that it can move without disturbing the layout. An
 * AppearanceSequence calls advanced() with the time, which sets the card's position and the
 * opacities from their tracks. The page paints the card's shadows itself, from the card's current
 * place and the same track.
 */
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/onboarding/IntroMotions.h"
#include "app/onboarding/widgets/AppearanceSequence.h"
#include "app/onboarding/widgets/IntroPages.h"
#include "app/onboarding/widgets/IntroPainting.h"
#include "app/onboarding/widgets/IntroPictures.h"
#include "app/onboarding/widgets/IntroText.h"

namespace kel {
namespace {

constexpr int kTextColumnWidth = 320;
constexpr int kPointBarWidth = 10;
constexpr int kPointSpacing = 11;

// Measuring and painting both take the font from here, so the line breaks and the height agree
// with what is drawn.
QFont pointFont() {
    return introFont(14.5);
}

// The lines of a bullet point's text in `width`: each line's text and
// its baseline; `height` is the whole height.
std::vector<std::pair<QString, double>> pointLines(const QString& text, double width,
                                                   double* height) {
    std::vector<std::pair<QString, double>> lines;
    QTextLayout layout(text, pointFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides where the line breaks, so it has to be set before the line's text
        // range and height are read.
        line.setLineWidth(width);
        lines.emplace_back(text.mid(line.textStart(), line.textLength()).trimmed(),
                           y + line.ascent());
        y += line.height();
    }
    layout.endLayout();
    *height = y;
    return lines;
}

// Sets a widget's opacity through an effect, dropped again once opaque.
void setWidgetOpacity(QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1) {
        // Removing the effect also deletes it, and spares an opaque widget the detour through an
        // offscreen image.
        if (effect) widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::max(0.0, opacity));
}

}  // namespace

// The fixed size comes from sizeHint(), which measures text_ and width_, so both have to be set by
// then.
IntroPoint::IntroPoint(const QString& text, int width, QWidget* parent)
    : QWidget(parent), text_(text), width_(width) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
    setFixedSize(sizeHint());
}

void IntroPoint::setOpacity(double opacity) {
    // This runs for every point at each tick, so an unchanged value causes no repaint.
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

QSize IntroPoint::sizeHint() const {
    double height = 0;
    // In a column of 320 the text gets 320 - 10 - 11 = 299. paintEvent() has to use the same
    // width, or the lines would break differently from the measured height.
    pointLines(text_, width_ - kPointBarWidth - kPointSpacing, &height);
    return QSize(width_, int(std::ceil(height)));
}

void IntroPoint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(opacity_, 0.0, 1.0));
    double height = 0;
    const auto lines = pointLines(text_, width_ - kPointBarWidth - kPointSpacing, &height);
    if (lines.empty()) return;
    // The bar's middle sits 4 above the first line's baseline.
    const double firstBaseline = lines.front().second;
    fillRounded(painter, QRectF(0, firstBaseline - 4 - 1, kPointBarWidth, 2), 1, introAccent());
    painter.setFont(pointFont());
    painter.setPen(faded(introInk(palette(), IntroInk::primary), 0.85));
    for (const auto& [line, baseline] : lines)
        painter.drawText(QPointF(kPointBarWidth + kPointSpacing, baseline), line);
}

// The picture is a child that fills the card, so it is painted over the card's background and
// border.
IntroCard::IntroCard(IntroPage::Illustration illustration, bool reduceMotion, QWidget* parent)
    : QWidget(parent), content_(makeIntroPicture(illustration, reduceMotion, this)) {
    setObjectName("introCard");
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pictures are for the eye alone.
    setAccessibleName(QString());
    content_->setGeometry(rect());
}

void IntroCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    content_->setGeometry(rect());
}

void IntroCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillRounded(painter, QRectF(rect()), 12, card::background());
    strokeRoundedInside(painter, QRectF(rect()), 12, 1, card::white(0.08));
}

// Stretches above and below centre the row vertically. The points and their entrance tracks are
// kept in two lists with matching indexes, and advanced() relies on that.
FeaturePage::FeaturePage(const IntroPage& page, bool reduceMotion, QWidget* parent)
    : IntroPageView(parent), cardEntrance_(intro::cardEntrance(reduceMotion)) {
    setObjectName("featurePage");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(56, 0, 56, 0);
    outer->setSpacing(0);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(48);
    auto* textColumn = new QWidget(this);
    textColumn->setFixedWidth(kTextColumnWidth);
    auto* text = new QVBoxLayout(textColumn);
    text->setSpacing(0);
    text->setContentsMargins(0, 0, 0, 0);
    auto* eyebrow = new IntroText(QString::fromStdString(page.eyebrow).toUpper(),
                                  introFont(11.5, QFont::Bold, 1.5), IntroInk::accent, textColumn);
    eyebrow->setObjectName("eyebrow");
    text->addWidget(eyebrow);
    text->addSpacing(12);
    auto* title = new IntroText(QString::fromStdString(page.title),
                                introFont(32, QFont::Bold, -0.6), IntroInk::primary, textColumn);
    title->setObjectName("title");
    title->setWrapping(0, kTextColumnWidth);
    text->addWidget(title);
    text->addSpacing(14);
    auto* body = new IntroText(QString::fromStdString(page.body), introFont(16),
                               IntroInk::secondary, textColumn);
    body->setObjectName("body");
    body->setWrapping(3, kTextColumnWidth);
    text->addWidget(body);
    text->addSpacing(24);
    for (size_t n = 0; n < page.points.size(); ++n) {
        if (n > 0) text->addSpacing(10);
        auto* point =
            new IntroPoint(QString::fromStdString(page.points[n]), kTextColumnWidth, textColumn);
        points_.push_back(point);
        pointEntrances_.push_back(intro::pointEntrance(intro::pointDelay(int(n)), reduceMotion));
        text->addWidget(point);
    }
    row->addWidget(textColumn, 0, Qt::AlignVCenter);
    // The card keeps this place; it is laid over it, lower while it enters.
    cardSlot_ = new QWidget(this);
    cardSlot_->setFixedSize(IntroCard::kWidth, IntroCard::kHeight);
    cardSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(cardSlot_, 0, Qt::AlignVCenter);
    outer->addLayout(row);
    outer->addStretch(1);
    // The card is in no layout, so nothing but advanced() moves it. It is created after the slot
    // and the text column and therefore lies above them.
    card_ = new IntroCard(page.illustration, reduceMotion, this);

    // The sequence lasts until the latest track ends; a shorter one would stop the clock with the
    // last points still partly transparent.
    double end = cardEntrance_.end();
    for (const Track& entrance : pointEntrances_) end = std::max(end, entrance.end());
    sequence_ = new AppearanceSequence(this, end, [this](double s) { advanced(s); });
    // Puts everything in its starting state, since no tick comes before the page is first shown.
    advanced(0);
}

void FeaturePage::resizeEvent(QResizeEvent* event) {
    IntroPageView::resizeEvent(event);
    // Brings the slot's geometry up to date first, because the card is placed from it.
    layout()->activate();
    advanced(sequence_->seconds());
}

void FeaturePage::advanced(double seconds) {
    // At 0 the card sits the full drop below its slot, at 0.25 three quarters of it, and at 1
    // exactly on it. The position uses the unclamped value, so anything above 1 would lift the
    // card past the slot.
    const double card = cardEntrance_.at(seconds);
    card_->move(cardSlot_->geometry().topLeft() +
                QPoint(0, int(std::lround(intro::kEntranceDrop * (1 - card)))));
    setWidgetOpacity(card_, std::clamp(card, 0.0, 1.0));
    for (size_t n = 0; n < points_.size(); ++n)
        points_[n]->setOpacity(pointEntrances_[n].at(seconds));
    // The shadows belong to the page, so the page has to repaint when the card moves or fades.
    update();
}

// The shadows reach beyond the card's edges, where the card itself can't paint.
void FeaturePage::paintEvent(QPaintEvent*) {
    // The card's two shadows, under it wherever it is.
    QPainter painter(this);
    const double opacity = std::clamp(cardEntrance_.at(sequence_->seconds()), 0.0, 1.0);
    if (opacity <= 0) return;
    painter.setOpacity(opacity);
    const QRectF card(card_->geometry());
    drawBoxShadow(painter, card, 12, 26, 14, QColor::fromRgbF(0, 0, 0, 0.22f));
    drawBoxShadow(painter, card, 12, 2, 1, QColor::fromRgbF(0, 0, 0, 0.1f));
}

}  // namespace kel
