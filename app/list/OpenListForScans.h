// What a scan needs of the list open in the main window: which list it is,
// how long its last refresh took (the live refresh waits longer behind a
// slow list), a refresh request, the scanning flag and the record at the
// end. ListViewModel is the one the application shows; tests put a
// recording stand-in in its place.
//
// Threading: main thread only.
#pragma once

#include <optional>

#include "store/types/StoreTypes.h"

namespace kel {

class FileStore;

class OpenListForScans {
  public:
    virtual ~OpenListForScans() = default;
    virtual ListID listID() const = 0;
    // Seconds the list's last refresh of its rows took.
    virtual double lastRefreshSeconds() const = 0;
    virtual void scheduleRefresh() = 0;
    virtual void setIsScanning(bool scanning) = 0;
    virtual void setInfo(std::optional<KelvaneInfo> info) = 0;
};

}  // namespace kel
