// The menu "Scan Again With": one item per scan preset, in stored order,
// that scans the tracked folder again with the preset, which becomes the
// folder's profile from then on (AppModel::rescanFolderWithProfile). The
// presets named like the folder's profile carry a check (several can);
// choosing a checked one scans again with the same profile. The whole menu
// is disabled while a scan runs.
//
// Threading: main thread. The handlers hold the model weakly.
#pragma once

#include "app/model/AppModel.h"
#include "app/window/MenuModel.h"

namespace kel {

struct ScanAgainWithTitles {
    static constexpr const char* kMenu = "Scan Again With";
    static constexpr const char* kToolTip =
        "Scan this folder with another profile from now on. Its earlier scans stay in its "
        "history.";
};

MenuEntry scanAgainWithMenu(AppModel& app, const TrackedFolder& folder);

}  // namespace kel
