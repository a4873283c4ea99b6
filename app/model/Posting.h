// The one way the window's background work comes back to the main thread.
// A job holds copies (never the object that started it), runs on a pool
// the caller owns (AppModel's or ListViewModel's), and its result is
// applied on the main thread only while a QPointer to its receiver lives
// and, when given, the caller's test of currency (its key or serial) still
// holds. A job that throws hands the exception to the result instead.
//
// Threading: post() and runInBackground() are called on the main thread;
// `apply` and `isCurrent` run there; `work` runs on a pool thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kel {

// A job's outcome: a value, or what the job threw.
template <class T>
struct BackgroundResult {
    std::optional<T> value;
    std::exception_ptr error;
};

// Queues `call` on the main thread; it runs only while `receiver` lives.
// Safe from any thread once the QPointer exists (make it on the main
// thread).
inline void postTo(const QPointer<QObject>& receiver, std::function<void()> call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, call = std::move(call)] {
            if (receiver) call();
        },
        Qt::QueuedConnection);
}

// `priority` orders the job in the pool's queue (QThreadPool::start): a
// job below 0 waits behind the jobs queued at the default 0.
template <class Work, class Apply>
void runInBackground(QThreadPool& pool, QObject* receiver, Work work, Apply apply,
                     std::function<bool()> isCurrent = {}, int priority = 0) {
    using T = decltype(work());
    QPointer<QObject> weak(receiver);
    pool.start(
        [weak, work = std::move(work), apply = std::move(apply),
         isCurrent = std::move(isCurrent)]() mutable {
            auto result = std::make_shared<BackgroundResult<T>>();
            try {
                result->value.emplace(work());
            } catch (...) {
                result->error = std::current_exception();
            }
            postTo(weak, [result, apply = std::move(apply), isCurrent = std::move(isCurrent)] {
                if (isCurrent && !isCurrent()) return;
                apply(std::move(*result));
            });
        },
        priority);
}

// Destroys `held` on a pool thread rather than in a turn of the main
// thread: thousands of records a reload leaves behind are freed there. The
// caller gives up `held`; what it points to must be safe to free on any
// thread.
template <class T>
void releaseOnPool(QThreadPool& pool, T held) {
    auto box = std::make_shared<std::optional<T>>(std::move(held));
    pool.start([box] { box->reset(); });
}

// Hands a stream of values made on other threads to the main thread,
// keeping only the newest one not yet taken: put() stores the value and
// queues one call unless one is queued already; that call runs `take` with
// the newest value while the receiver lives. The main thread never sees a
// backlog, only the latest value, as often as it can take one.
//
// Made with std::make_shared on the main thread; put() from any thread.
template <class T>
class NewestValuePost : public std::enable_shared_from_this<NewestValuePost<T>> {
  public:
    NewestValuePost(QObject* receiver, std::function<void(T)> take)
        : receiver_(receiver), take_(std::move(take)) {}

    void put(T value) {
        {
            std::lock_guard guard(lock_);
            value_ = std::move(value);
            if (queued_) return;
            queued_ = true;
        }
        postTo(receiver_, [self = this->shared_from_this()] { self->deliver(); });
    }

  private:
    void deliver() {
        std::optional<T> value;
        {
            std::lock_guard guard(lock_);
            value.swap(value_);
            queued_ = false;
        }
        if (value) take_(std::move(*value));
    }

    QPointer<QObject> receiver_;
    std::function<void(T)> take_;
    std::mutex lock_;
    std::optional<T> value_;
    bool queued_ = false;
};

}  // namespace kel
