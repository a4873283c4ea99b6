#include "app/onboarding/LegacyMigration.h"

namespace kel::LegacyMigration {

void run(Preferences&) {}

}  // namespace kel::LegacyMigration
