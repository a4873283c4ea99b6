// Quit ends the program within a few seconds, whatever a job is doing.
// Quitting cancels the running jobs and the model then waits for them; a
// job stuck where no cancellation reaches it (a device that doesn't
// answer) would keep the process, and with it the instance, alive for
// good, and every later start would wait in vain. So once Quit has ended
// the event loop, a watchdog ends the process after a grace period.
//
// Ending the process there is safe for the library: every write is one
// SQLite transaction, which a process ending midway rolls back. A job cut
// short leaves at most a hidden temporary file beside its target, which the
// next export into that folder removes.
//
// Threading: any thread; the watchdog is a detached thread of its own.
#pragma once

#include <chrono>

namespace kel {

// How long the program may take to end after Quit.
inline constexpr std::chrono::milliseconds kQuitGracePeriod{5000};

// Ends the process with `code` (std::_Exit, nothing more runs) once `delay`
// has passed, unless it has ended by then.
void endProcessWithin(std::chrono::milliseconds delay, int code);

}  // namespace kel
