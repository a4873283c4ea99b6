#include "app/window/widgets/UpdatingIndicatorView.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

namespace kel {

namespace {

constexpr int kTopPadding = 34;

}  // namespace

UpdatingCapsule::UpdatingCapsule(QWidget* parent) : QWidget(parent) {
    setObjectName("updatingCapsule");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(8);
    auto* spinner = new QProgressBar(this);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(28, 6);
    label_ = new QLabel(this);
    QFont medium = label_->font();
    medium.setWeight(QFont::Medium);
    label_->setFont(medium);
    row->addWidget(spinner);
    row->addWidget(label_);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 38));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);
}

void UpdatingCapsule::setText(const QString& text) {
    label_->setText(text);
    setAccessibleName(text);
    adjustSize();
}

void UpdatingCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(box, radius, radius);
}

UpdatingIndicatorView::UpdatingIndicatorView(QWidget* content, UpdatingIndicator& indicator)
    : QObject(content), content_(content), indicator_(indicator) {
    dim_ = new QGraphicsOpacityEffect(content_);
    dim_->setOpacity(1.0);
    content_->setGraphicsEffect(dim_);
    // The capsule is a sibling above the content, so the dimming leaves it
    // at full strength.
    capsule_ = new UpdatingCapsule(content_->parentWidget());
    capsule_->hide();
    content_->installEventFilter(this);
    connect(&indicator_, &UpdatingIndicator::shownChanged, this, &UpdatingIndicatorView::update);
    connect(&indicator_, &UpdatingIndicator::textChanged, this, &UpdatingIndicatorView::update);
    update();
}

double UpdatingIndicatorView::contentOpacity() const {
    return dim_->opacity();
}

bool UpdatingIndicatorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return false;
}

void UpdatingIndicatorView::update() {
    const bool shown = indicator_.isShown();
    dim_->setOpacity(shown ? UpdatingIndicator::kDimmedOpacity : 1.0);
    capsule_->setText(QString::fromStdString(indicator_.text()));
    capsule_->setVisible(shown);
    if (shown) {
        place();
        capsule_->raise();
    }
}

void UpdatingIndicatorView::place() {
    const QRect area = content_->geometry();
    const QSize size = capsule_->sizeHint();
    capsule_->setGeometry(area.x() + (area.width() - size.width()) / 2, area.y() + kTopPadding,
                          size.width(), size.height());
}

}  // namespace kel
