/*
 * Frames a piece of content under a title row with an optional accessory at its end, and paints
 * the outline behind them. The setters replace the accessory or the content and delete the widget
 * that was there before, so a caller must not go on using a replaced one.
 */
#include "app/history/widgets/InsightPanel.h"

#include <QEvent>
#include <QPainter>

#include "app/history/widgets/InsightStyle.h"

namespace kel {

namespace {

constexpr int kPanelInset = 14;
constexpr int kPanelGap = 10;

}  // namespace

InsightPanel::InsightPanel(const QString& title, QWidget* accessory, QWidget* content,
                           QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)) {
    setObjectName("insightPanel");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    title_->setObjectName("panelTitle");
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(insightFont(font(), InsightFont::headline));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kPanelInset, kPanelInset, kPanelInset, kPanelInset);
    column_->setSpacing(kPanelGap);
    titleRow_ = new QHBoxLayout;
    titleRow_->setContentsMargins(0, 0, 0, 0);
    titleRow_->addWidget(title_);
    titleRow_->addStretch(1);
    column_->addLayout(titleRow_);
    column_->addStretch(1);
    // The setters add to titleRow_ and column_, so both layouts have to be in place first.
    setAccessory(accessory);
    setContent(content);
    setAccessibleName(title);
}

void InsightPanel::setTitle(const QString& title) {
    title_->setText(title);
    setAccessibleName(title);
}

void InsightPanel::setAccessory(QWidget* accessory) {
    // Passing the current accessory again must stop here, or it would be deleted and then added
    // back. Null just removes the old one.
    if (accessory == accessory_) return;
    delete accessory_;
    accessory_ = accessory;
    if (accessory_) titleRow_->addWidget(accessory_, 0, Qt::AlignVCenter);
}

void InsightPanel::setContent(QWidget* content) {
    if (content == content_) return;
    // A deleted widget leaves its layout by itself, so the stretch moves back to index 1, right
    // after the title row at 0, and the insertion below lands between them.
    delete content_;
    content_ = content;
    // Before the stretch that keeps the content at the top.
    if (content_) column_->insertWidget(1, content_);
}

void InsightPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The title has a font of its own, set from the panel's, and would not take on the new size
    // unless it is derived again.
    if (event->type() == QEvent::FontChange)
        title_->setFont(insightFont(font(), InsightFont::headline));
}

void InsightPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintInsightOutline(painter, rect(), palette());
}

}  // namespace kel
