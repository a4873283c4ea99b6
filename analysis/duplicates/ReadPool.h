// A fixed set of threads that run the blocking file reads of one analysis
// run, so that the number of files read at the same time is bounded and no
// thread or buffer is made per file: each thread owns one read buffer that
// it hands to every job it runs.
//
// One batch runs at a time: start() hands out the indices 0 … count−1 to
// the threads in order and returns at once; wait() returns when every index
// of the batch has been run. Jobs report back through whatever the caller's
// body captures; the body must not throw.
//
// Threading: start() and wait() are called from one thread, the owner's.
// The destructor waits for the running batch and joins the threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kel {

class ReadPool {
  public:
    using Body = std::function<void(size_t index, std::vector<unsigned char>& buffer)>;

    // At least one thread. Throws std::system_error when none can start.
    explicit ReadPool(int threads);
    ~ReadPool();
    ReadPool(const ReadPool&) = delete;
    ReadPool& operator=(const ReadPool&) = delete;

    int threadCount() const { return int(threads_.size()); }

    // Runs body(i, buffer) for every i below `count`. The previous batch
    // must have ended (wait()).
    void start(size_t count, Body body);
    // Returns when every job of the current batch has run.
    void wait();

  private:
    void work();

    std::mutex lock_;
    std::condition_variable wake_;  // jobs to take, or stopping
    std::condition_variable idle_;  // the batch has ended
    Body body_;
    size_t count_ = 0;
    size_t next_ = 0;
    size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kel
