// Calls back on the main thread whenever the mount table changes (a drive
// mounted, unmounted or moved). The kernel marks /proc/self/mountinfo with
// an exceptional condition (POLLPRI) on every change; the watch notices it
// through a QSocketNotifier and reads the file again to re-arm it. A volume
// relabelled without a remount changes no path and gives no event.
//
// Threading: made and used on a thread with a Qt event loop; the callback
// runs there.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "model/FilePath.h"

class QSocketNotifier;

namespace kel {

class MountWatch : public QObject {
  public:
    // Watches `table` (the process's mount table by default). A file that
    // can't be opened gives a watch that never calls back.
    explicit MountWatch(std::function<void()> onChange,
                        const FilePath& table = FilePath("/proc/self/mountinfo"),
                        QObject* parent = nullptr);
    ~MountWatch() override;

    bool isWatching() const { return fd_ >= 0; }

  private:
    void drain();

    std::function<void()> onChange_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kel
