// The profile `kelvane scan` starts from: the one the application's next
// scan would use (the selected scan preset, named after it; "Default" when
// none was chosen), read through the same profile store from the user's
// preferences, so both make the same list of the same folder. The scan's
// options then change it.
#pragma once

#include "model/ScanProfile.h"
#include "platform/Preferences.h"

namespace kel::cli {

ScanProfile presetScanProfile(const std::shared_ptr<Preferences>& preferences);
// From the user's preferences file ($XDG_CONFIG_HOME/Kelvane/preferences.json).
ScanProfile presetScanProfile();

}  // namespace kel::cli
