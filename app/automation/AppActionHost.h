// The application's model as the host of the automation actions
// (usecases/ActionHost.h): the window's lists and folders, its quiet scans,
// its folder access and drive checks, the column layouts and the size
// format it shows.
//
// Threading: the main thread; the host holds the model through a QPointer
// and the actions call it only while the model lives.
#pragma once

#include <memory>

#include "usecases/ActionHost.h"

namespace kel {

class AppModel;
class ValueFormatter;

// The host of the actions run on `model`; byte counts by `formatter` (the
// shared one when null).
std::shared_ptr<ActionHost> appActionHost(AppModel& model,
                                          const ValueFormatter* formatter = nullptr);

}  // namespace kel
