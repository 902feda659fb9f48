#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

// The threads that take work off the UI loop: reading server replies and
// preparing what the library sync stores. What runs there touches no QObject
// of the loop and no state another thread may change meanwhile.
QThreadPool &offLoopPool();

// Runs `work` on offLoopPool(). Its result, or the exception it threw (of its
// own type, so an MSError keeps its MSErrorInfo and message), comes back to the
// awaiting coroutine on its own thread. `work` must be copyable. Name the
// lambda before awaiting the call: g++ 12 destroys a closure written inside a
// co_await expression twice.
template <typename Work> auto runOffLoop(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>;

// Hands the last share of something large to offLoopPool(), so that freeing
// it (thousands of records) does not hold the loop. `value` must be copyable.
template <typename T> void releaseOffLoop(T value);

namespace OffLoopDetail {
void start(std::function<void()> job);
} // namespace OffLoopDetail

template <typename T> void releaseOffLoop(T value)
{
    OffLoopDetail::start([value = std::move(value)]() mutable { T gone = std::move(value); });
}

template <typename Work> auto runOffLoop(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    using Result = std::invoke_result_t<Work &>;
    // The future only tells that the work is done; the result travels apart
    // and is moved out. A result kept in the future would be copied out, and
    // the future's own copy freed on this thread whenever its frame goes.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    auto result =
        std::make_shared<std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>>>();
    OffLoopDetail::start([promise, result, work = std::move(work)]() mutable {
        try {
            // What the work holds goes with it, on this thread, before the
            // waiting side can resume and drop its own share.
            Work job = std::move(work);
            if constexpr (std::is_void_v<Result>) {
                job();
                result->emplace(true);
            } else {
                result->emplace(job());
            }
        } catch (...) {
            // A QFuture would turn an exception that is no QException into one
            // without its message; the pointer keeps it whole.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_await done;
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(**result);
}
