// `kelvane action` when no running application takes the request: the
// action runs on a model of the tool's own over the library (its QtCore
// application model, without a window), holding the library's lock for as
// long as it runs. A scan is stopped and an export leaves no file when
// `cancel` is cancelled (Ctrl-C).
//
// Threading: the main thread, before any other thread of the tool starts
// a Qt event loop; it runs one of its own until the action ends.
#pragma once

#include "cli/CommandLine.h"
#include "model/Cancellation.h"
#include "usecases/ActionRequests.h"

namespace kel::cli {

// The action's reply (a failure is in it); throws CommandError when the
// library can't be opened or locked, AutomationError::scanRunning when
// another process holds its lock.
ActionReply runHeadlessAction(const ActionRequest& request, const CommonOptions& common,
                              const CancellationToken& cancel);

}  // namespace kel::cli
