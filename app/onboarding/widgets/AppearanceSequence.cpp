/*
 * Watches a view through an event filter, starts the clock on its first Show event and passes each
 * tick on.
 */
#include "app/onboarding/widgets/AppearanceSequence.h"

#include <QEvent>

namespace kel {

AppearanceSequence::AppearanceSequence(QWidget* view, double seconds,
                                       std::function<void(double)> tick)
    : QObject(view), clock_(new AnimationClock(seconds, this)), tick_(std::move(tick)) {
    connect(clock_, &AnimationClock::ticked, this, [this](double s) {
        // Stored before the callback runs, so code that reads seconds() during a tick gets the new
        // time.
        seconds_ = s;
        if (tick_) tick_(s);
    });
    view->installEventFilter(this);
}

bool AppearanceSequence::eventFilter(QObject* watched, QEvent* event) {
    // The flag is never reset, so showing the view again doesn't restart the clock.
    if (event->type() == QEvent::Show && !started_) {
        started_ = true;
        clock_->start();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kel
