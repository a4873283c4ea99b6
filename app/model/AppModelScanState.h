// The model's fields for scans and list work, in one place so that their
// tear-down order is explicit: the running scan is cancelled and joined
// first (while the store still exists), then the waiters still waiting are
// resumed with CancellationError, in the order they registered.
//
// Threading: main thread only, like the model.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/model/AppModel.h"
#include "app/model/ScanController.h"
#include "app/model/ScanIssueCounts.h"
#include "model/Cancellation.h"

namespace kel {

struct AppModel::ScanState {
    std::unique_ptr<ScanController> activeScan;
    // How the running scan was asked for, applied once its list exists.
    struct Starting {
        std::optional<ListID> replacing;
        std::optional<std::string> columnSet;
        bool quiet = false;
        std::vector<std::function<void(ListID)>> whenListMade;
        // Run instead when the scan ends before its list exists.
        std::vector<std::function<void(std::exception_ptr)>> whenEndedWithoutList;
    };
    Starting starting;
    bool isCompacting = false;
    // A deferred start is waiting for the library to be ready.
    bool startDeferred = false;
    std::map<ListID, ListID> replacements;
    std::set<ListID> quietScans;
    std::optional<std::pair<ListID, ListID>> compareAfterScan;
    std::map<ListID, ScanIssueCounts> scanIssues;
    std::map<ListID, int64_t> scanExamined;
    std::map<ListID, std::vector<ScanWaiter>> scanWaiters;
    // Tests: replaces the open list as scans see it.
    OpenListForScans* openListStandIn = nullptr;
    std::set<TrackedFolderID> pendingRetention;
    std::map<ListID, ChangeNotice> changeNotices;
    std::set<TrackedFolderID> disconnectedFolders;
    // Raised by every start of the drives check; a check whose number is no
    // longer current was replaced and applies nothing.
    // Shared with the decision jobs, which look before they start.
    std::shared_ptr<std::atomic<uint64_t>> driveCheck = std::make_shared<std::atomic<uint64_t>>(0);
    int64_t driveChecksRun = 0;
    // The access held for rescans when the services give none.
    std::shared_ptr<ScanFolderAccess> ownAccess;

    ~ScanState() {
        activeScan.reset();
        auto waiters = std::move(scanWaiters);
        const ScanResult cancelled = std::make_exception_ptr(CancellationError());
        for (auto& [list, callbacks] : waiters)
            for (ScanWaiter& waiter : callbacks) waiter(cancelled);
    }
};

}  // namespace kel
