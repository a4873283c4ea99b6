// The futures the automation actions answer with, in the window and in the
// command line: each is fulfilled on the main thread, and the steps of an
// action are chained there through callbacks that run only while their
// receiver (the action's host) lives. A future whose promise goes away
// unfulfilled (its host was destroyed meanwhile) finishes cancelled, which
// outcomeOf reports as CancellationError.
//
// Threading: main thread, but for the work handed to inBackground.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "model/Cancellation.h"
#include "usecases/BackgroundJob.h"

namespace kel::actions {

template <class T>
using Promise = std::shared_ptr<QPromise<T>>;

template <class T>
Promise<T> makePromise() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template <class T, class V>
void fulfil(QPromise<T>& promise, V&& value) {
    promise.addResult(std::forward<V>(value));
    promise.finish();
}
inline void fulfil(QPromise<void>& promise) {
    promise.finish();
}
template <class T>
void fail(QPromise<T>& promise, std::exception_ptr error) {
    promise.setException(error);
    promise.finish();
}

template <class T>
QFuture<T> failedFuture(std::exception_ptr error) {
    Promise<T> promise = makePromise<T>();
    fail(*promise, error);
    return promise->future();
}

// The value of a finished future, or what it failed with.
template <class T>
T outcomeOf(QFuture<T> future) {
    future.waitForFinished();  // rethrows a failure
    if (future.isCanceled() || future.resultCount() == 0) throw CancellationError();
    return future.result();
}
inline void outcomeOf(QFuture<void> future) {
    future.waitForFinished();
    if (future.isCanceled()) throw CancellationError();
}

// Calls `then` with the finished future on the main thread once it has
// finished (also when it had already), while `receiver` lives.
template <class T, class F>
void whenFinished(const QFuture<T>& future, QObject* receiver, F then) {
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, then = std::move(then)]() mutable {
                         watcher->deleteLater();
                         then(watcher->future());
                     });
    watcher->setFuture(future);
}

// A future of what `step` makes of the finished `before` (it takes the
// future itself, so that it sees a failure too), fulfilled on the main
// thread; what `step` throws fails it.
template <class T, class U, class Step>
QFuture<T> then(const QFuture<U>& before, QObject* receiver, Step step) {
    Promise<T> promise = makePromise<T>();
    whenFinished(before, receiver, [promise, step = std::move(step)](QFuture<U> done) mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                step(done);
                fulfil(*promise);
            } else {
                fulfil(*promise, step(done));
            }
        } catch (...) {
            fail(*promise, std::current_exception());
        }
    });
    return promise->future();
}

// Runs `work` on `pool`; the future is fulfilled on the main thread with
// what it returns, or fails with what it throws.
template <class Work>
auto inBackground(QThreadPool& pool, QObject* receiver, Work work) -> QFuture<decltype(work())> {
    using T = decltype(work());
    Promise<T> promise = makePromise<T>();
    if constexpr (std::is_void_v<T>) {
        runInBackground(
            pool, receiver,
            [work = std::move(work)]() mutable {
                work();
                return true;
            },
            [promise](BackgroundResult<bool> result) {
                if (result.error)
                    fail(*promise, result.error);
                else
                    fulfil(*promise);
            });
    } else {
        runInBackground(pool, receiver, std::move(work), [promise](BackgroundResult<T> result) {
            if (result.error)
                fail(*promise, result.error);
            else
                fulfil(*promise, std::move(*result.value));
        });
    }
    return promise->future();
}

}  // namespace kel::actions
