#pragma once

// Runs a blocking call (the secret store, which may wait for the user to unlock it) on a worker
// thread and resumes the awaiting coroutine on the main thread with its value. The call must
// not throw and must touch nothing of the main thread: it gets its inputs by value.
//
//     const std::optional<QString> token = co_await offThread([account] { ... });

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <coroutine>
#include <optional>
#include <type_traits>
#include <utility>

template <class F> class OffThread {
public:
    using Result = std::invoke_result_t<F>;

    explicit OffThread(F call)
        : m_call(std::move(call)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) {
        // The awaiter lives in the suspended coroutine's frame until it is resumed, so the worker
        // may write the result into it; posting the resumption publishes that write.
        QObject* mainThread = QCoreApplication::instance();
        QThreadPool::globalInstance()->start([this, waiting, mainThread] {
            m_result.emplace(m_call());
            QMetaObject::invokeMethod(
                mainThread, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }

    Result await_resume() { return std::move(*m_result); }

private:
    F m_call;
    std::optional<Result> m_result;
};

template <class F> OffThread<F> offThread(F call) {
    return OffThread<F>(std::move(call));
}
