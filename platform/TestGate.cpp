/*
 * Holds the calling thread by polling for a file named after the gate, until a look no longer
 * finds it or the token is cancelled.
 */
#include "platform/TestGate.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace kel {

namespace {

const std::optional<std::string>& gateFolder() {
    // Evaluated once, at the first gate passed: later changes to the variable have no effect, and
    // an empty value counts as unset.
    static const std::optional<std::string> folder = []() -> std::optional<std::string> {
        const char* text = std::getenv("KELVANE_TEST_GATES");
        if (!text || !*text) return std::nullopt;
        return std::string(text);
    }();
    return folder;
}

}  // namespace

void passTestGate(std::string_view name, const CancellationToken& cancel) {
    const std::optional<std::string>& folder = gateFolder();
    if (!folder) return;
    const std::string file = *folder + "/" + std::string(name);
    struct stat info {};
    while (!cancel.isCancelled() && ::stat(file.c_str(), &info) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace kel
