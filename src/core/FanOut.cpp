#include "core/FanOut.h"

#include <algorithm>
#include <exception>

namespace {

// What the places of one run share.
struct Run {
    std::size_t count = 0;
    std::size_t next = 0; // the next job to start
    std::function<QCoro::Task<>(std::size_t)> job;
    std::function<bool()> goOn;
    std::exception_ptr failure;
};

// One place: starts the next job whenever its last one has ended, until none is left.
QCoro::Task<> place(std::shared_ptr<Run> run) {
    while (!run->failure && run->next < run->count && (!run->goOn || run->goOn())) {
        const std::size_t index = run->next++;
        try {
            QCoro::Task<> started = run->job(index);
            co_await std::move(started);
        } catch (...) {
            if (!run->failure)
                run->failure = std::current_exception();
        }
    }
}

} // namespace

namespace fanout {

QCoro::Task<> run(std::size_t count, std::size_t width,
                  std::function<QCoro::Task<>(std::size_t)> job, std::function<bool()> goOn) {
    auto shared = std::make_shared<Run>();
    shared->count = count;
    shared->job = std::move(job);
    shared->goOn = std::move(goOn);
    std::vector<QCoro::Task<>> places;
    const std::size_t used = std::min(count, std::max<std::size_t>(1, width));
    places.reserve(used);
    for (std::size_t i = 0; i < used; ++i)
        places.push_back(place(shared));
    for (QCoro::Task<>& p : places)
        co_await std::move(p);
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

} // namespace fanout
