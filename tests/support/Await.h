#pragma once

// Runs a task to its end on a nested event loop (tests only) and hands back its value, or the
// error it threw.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>
#include <variant>

template <class T> T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// The error a task threw, as type E, or nothing when it succeeded or threw something else.
template <class E, class T> std::optional<E> awaitError(QCoro::Task<T>&& task) {
    try {
        QCoro::waitFor(std::move(task));
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}
