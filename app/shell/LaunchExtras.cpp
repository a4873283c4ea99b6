#include "app/shell/LaunchExtras.h"

#include "app/onboarding/IntroRule.h"
#include "app/shell/WhatsNew.h"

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
    if (window != LaunchWindow::none && open_) open_(window);
}

}  // namespace kel
