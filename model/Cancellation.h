// Cooperative cancellation of long work (hashing, sizing, scans, gated
// reads). The owner of a job keeps a CancellationSource and hands its token
// to the work; the work looks at the token at its own safe points and ends
// with CancellationError, which callers tell apart from every other failure.
//
// A default-constructed token is never cancelled, so callers that cannot
// cancel pass nothing.
//
// Handlers registered on a token run exactly once, on the thread that calls
// cancel(), or at once on the registering thread when the token is already
// cancelled. A handler must hold what it touches by shared ownership: it may
// still be running while its registration is being removed.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kel {

class CancellationError : public std::runtime_error {
  public:
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

// Whether a caught failure is a cancellation.
inline bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

class CancellationToken;

namespace detail {

struct CancellationState {
    std::atomic<bool> cancelled{false};
    std::mutex lock;
    uint64_t nextHandler = 0;
    std::vector<std::pair<uint64_t, std::function<void()>>> handlers;
};

}  // namespace detail

// Removes its handler when destroyed (or on reset()).
class CancellationRegistration {
  public:
    CancellationRegistration() = default;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    CancellationRegistration(CancellationRegistration&& o) noexcept
        : state_(std::move(o.state_)), id_(o.id_) {}
    CancellationRegistration& operator=(CancellationRegistration&& o) noexcept {
        if (this != &o) {
            reset();
            state_ = std::move(o.state_);
            id_ = o.id_;
        }
        return *this;
    }
    ~CancellationRegistration() { reset(); }

    void reset() {
        if (!state_) return;
        std::lock_guard guard(state_->lock);
        auto& h = state_->handlers;
        for (auto it = h.begin(); it != h.end(); ++it) {
            if (it->first == id_) {
                h.erase(it);
                break;
            }
        }
        state_.reset();
    }

  private:
    friend class CancellationToken;
    CancellationRegistration(std::shared_ptr<detail::CancellationState> state, uint64_t id)
        : state_(std::move(state)), id_(id) {}
    std::shared_ptr<detail::CancellationState> state_;
    uint64_t id_ = 0;
};

class CancellationToken {
  public:
    CancellationToken() = default;

    bool isCancelled() const { return state_ && state_->cancelled.load(std::memory_order_acquire); }
    bool canBeCancelled() const { return state_ != nullptr; }
    void throwIfCancelled() const {
        if (isCancelled()) throw CancellationError();
    }

    // Runs `handler` once when the token is cancelled; at once (before
    // returning) when it already is.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> handler) const {
        if (!state_) return {};
        {
            std::lock_guard guard(state_->lock);
            if (!state_->cancelled.load(std::memory_order_acquire)) {
                uint64_t id = ++state_->nextHandler;
                state_->handlers.emplace_back(id, std::move(handler));
                return CancellationRegistration(state_, id);
            }
        }
        handler();
        return {};
    }

  private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> s)
        : state_(std::move(s)) {}
    std::shared_ptr<detail::CancellationState> state_;
};

// Whether any of `tokens` is cancelled, for work that answers to several
// owners at once.
inline bool anyCancelled(std::span<const CancellationToken> tokens) {
    for (const CancellationToken& token : tokens)
        if (token.isCancelled()) return true;
    return false;
}

class CancellationSource {
  public:
    CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}

    CancellationToken token() const { return CancellationToken(state_); }
    bool isCancelled() const { return state_->cancelled.load(std::memory_order_acquire); }

    // Marks the token cancelled and runs the registered handlers, outside
    // the lock and in registration order. Later calls do nothing.
    void cancel() const {
        std::vector<std::pair<uint64_t, std::function<void()>>> handlers;
        {
            std::lock_guard guard(state_->lock);
            if (state_->cancelled.exchange(true, std::memory_order_acq_rel)) return;
            handlers.swap(state_->handlers);
        }
        for (auto& [id, handler] : handlers) handler();
    }

  private:
    std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace kel
