/*
 * Page changes all run through go(), so pageChanged follows a real move and nothing else.
 * handleKey() maps keys to go(), pressDefault() and close(); closing runs the callback given at
 * construction, or does nothing when that is empty.
 */
#include "app/onboarding/IntroTour.h"

#include <string>

#include "app/onboarding/IntroNotifier.h"
#include "app/onboarding/IntroPage.h"
#include "platform/Log.h"

namespace kel {

IntroTour::IntroTour(std::function<void()> close, QObject* parent)
    : QObject(parent), close_(std::move(close)) {}

int IntroTour::pageCount() const {
    return IntroPage::count();
}

void IntroTour::go(int target) {
    if (target < 0 || target >= pageCount() || target == page_) return;
    forward_ = page_ < target;
    page_ = target;
    log::info("intro", "Page " + std::to_string(page_ + 1) + " of " + std::to_string(pageCount()));
    emit pageChanged(page_, forward_);
}

void IntroTour::advance() {
    if (page_ + 1 == pageCount()) {
        close();
        return;
    }
    go(page_ + 1);
}

void IntroTour::close() {
    if (close_) close_();
}

void IntroTour::chooseFolder() {
    close();
    IntroNotifier::shared().postChooseFolder();
}

void IntroTour::pressDefault() {
    if (page_ == lastPage())
        chooseFolder();
    else
        advance();
}

bool IntroTour::handleKey(int key) {
    switch (key) {
        case Qt::Key_Right:
            // On the last of the 8 pages, page 7, Right asks for page 8, which go() refuses: the
            // key counts as handled but, unlike advance(), doesn't close the tour.
            go(page_ + 1);
            return true;
        case Qt::Key_Left:
            go(page_ - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pressDefault();
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            return false;
    }
}

}  // namespace kel
