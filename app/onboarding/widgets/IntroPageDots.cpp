/*
 * Shows the tour's position as a row of capsule buttons, the current page's wider and stronger. A
 * click just emits dotClicked; the row changes when setCurrent is called, which gives every dot a
 * new width and opacity track and starts a clock. The clock's ticks reach place(), which reads the
 * tracks at that time and sets the dots' geometry and look. Each dot also reports to assistive
 * technology whether it is the current one.
 */
#include "app/onboarding/widgets/IntroPageDots.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

#include "app/onboarding/IntroMotions.h"
#include "app/onboarding/IntroTexts.h"
#include "app/onboarding/widgets/IntroPainting.h"
#include "app/onboarding/widgets/IntroStyle.h"

namespace kel {
namespace {

// Tells assistive technology which dot is the current page's.
class PageDotAccessible : public QAccessibleWidget {
  public:
    explicit PageDotAccessible(IntroPageDot* dot) : QAccessibleWidget(dot, QAccessible::PageTab) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = static_cast<IntroPageDot*>(widget())->isCurrent();
        return s;
    }
    // Offers pressing as the one action, and doAction passes it on as an ordinary click.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<IntroPageDot*>(widget())->click();
    }
};

QAccessibleInterface* pageDotAccessible(const QString& className, QObject* object) {
    // Qt passes the meta-object's class name, namespace included, so renaming the class means
    // changing this text. Null leaves the object to other factories.
    if (className == QLatin1String("kel::IntroPageDot") && object && object->isWidgetType())
        return new PageDotAccessible(static_cast<IntroPageDot*>(object));
    return nullptr;
}

}  // namespace

IntroPageDot::IntroPageDot(int page, QWidget* parent) : QAbstractButton(parent), page_(page) {
    // The static runs its initialiser once, however many dots are made. It stands before
    // setAccessibleName, which may already lead Qt to ask for the dot's accessible interface.
    static const bool installed = (QAccessible::installFactory(pageDotAccessible), true);
    (void)installed;
    const QString name = QString::fromStdString(intro::pageDotName(page));
    setAccessibleName(name);
    setToolTip(name);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void IntroPageDot::setCurrent(bool current) {
    // Without a change there is nothing to announce.
    if (current == current_) return;
    current_ = current;
    QAccessible::State changed;
    // This marks which flag changed, not its new value. A listener reads the value from state(),
    // so current_ must be set before the event is sent.
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void IntroPageDot::setLook(double opacity) {
    opacity_ = opacity;
    update();
}

void IntroPageDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The capsule leaves 2 free on either side, which matches the extra width place() gives the
    // button and makes room for the ring.
    const QRectF box(2, (height() - IntroPageDots::kHeight) / 2, width() - 4,
                     IntroPageDots::kHeight);
    fillCapsule(painter, box, faded(introInk(palette(), IntroInk::primary), opacity_));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(faded(introAccent(), 0.8), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 5.5, 5.5);
    }
}

void IntroPageDot::keyPressEvent(QKeyEvent* event) {
    // The arrows turn the tour's pages, not the focus.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Left for the parent widget to handle; Space still reaches the base class and presses the
        // dot.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

IntroPageDots::IntroPageDots(int pages, int current, QWidget* parent)
    : QWidget(parent), current_(current) {
    for (int i = 0; i < pages; ++i) {
        auto* dot = new IntroPageDot(i, this);
        dot->setCurrent(i == current);
        connect(dot, &QAbstractButton::clicked, this, [this, i] { emit dotClicked(i); });
        dots_.push_back(dot);
        widths_.emplace_back(i == current ? kCurrentWidth : kOtherWidth);
        opacities_.emplace_back(i == current ? 0.75 : 0.18);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    place(0);
}

QSize IntroPageDots::sizeHint() const {
    // One wide dot and the rest narrow, with a gap before each of the rest. If those were 18, 6
    // and 6, five dots would need 18 + 4 * 12 = 66, and the hint would be 74.
    const double width = kCurrentWidth + (count() - 1) * (kOtherWidth + kSpacing);
    // A little room around the dots for their focus rings and clicks.
    return QSize(int(std::ceil(width)) + 8, 17);
}

void IntroPageDots::setCurrent(int page) {
    // The current page again, or one outside the row, leaves the dots and any running motion
    // alone.
    if (page == current_ || page < 0 || page >= count()) return;
    current_ = page;
    // Must be read before the old clock is deleted, since the old tracks are timed by it.
    const double now = clock_ ? clock_->seconds() : 0;
    // Each dot heads for its new look from where it is now.
    for (int i = 0; i < count(); ++i) {
        // The new track starts from the present width at time 0 of the new clock. A dot caught at
        // 10 on its way to 18 turns back from 10, without a jump.
        Track width(widths_[i].at(now));
        width.to(0, i == page ? kCurrentWidth : kOtherWidth, intro::dotsMotion());
        widths_[i] = width;
        Track opacity(opacities_[i].at(now));
        opacity.to(0, i == page ? 0.75 : 0.18, intro::dotsMotion());
        opacities_[i] = opacity;
        dots_[i]->setCurrent(i == page);
    }
    // A leftover clock would go on ticking with its old time against the new tracks. On the first
    // change it is null, and deleting that does nothing.
    delete clock_;
    clock_ = new AnimationClock(intro::dotsMotion().duration(), this);
    connect(clock_, &AnimationClock::ticked, this, &IntroPageDots::place);
    clock_->start();
}

void IntroPageDots::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The row is centred in the width, so a resize moves it even at rest; before the first change
    // there is no clock, and time 0 gives the starting look.
    place(clock_ ? clock_->seconds() : 0);
}

void IntroPageDots::place(double seconds) {
    double total = kSpacing * (count() - 1);
    // Summed from the widths at this instant, which keeps the row centred while dots grow and
    // shrink.
    for (const Track& w : widths_) total += w.at(seconds);
    double x = (width() - total) / 2;
    for (int i = 0; i < count(); ++i) {
        const double w = widths_[i].at(seconds);
        // Each dot's button reaches 2 beyond its capsule on either side.
        dots_[i]->setGeometry(int(std::lround(x)) - 2, 0, int(std::lround(w)) + 4, height());
        dots_[i]->setLook(opacities_[i].at(seconds));
        // x stays fractional and only the geometry is rounded, so rounding errors do not add up
        // along the row.
        x += w + kSpacing;
    }
}

}  // namespace kel
