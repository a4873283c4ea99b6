// The name a tracked folder is shown by in the sidebar, the list's title, the
// export sheet and `kelvane lists`: its own name, told apart from namesakes
// (the same path and name) by the drive it is on and by its scan profile.
// A folder scanned with a named profile beside one with other settings is
// called after that profile ("Photos (Full audit)"); without a name of its
// own, after what its profile covers ("Photos (images only)"); otherwise
// "Photos (standard)".
//
// Pure functions of their arguments; any thread.
#pragma once

#include <string>
#include <vector>

#include "store/history/TrackedFolder.h"

namespace kel {

// `library` holds every tracked folder of the library, `folder` among them.
std::string folderDisplayName(const TrackedFolder& folder,
                              const std::vector<TrackedFolderSummary>& library);

}  // namespace kel
