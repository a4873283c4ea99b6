/*
 * Lays two siblings over a content widget, a translucent veil and above it a text capsule, and
 * keeps them in step with an UpdatingIndicator. The indicator's two signals lead to update(),
 * which copies text and visibility across, places both widgets and raises them. An event filter on
 * the content calls place() again when the content moves or resizes. The content needs its parent
 * before the view is built, since the veil and capsule are created in that parent and share its
 * coordinates.
 */
#include "app/window/widgets/UpdatingIndicatorView.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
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
    // An equal minimum and maximum put QProgressBar in its busy state, which moves without showing
    // a percentage.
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
    // Half a pixel in on each side, so the 1 px border is centred within the edge pixels instead
    // of being cut in half by the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(box, radius, radius);
}

DimVeil::DimVeil(QWidget* parent) : QWidget(parent) {
    // Clicks and scrolling pass through to the content, which stays usable while dimmed.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DimVeil::paintEvent(QPaintEvent*) {
    // The content at 0.55 over the background is the background at 0.45
    // over the content.
    QColor veil = palette().color(QPalette::Base);
    veil.setAlphaF(1.0 - UpdatingIndicator::kDimmedOpacity);
    QPainter(this).fillRect(rect(), veil);
}

UpdatingIndicatorView::UpdatingIndicatorView(QWidget* content, UpdatingIndicator& indicator)
    : QObject(content), content_(content), indicator_(indicator) {
    // A veil rather than an opacity effect: effects draw over black in
    // grabs and cost a pass over every paint of a large table.
    dim_ = new DimVeil(content_->parentWidget());
    dim_->hide();
    // The capsule is a sibling above the content, so the dimming leaves it
    // at full strength.
    capsule_ = new UpdatingCapsule(content_->parentWidget());
    capsule_->hide();
    content_->installEventFilter(this);
    connect(&indicator_, &UpdatingIndicator::shownChanged, this, &UpdatingIndicatorView::update);
    connect(&indicator_, &UpdatingIndicator::textChanged, this, &UpdatingIndicatorView::update);
    update();
}

// isVisibleTo asks whether the veil would show if its parent did, so the answer is right even
// before the window is on screen.
double UpdatingIndicatorView::contentOpacity() const {
    return dim_->isVisibleTo(dim_->parentWidget()) ? UpdatingIndicator::kDimmedOpacity : 1.0;
}

bool UpdatingIndicatorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return false;
}

void UpdatingIndicatorView::update() {
    const bool shown = indicator_.isShown();
    // Set before place(), which centres the capsule by a size hint that depends on the text. A
    // text change while shown therefore centres it again.
    capsule_->setText(QString::fromStdString(indicator_.text()));
    dim_->setVisible(shown);
    capsule_->setVisible(shown);
    if (shown) {
        place();
        // The order matters: the veil goes above the content first, then the capsule above the
        // veil.
        dim_->raise();
        capsule_->raise();
    }
}

void UpdatingIndicatorView::place() {
    const QRect area = content_->geometry();
    dim_->setGeometry(area);
    const QSize size = capsule_->sizeHint();
    // Content at x 0 and 800 wide with a 120 wide capsule gives x = (800 - 120) / 2 = 340.
    capsule_->setGeometry(area.x() + (area.width() - size.width()) / 2, area.y() + kTopPadding,
                          size.width(), size.height());
}

}  // namespace kel
