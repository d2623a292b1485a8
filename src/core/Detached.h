#pragma once

// Starting a task that nobody awaits (from a menu item, a timer or start-up): it runs on by
// itself, and whatever it throws is logged instead of being lost.

#include "core/Describe.h"

#include <QDebug>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

namespace detached_detail {

template <class T> QCoro::Task<> run(QCoro::Task<T> task, QString what) {
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        qWarning().noquote() << what + QStringLiteral(" failed: ") + describe(error);
}

} // namespace detached_detail

// `what` names the work in the log line, e.g. "Refresh".
template <class T> void detach(QCoro::Task<T> task, QString what) {
    auto runner = detached_detail::run<T>(std::move(task), std::move(what));
    Q_UNUSED(runner);
}
