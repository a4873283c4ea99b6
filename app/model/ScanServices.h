// The services a scan of the application uses from outside, each replaceable
// by tests: access to the chosen folders, the system activity that keeps the
// computer awake, the steady clock of the live refresh, and where the
// scan's events come from.
//
// Threading: every service is called on the main thread; the event source
// is called on the scan's thread (it is handed to the session).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/list/OpenListForScans.h"
#include "kit/ScanSession.h"
#include "model/FilePath.h"
#include "platform/ActivityInhibitor.h"
#include "store/types/StoreTypes.h"
#include "usecases/ScanFolderAccess.h"

namespace kel {

class BookkeepingAccess : public ScanFolderAccess {
  public:
    bool start(const FilePath& path) override {
        ++open_[path.bytes()];
        return true;
    }
    void stop(const FilePath& path) override {
        auto it = open_.find(path.bytes());
        if (it != open_.end() && --it->second == 0) open_.erase(it);
    }
    // Paths whose access is open, with how many times.
    const std::map<std::string, int>& open() const { return open_; }

  private:
    std::map<std::string, int> open_;
};

struct ScanServices {
    using Clock = std::chrono::steady_clock;

    // Null: the bookkeeping access.
    std::shared_ptr<ScanFolderAccess> access;
    // Null: no activity is held.
    std::shared_ptr<ActivityInhibitor> activity;
    // Null: the steady clock.
    std::function<Clock::time_point()> now;
    // Null: the scanner walks the roots.
    ScanSession::EventSource eventSource;
    // Asks the user for access to `item` (a folder or a file that has no
    // usable bookmark): the open panel of scanAgain and of tracked folders'
    // rescans. Calls `done` once with the chosen path, or nothing when the
    // user cancels; it may answer before it returns. Null (headless):
    // answers nothing, as a cancel.
    std::function<void(const FilePath& item, std::function<void(std::optional<FilePath>)> done)>
        askForScanAccess;
    // Shows the items selected in the file manager, in one request. Null:
    // nothing.
    std::function<void(const std::vector<FilePath>& items)> revealInFileManager;
    // The process holds the library's lock for as long as the model lives
    // (the command line's own model, which took it before opening the
    // library): scans take none of their own, which the same process could
    // not get a second time.
    bool libraryLockHeld = false;
};

}  // namespace kel
