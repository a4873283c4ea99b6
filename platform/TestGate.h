// Lets an end-to-end test hold a background job at a named point, so that
// a screenshot or a check catches the program midway (a screen still
// working out its figures, say). When the environment variable
// KELVANE_TEST_GATES names a folder, a job that passes the gate NAME waits
// while a file called NAME exists in that folder; the test removes the
// file to let it go on. Without the variable (as users run the program)
// passing a gate costs a look at a cached flag.
//
// Threading: any thread; meant for pool jobs, never the main thread.
#pragma once

#include <string_view>

#include "model/Cancellation.h"

namespace kel {

// Waits while the gate is closed, looking every 50 ms; a cancelled token
// lets the job through at once.
void passTestGate(std::string_view name, const CancellationToken& cancel = {});

}  // namespace kel
