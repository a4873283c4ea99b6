/*
 * Opens the preferences at the default path when the caller passes none, then asks a ProfileStore
 * for the profile.
 */
#include "cli/ScanProfileChoice.h"

#include "usecases/ProfileStore.h"

namespace kel::cli {

ScanProfile presetScanProfile(const std::shared_ptr<Preferences>& preferences) {
    return ProfileStore(preferences).selectedScanProfile();
}

ScanProfile presetScanProfile() {
    return presetScanProfile(Preferences::open(Preferences::defaultPath()));
}

}  // namespace kel::cli
