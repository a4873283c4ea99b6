// The one way background work comes back to the main thread, for the
// window and the command line alike. A job holds copies (never the object
// that started it), runs on a pool the caller owns, and its result is
// applied on the main thread only while a QPointer to its receiver lives
// and, when given, the caller's test of currency (its key or serial) still
// holds. A job that throws hands the exception to the result instead.
//
// Threading: postTo() and runInBackground() are called on the main thread
// (postTo() from any thread once its QPointer exists); `apply` and
// `isCurrent` run there; `work` runs on a pool thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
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

}  // namespace kel
