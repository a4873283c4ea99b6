#include "app/shell/LaunchExtras.h"

#include "app/onboarding/IntroRule.h"
#include "app/shell/WhatsNew.h"
#include "platform/Log.h"

namespace kel {

LaunchWindow launchWindowDue(Preferences& preferences, const std::string& version) {
    if (introShouldShowAutomatically(preferences)) {
        // Recorded only: the tour stands in for this release's notes.
        WhatsNew::shouldShowWhatsNew(preferences, version);
        return LaunchWindow::intro;
    }
    if (WhatsNew::shouldShowWhatsNew(preferences, version)) return LaunchWindow::whatsNew;
    return LaunchWindow::none;
}

LaunchExtras::LaunchExtras(Preferences& preferences, std::string version,
                           std::function<void(LaunchWindow)> open, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      version_(std::move(version)),
      open_(std::move(open)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LaunchExtras::run);
}

void LaunchExtras::start(std::chrono::milliseconds delay) {
    if (started_) return;
    started_ = true;
    timer_.start(delay);
}

void LaunchExtras::run() {
    ran_ = true;
    const LaunchWindow window = launchWindowDue(preferences_, version_);
    // Logged, so that what a start opened (or that it opened nothing) can be
    // found later without watching the screen.
    log::info("launch", window == LaunchWindow::intro ? "Opened after the start: the intro tour"
                        : window == LaunchWindow::whatsNew ? "Opened after the start: What's New"
                                                           : "Opened after the start: nothing");
    if (window != LaunchWindow::none && open_) open_(window);
}

}  // namespace kel
