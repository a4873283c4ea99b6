// The services the program gives its application model: the model's own
// system services (AppModel::systemServices) and those of the folders above
// the model, which the model may not reach itself: the one-time migration
// of the previous version's preferences and the export controller.
#pragma once

#include "app/model/AppServices.h"

namespace kel {

AppServices programServices();

}  // namespace kel
