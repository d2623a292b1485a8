#pragma once

// Fan-outs with a bound: many jobs of one kind run a few at a time. Qt starts a request's
// time-out when the request is queued, not when it is sent, so hundreds of requests started at
// once time out in the queue without ever reaching the server. Here a job starts only when one
// of the `width` places is free, and stops being started once the caller's `goOn` says no.

#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fanout {

// Starts job(0), job(1), … up to job(count - 1) in that order, at most `width` (at least one)
// running at once, and returns when every started job has ended. Right before each start
// `goOn` (when given) is asked; once it says no, no further job starts. A job's task must not
// refer to the function that made it (the function is shared by every job). A job that throws
// stops further starts; the first failure is thrown again once the started jobs have ended.
QCoro::Task<> run(std::size_t count, std::size_t width,
                  std::function<QCoro::Task<>(std::size_t)> job, std::function<bool()> goOn = {});

namespace detail {
template <class T>
QCoro::Task<> keep(std::shared_ptr<std::vector<std::optional<T>>> results, std::size_t index,
                   QCoro::Task<T> job) {
    std::optional<T> result = co_await std::move(job);
    (*results)[index] = std::move(result);
}
} // namespace detail

// run() for jobs with a result: the results in job order, absent for a job never started.
template <class T>
QCoro::Task<std::vector<std::optional<T>>> collect(std::size_t count, std::size_t width,
                                                   std::function<QCoro::Task<T>(std::size_t)> job,
                                                   std::function<bool()> goOn = {}) {
    auto results = std::make_shared<std::vector<std::optional<T>>>(count);
    std::function<QCoro::Task<>(std::size_t)> kept = [results,
                                                      job = std::move(job)](std::size_t index) {
        return detail::keep<T>(results, index, job(index));
    };
    QCoro::Task<> all = run(count, width, std::move(kept), std::move(goOn));
    co_await std::move(all);
    co_return std::move(*results);
}

} // namespace fanout
