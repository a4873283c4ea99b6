// The process-wide pool of threads that run blocking work for the gates: a
// body handed over here runs on a thread of its own, never on the caller's,
// so the caller can stop waiting for it. The pool grows when every thread is
// busy (a hung body keeps its thread; the gates bound how many may hang) and
// an idle thread ends after a while without work.
#pragma once

#include <functional>
#include <future>
#include <utility>

namespace kel {

// Runs `body` on a pool thread. Throws std::system_error when no thread can
// be started.
void runOnWorkerThread(std::function<void()> body);

// Runs the blocking `body` on a pool thread and waits for its result (or
// its exception). Without a time-out: see MediaGate for one.
template <typename T>
T runBlocking(std::function<T()> body) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(body));
    std::future<T> result = task->get_future();
    runOnWorkerThread([task] { (*task)(); });
    return result.get();
}

}  // namespace kel
