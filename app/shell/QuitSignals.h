// Turns SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl-C in a
// terminal) into a queued call on the main thread, so the application quits
// as through its Quit command: windows close, the model cancels a running
// scan and finishes its jobs, and nothing is left half written. The handler
// only writes the signal's number to a pipe that a QSocketNotifier reads.
//
// Threading: make one on the main thread; the callback runs there.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace kel {

class QuitSignals : public QObject {
  public:
    // Installs the handlers; `onSignal` gets the signal's number.
    explicit QuitSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    // Restores the default handlers.
    ~QuitSignals() override;

  private:
    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kel
