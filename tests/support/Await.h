#pragma once

// Runs a task to its end on a nested event loop (tests only) and hands back its value, or the
// error it threw.
//
// QCoro 0.8's waitFor() never returns when the awaited task throws: the exception stays in an
// inner task nobody awaits and the nested loop is never quit. So the task is awaited inside a
// coroutine of our own that keeps the value or the exception and always finishes.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace await_detail {

template <class T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct Outcome<void> { std::exception_ptr error; };

template <class T> QCoro::Task<bool> capture(QCoro::Task<T> task, Outcome<T>* outcome) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    co_return true;
}

template <class T> Outcome<T> run(QCoro::Task<T>&& task) {
    Outcome<T> outcome;
    QCoro::waitFor(capture<T>(std::move(task), &outcome));
    return outcome;
}

} // namespace await_detail

// The task's value; rethrows what the task threw.
template <class T> T await(QCoro::Task<T>&& task) {
    auto outcome = await_detail::run<T>(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// The error a task threw, as type E, or nothing when it succeeded or threw something else.
template <class E, class T> std::optional<E> awaitError(QCoro::Task<T>&& task) {
    const auto outcome = await_detail::run<T>(std::move(task));
    if (!outcome.error)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.error);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}
