#include "app/shell/ProgramServices.h"

#include "app/export/ExportController.h"
#include "app/model/AppModel.h"
#include "app/onboarding/LegacyMigration.h"

namespace kel {

AppServices programServices() {
    AppServices services = AppModel::systemServices();
    // The report is kept in the preferences; the model needs nothing of it.
    services.migrate = [](Preferences& preferences) { (void)LegacyMigration::run(preferences); };
    services.makeExports = &ExportController::forModel;
    return services;
}

}  // namespace kel
