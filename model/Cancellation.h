// Cooperative cancellation of long work (hashing, sizing, scans). The owner
// of a job keeps a CancellationSource and hands its token to the work; the
// work looks at the token at its own safe points and ends with
// CancellationError, which callers tell apart from every other failure.
//
// A default-constructed token is never cancelled, so callers that cannot
// cancel pass nothing.
#pragma once

#include <atomic>
#include <memory>
#include <stdexcept>

namespace kel {

class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const { return flag_ && flag_->load(std::memory_order_relaxed); }
    void throwIfCancelled() const {
        if (isCancelled()) throw CancellationError();
    }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const std::atomic<bool>> flag_;
};

class CancellationSource {
public:
    CancellationSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() { flag_->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return flag_->load(std::memory_order_relaxed); }
    CancellationToken token() const { return CancellationToken(flag_); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace kel
