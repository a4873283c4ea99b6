/*
 * Holds a job at a named gate by exchanging marker files with a test: one file announces the
 * arrival, another lets the job go on. Without KEL_TEST_GATES the gate is an empty function.
 */
#include "model/TestGate.h"

#ifdef KEL_TEST_GATES
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#endif

namespace kel {

#ifdef KEL_TEST_GATES

namespace {

// Passes of each gate so far in this process.
int nextTestGatePass(const std::string& name) {
    // One lock and one table serve all gates, so passes on several threads get different numbers.
    static std::mutex mutex;
    static std::map<std::string, int> passes;
    std::lock_guard lock(mutex);
    return ++passes[name];
}

}  // namespace

void passTestGate(const char* name) {
    std::string variable = "KEL_TEST_GATE_";
    for (const char* c = name; *c; ++c)
        variable += char(std::toupper(static_cast<unsigned char>(*c)));
    const char* folder = std::getenv(variable.c_str());
    // Leaves before counting, so only passes made with the variable set are numbered.
    if (!folder || !*folder) return;
    const std::string pass = std::to_string(nextTestGatePass(name));
    const std::string reached = std::string(folder) + "/reached-" + pass;
    const std::string open = std::string(folder) + "/open-" + pass;
    if (FILE* file = std::fopen(reached.c_str(), "w")) std::fclose(file);
    // A steady clock keeps the limit right when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(20);
    while (::access(open.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

#else

void passTestGate(const char*) {}

#endif

}  // namespace kel
