// The one-time migration of the previous major version's preferences. There
// is nothing to migrate from on Linux yet: run() does nothing, and in
// particular does not record "Migrated3xVersion", so a later build that
// migrates still runs once.
#pragma once

#include "platform/Preferences.h"

namespace kel::LegacyMigration {

void run(Preferences& preferences);

}  // namespace kel::LegacyMigration
