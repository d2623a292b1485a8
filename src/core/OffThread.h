#pragma once

// Runs a blocking call (the secret store, which may wait for the user to unlock it) on a worker
// thread and resumes the awaiting coroutine on the main thread with its value. The call must
// not throw and must touch nothing of the main thread: it gets its inputs by value.
//
//     const std::optional<QString> token = co_await offThread(worker, [account] { ... });
//
// `worker` starts the job away from the main thread; when it is empty, a worker of Qt's global
// pool runs it.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <coroutine>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

using OffThreadWorker = std::function<void(std::function<void()>)>;

template <class F> class OffThread {
public:
    using Result = std::invoke_result_t<F>;

    OffThread(F call, OffThreadWorker worker)
        : m_call(std::move(call))
        , m_worker(std::move(worker)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) {
        // The awaiter lives in the suspended coroutine's frame until it is resumed, so the worker
        // may write the result into it; posting the resumption publishes that write.
        QObject* mainThread = QCoreApplication::instance();
        std::function<void()> job = [this, waiting, mainThread] {
            m_result.emplace(m_call());
            QMetaObject::invokeMethod(
                mainThread, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        };
        if (m_worker)
            m_worker(std::move(job));
        else
            QThreadPool::globalInstance()->start(std::move(job));
    }

    Result await_resume() { return std::move(*m_result); }

private:
    F m_call;
    OffThreadWorker m_worker;
    std::optional<Result> m_result;
};

template <class F> OffThread<F> offThread(OffThreadWorker worker, F call) {
    return OffThread<F>(std::move(call), std::move(worker));
}
