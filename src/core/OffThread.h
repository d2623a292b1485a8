#pragma once

// Runs a blocking call (the secret store, which may wait for the user to unlock it) on a worker
// thread and lets a coroutine on the main thread await its value. The call must not throw and
// must touch nothing of the main thread: it gets its inputs by value.

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <memory>
#include <type_traits>

template <class F> QFuture<std::invoke_result_t<F>> offThread(F call) {
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, call = std::move(call)]() mutable {
        promise->addResult(call());
        promise->finish();
    });
    return future;
}
