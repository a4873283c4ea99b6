// The window's background work: runInBackground and postTo
// (usecases/BackgroundJob.h, shared with the command line) on the pools of
// AppModel and ListViewModel, with the releases and the newest-value post
// below.
//
// Threading: as usecases/BackgroundJob.h; releaseOnPool on the main
// thread, NewestValuePost as it says.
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

#include "usecases/BackgroundJob.h"

namespace kel {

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
