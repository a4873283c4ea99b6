/*
 * Starts a detached thread that sleeps for the delay, logs an error and ends the process without
 * running any destructors.
 */
#include "app/shell/QuitWatchdog.h"

#include <cstdlib>
#include <thread>

#include "platform/Log.h"

namespace kel {

void endProcessWithin(std::chrono::milliseconds delay, int code) {
    std::thread([delay, code] {
        std::this_thread::sleep_for(delay);
        log::error("quit", "A job didn't end after Quit; the program ends without it.");
        std::_Exit(code);
    }).detach();
}

}  // namespace kel
