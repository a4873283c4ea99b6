// Access to a folder chosen by the user, opened while it is read (a scan,
// an action's report). On Linux there is no sandbox: the system service
// only keeps the bookkeeping and always grants.
//
// Threading: the main thread.
#pragma once

#include "model/FilePath.h"

namespace kel {

class ScanFolderAccess {
  public:
    virtual ~ScanFolderAccess() = default;
    // Whether access was started; only a started access is stopped later.
    virtual bool start(const FilePath& path) = 0;
    virtual void stop(const FilePath& path) = 0;
};

}  // namespace kel
