#include "app/history/widgets/StatTile.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/history/widgets/InsightStyle.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

constexpr int kTileInset = 12;
constexpr int kTileRowGap = 4;
constexpr int kTileLinkGap = 6;
constexpr int kTileSymbolGap = 4;

QFont tileValueFont(const QFont& base) {
    QFont font = insightFont(base, InsightFont::title2);
    font.setWeight(QFont::DemiBold);
    return font;
}

// A link-style button: the link colour of `palette`, no frame, the caption
// size. The colour is written out rather than as palette(link), which a
// style sheet reads once: a palette changed later (a dark theme) kept it.
void styleAsLink(QPushButton* button, const QPalette& palette) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QString("QPushButton { border: none; padding: 0px 2px; color: %1; }"
                "QPushButton:hover, QPushButton:focus { text-decoration: underline; }")
            .arg(palette.color(QPalette::Link).name()));
}

}  // namespace

struct StatTile::Rows {
    QRect caption, value, third;
    int height = 0;
};

StatTile::StatTile(Content content, QWidget* parent)
    : QWidget(parent), action_(new QPushButton(this)) {
    setObjectName("statTile");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    styleAsLink(action_, palette());
    action_->setObjectName("tileAction");
    connect(action_, &QPushButton::clicked, this, [this] {
        if (content_.action && content_.action->run) content_.action->run();
    });
    setContent(std::move(content));
}

void StatTile::setContent(Content content) {
    content_ = std::move(content);
    action_->setFont(insightFont(font(), InsightFont::caption));
    action_->setVisible(content_.action.has_value());
    if (content_.action) action_->setText(QString::fromStdString(content_.action->title));
    updateAccessibility();
    updateGeometry();
    layOutAction();
    update();
}

void StatTile::updateAccessibility() {
    QString name =
        QString::fromStdString(content_.title) + ", " + QString::fromStdString(content_.value);
    if (content_.detail) name += ", " + QString::fromStdString(*content_.detail);
    setAccessibleName(name);
}

StatTile::Rows StatTile::rows() const {
    const QFontMetrics callout(insightFont(font(), InsightFont::callout));
    const QFontMetrics value(tileValueFont(font()));
    const QFontMetrics caption(insightFont(font(), InsightFont::caption));
    const int inner = std::max(0, width() - 2 * kTileInset);
    Rows r;
    int y = kTileInset;
    r.caption = QRect(kTileInset, y, inner, callout.height());
    y += callout.height() + kTileRowGap;
    r.value = QRect(kTileInset, y, inner, value.height());
    y += value.height();
    if (content_.detail || content_.action) {
        int third = caption.height();
        if (content_.action) third = std::max(third, action_->sizeHint().height());
        y += kTileRowGap;
        r.third = QRect(kTileInset, y, inner, third);
        y += third;
    }
    r.height = std::max(kMinimumHeight, y + kTileInset);
    return r;
}

double StatTile::valueScale() const {
    const QString text = QString::fromStdString(content_.value);
    QFont font = tileValueFont(this->font());
    const double size = font.pointSizeF();
    const double room = std::max(0, width() - 2 * kTileInset);
    const double wanted = QFontMetricsF(font).horizontalAdvance(text);
    if (wanted <= room || wanted <= 0) return 1;
    // Text does not scale quite in proportion to its size: from the
    // proportional guess, smaller steps until it fits or reaches 70 %.
    for (double scale = std::max(kSmallestValueScale, room / wanted);; scale -= 0.01) {
        scale = std::max(scale, kSmallestValueScale);
        font.setPointSizeF(size * scale);
        if (scale <= kSmallestValueScale || QFontMetricsF(font).horizontalAdvance(text) <= room)
            return scale;
    }
}

bool StatTile::valueElided() const {
    QFont font = tileValueFont(this->font());
    font.setPointSizeF(font.pointSizeF() * valueScale());
    return QFontMetricsF(font).horizontalAdvance(QString::fromStdString(content_.value)) >
           std::max(0, width() - 2 * kTileInset);
}

QSize StatTile::sizeHint() const {
    const QFontMetricsF value(tileValueFont(font()));
    const int wide = std::max(
        140, int(std::ceil(value.horizontalAdvance(QString::fromStdString(content_.value)))) +
                 2 * kTileInset);
    return {wide, rows().height};
}

QSize StatTile::minimumSizeHint() const {
    return {2 * kTileInset + 40, rows().height};
}

void StatTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutAction();
}

void StatTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) styleAsLink(action_, palette());
    if (event->type() == QEvent::FontChange) {
        action_->setFont(insightFont(font(), InsightFont::caption));
        updateGeometry();
        layOutAction();
    }
}

void StatTile::layOutAction() {
    if (!content_.action) return;
    const Rows r = rows();
    const QSize hint = action_->sizeHint();
    const int w = std::min(hint.width(), r.third.width());
    action_->setGeometry(r.third.right() + 1 - w, r.third.center().y() - hint.height() / 2 + 1, w,
                         hint.height());
}

void StatTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();
    paintInsightFill(painter, rect(), colors);
    const Rows r = rows();

    // The symbol and the caption.
    const QFont callout = insightFont(font(), InsightFont::callout);
    const int symbol = QFontMetrics(callout).height() - 2;
    const QRect symbolRect(r.caption.left(), r.caption.center().y() - symbol / 2 + 1, symbol,
                           symbol);
    painter.drawPixmap(symbolRect, tintedIcon(symbolIcon(content_.symbol), symbol,
                                              devicePixelRatioF(), insightSecondaryColor(colors)));
    painter.setFont(callout);
    painter.setPen(insightSecondaryColor(colors));
    const QRect title = r.caption.adjusted(symbol + kTileSymbolGap, 0, 0, 0);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(QString::fromStdString(content_.title),
                                                      Qt::ElideRight, title.width()));

    // The figure: smaller before it is cut.
    QFont value = tileValueFont(font());
    value.setPointSizeF(value.pointSizeF() * valueScale());
    painter.setFont(value);
    painter.setPen(colors.color(QPalette::WindowText));
    painter.drawText(r.value, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(QString::fromStdString(content_.value),
                                                      Qt::ElideRight, r.value.width()));

    // The detail, cut in the middle, beside the link.
    if (content_.detail) {
        QRect detail = r.third;
        if (content_.action) detail.setRight(action_->geometry().left() - kTileLinkGap);
        painter.setFont(insightFont(font(), InsightFont::caption));
        painter.setPen(insightSecondaryColor(colors));
        painter.drawText(detail, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(QString::fromStdString(*content_.detail),
                                                          Qt::ElideMiddle, detail.width()));
    }
}

}  // namespace kel
