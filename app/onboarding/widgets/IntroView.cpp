/*
 * Builds the tour window's content and runs its page changes. Buttons, dots and keys act on the
 * IntroTour, whose pageChanged signal leads to showPage: it makes the new page, keeps the old one
 * as leaving_ and starts a clock. Clock ticks and a page's entranceChanged both end in placePages,
 * which works out positions and opacities afresh from the clock and the page, so it can be called
 * at any moment. The bar has to be laid out before the first page is made, because a page takes
 * its size from pageArea_.
 */
#include "app/onboarding/widgets/IntroView.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/onboarding/IntroMotions.h"
#include "app/onboarding/IntroPage.h"
#include "app/onboarding/IntroTexts.h"
#include "app/onboarding/widgets/IntroButton.h"
#include "app/onboarding/widgets/IntroPageDots.h"
#include "app/onboarding/widgets/IntroPages.h"
#include "app/onboarding/widgets/IntroStyle.h"
#include "platform/dbus/PortalMotionSetting.h"

namespace kel {
namespace {

constexpr int kBarInset = 32;
constexpr int kBarBelow = 26;
constexpr int kBarAbove = 8;
// Upper limit for the width of "Back" and "Next"; a wider size hint is cut to this.
constexpr int kSlotWidth = 90;

// Reads back what setPageOpacity left behind: it removes the effect at full opacity, so a missing
// effect means 1.
double opacityOf(const QWidget* widget) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// A page's opacity through an effect, dropped again once opaque.
void setPageOpacity(QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1) {
        // Passing null makes Qt delete the installed effect, so the page paints directly again
        // instead of through an offscreen picture.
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

// The motion setting is held by reference and read again at each page change, so it has to outlive
// the view.
IntroView::IntroView(std::function<void()> close, const QIcon& applicationIcon,
                     const MotionSetting& motion, QWidget* parent)
    : QWidget(parent),
      tour_(new IntroTour(std::move(close), this)),
      motion_(motion),
      icon_(applicationIcon) {
    setObjectName("introView");
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);

    pageArea_ = new QWidget(this);
    pageArea_->setObjectName("pageArea");

    back_ = new IntroButton(intro::kBack, IntroButton::Look::plain, IntroButton::Size::large, this);
    back_->setObjectName("back");
    back_->setLabelFont(introFont(13));
    connect(back_, &QPushButton::clicked, this, [this] { tour_->go(tour_->page() - 1); });
    next_ =
        new IntroButton(intro::kNext, IntroButton::Look::prominent, IntroButton::Size::large, this);
    next_->setObjectName("next");
    next_->setExtraInset(6, 0);
    connect(next_, &QPushButton::clicked, tour_, &IntroTour::advance);
    skip_ = new IntroButton(intro::kSkipTour, IntroButton::Look::plain, IntroButton::Size::regular,
                            this);
    skip_->setObjectName("skipTour");
    skip_->setLabelFont(introFont(12));
    connect(skip_, &QPushButton::clicked, tour_, &IntroTour::close);
    dots_ = new IntroPageDots(tour_->pageCount(), 0, this);
    dots_->setObjectName("pageDots");
    connect(dots_, &IntroPageDots::dotClicked, tour_, &IntroTour::go);

    connect(tour_, &IntroTour::pageChanged, this, &IntroView::showPage);
    placeBar();
    // Read before makePage, which hands the value to the page. There is no clock yet, so
    // placePages below takes the progress as 1 and the first page does not slide in.
    reduceMotion_ = motion_.reduceMotion();
    current_ = makePage(0);
    current_->show();
    placePages();
    updateControls();
}

// The index goes unchecked into the page list, so it must be in range. The page belongs to
// pageArea_ and stays hidden until the caller shows it.
IntroPageView* IntroView::makePage(int index) {
    const IntroPage& page = IntroPage::all()[size_t(index)];
    const bool reduce = reduceMotion_;
    IntroPageView* view = nullptr;
    switch (page.kind) {
        case IntroPage::Kind::hero:
            view = new HeroPage(
                icon_, reduce, [this] { tour_->advance(); }, pageArea_);
            break;
        case IntroPage::Kind::feature:
            view = new FeaturePage(page, reduce, pageArea_);
            break;
        case IntroPage::Kind::finish:
            view = new FinishPage(
                reduce, [this] { tour_->close(); }, [this] { tour_->chooseFolder(); }, pageArea_);
            break;
    }
    view->setGeometry(pageArea_->rect());
    connect(view, &IntroPageView::entranceChanged, this, &IntroView::placePages);
    return view;
}

// Stacks from the bottom up: with a "Next" 32 high, barTop is 600 - 26 - 32 = 542, the page area
// ends at 534 and the bar's controls centre on 558.
void IntroView::placeBar() {
    const QSize next = next_->sizeHint();
    const int barTop = kHeight - kBarBelow - next.height();
    pageArea_->setGeometry(0, 0, kWidth, barTop - kBarAbove);
    const int middle = barTop + next.height() / 2;
    const QSize back = back_->sizeHint();
    back_->setGeometry(kBarInset, middle - back.height() / 2, std::min(back.width(), kSlotWidth),
                       back.height());
    next_->setGeometry(kWidth - kBarInset - std::min(next.width(), kSlotWidth),
                       middle - next.height() / 2, std::min(next.width(), kSlotWidth),
                       next.height());
    const QSize dots = dots_->sizeHint();
    dots_->setGeometry((kWidth - dots.width()) / 2, middle - dots.height() / 2, dots.width(),
                       dots.height());
    const QSize skip = skip_->sizeHint();
    // The label's box sits 18 from the top and 24 from the trailing edge.
    skip_->setGeometry(kWidth - 24 - skip.width() + 4, 18 - 3, skip.width(), skip.height());
    // The button lies over the page area, which starts at the window's top, so it has to stay
    // above it to be seen and clicked.
    skip_->raise();
}

void IntroView::updateControls() {
    back_->setVisible(tour_->backEnabled());
    back_->setEnabled(tour_->backEnabled());
    next_->setVisible(tour_->showsNext());
    skip_->setVisible(tour_->showsSkip());
    dots_->setCurrent(tour_->page());
}

void IntroView::showPage(int page, bool forward) {
    // Worked out before current_ and leaving_ change hands below. No focus at all counts as
    // inside, so the view takes it.
    const bool focusInside = QApplication::focusWidget() == nullptr ||
                             (current_ && current_->isAncestorOf(QApplication::focusWidget())) ||
                             (leaving_ && leaving_->isAncestorOf(QApplication::focusWidget()));
    // A change during a running change drops the page already leaving, and the half-entered page
    // becomes the leaving one.
    if (leaving_) leaving_->deleteLater();
    leaving_ = current_;
    if (leaving_) {
        leavingX_ = leaving_->x();
        leavingOpacity_ = opacityOf(leaving_);
        // A page on its way out takes no more clicks.
        leaving_->setEnabled(false);
    }
    forward_ = forward;
    // One reading serves the new page, the clock's duration and placePages, so a setting changed
    // mid-tour takes effect at the next page change.
    reduceMotion_ = motion_.reduceMotion();
    current_ = makePage(page);
    current_->show();
    current_->raise();
    // The old clock's finished handler deletes whatever leaving_ holds by then, so the clock must
    // go before it can drop the page that has just begun to leave.
    delete transition_;
    transition_ = new AnimationClock(intro::pageMotion(reduceMotion_).duration(), this);
    connect(transition_, &AnimationClock::ticked, this, [this] { placePages(); });
    connect(transition_, &QAbstractAnimation::finished, this, [this] {
        if (leaving_) leaving_->deleteLater();
        leaving_ = nullptr;
    });
    // makePage gave the page the full area and no opacity effect; this moves it to its entering
    // place without waiting for a tick.
    placePages();
    transition_->start();
    updateControls();
    // A bar button that is still visible keeps the focus; if updateControls has just hidden it,
    // the view takes over so the keys go on working.
    if (focusInside || !focusWidget() || !focusWidget()->isVisible())
        setFocus(Qt::OtherFocusReason);
}

void IntroView::placePages() {
    const double width = pageArea_->width();
    const double progress =
        transition_ ? intro::pageMotion(reduceMotion_).progress(transition_->seconds()) : 1.0;
    if (current_) {
        const intro::PagePlacement entering =
            intro::enteringPage(progress, forward_, reduceMotion_, width);
        current_->setGeometry(int(std::lround(entering.x)),
                              int(std::lround(current_->entranceDrop())), pageArea_->width(),
                              pageArea_->height());
        // The slide and the page's own entrance multiply: 0.5 from the change and 0.4 from the
        // entrance give 0.2.
        setPageOpacity(current_, entering.opacity * current_->entranceOpacity());
    }
    if (leaving_) {
        const intro::PagePlacement leaving =
            intro::leavingPage(progress, forward_, reduceMotion_, width);
        // Offsets count from where the page was caught: a leavingX_ of 200 and a placement of -40
        // give 160, so an interrupted page does not jump.
        leaving_->move(int(std::lround(leavingX_ + leaving.x)), leaving_->y());
        setPageOpacity(leaving_, leavingOpacity_ * leaving.opacity);
    }
}

void IntroView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), introBackground(palette()));
}

void IntroView::keyPressEvent(QKeyEvent* event) {
    // Shortcuts with these modifiers go on to the parent. Shift and the keypad flag are not in the
    // mask, so such keys still reach the tour.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (tour_->handleKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IntroView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

QWidget* makeIntroView(std::function<void()> close, const QIcon& applicationIcon) {
    // The view has no parent here, so the caller takes ownership.
    return new IntroView(std::move(close), applicationIcon, PortalMotionSetting::session());
}

}  // namespace kel
