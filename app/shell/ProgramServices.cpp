#include "app/shell/ProgramServices.h"

#include "app/export/ExportController.h"
#include "app/model/AppModel.h"
#include "app/onboarding/LegacyMigration.h"

namespace kel {

AppServices programServices() {
    AppServices services = AppModel::systemServices();
    services.migrate = &LegacyMigration::run;
    services.makeExports = &ExportController::forModel;
    return services;
}

}  // namespace kel
