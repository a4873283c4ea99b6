// What opens by itself once the program is up: the intro tour when it is
// due (once per intro version; showing it also records What's New as seen
// for this release, so the two never follow each other), otherwise What's
// New when it is due. Nothing is asked of the review prompt at launch.
//
// The rule runs once per process, `kDelay` after start(): the shell starts
// it when the main window is first shown, or right away after a login
// start, which shows no window (a due intro still opens then).
//
// Threading: main thread.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

#include "platform/Preferences.h"

namespace kel {

enum class LaunchWindow { none, intro, whatsNew };

// The rule: asks (and so records) the intro's rule, then What's New's.
LaunchWindow launchWindowDue(Preferences& preferences, const std::string& version);

class LaunchExtras : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kDelay{600};

    // `open` is called with the window to open; never with none.
    LaunchExtras(Preferences& preferences, std::string version,
                 std::function<void(LaunchWindow)> open, QObject* parent = nullptr);

    // Schedules the rule; only the first call counts.
    void start(std::chrono::milliseconds delay = kDelay);
    bool hasStarted() const { return started_; }
    bool hasRun() const { return ran_; }

  private:
    void run();

    Preferences& preferences_;
    std::string version_;
    std::function<void(LaunchWindow)> open_;
    QTimer timer_;
    bool started_ = false;
    bool ran_ = false;
};

}  // namespace kel
