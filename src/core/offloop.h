#pragma once

#include <QCoroTask>

#include <atomic>
#include <coroutine>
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

// Lowers the calling thread's scheduling priority below the UI loop's, once
// per thread: background work may take every core it finds idle, but a
// runnable UI thread goes first instead of queueing behind it for a core.
void lowerThreadPriority();

namespace OffLoopDetail {
void start(std::function<void()> job);
// resumeOn() resumes `waiter` from the loop of the thread that called
// threadOfWaiter(), with a queued call.
using Resumer = void *;
Resumer threadOfWaiter();
void resumeOn(Resumer thread, std::coroutine_handle<> waiter);
} // namespace OffLoopDetail

// The result of a job done on another thread, met by the coroutine that
// waits for it. The worker hands it over with a queued call to the waiter's
// own loop and holds no lock the waiter could then wait on: a promise's
// future takes a mutex that a worker, preempted just after it posted the
// news, would keep while the woken loop waits for it.
template <typename T> class Handoff {
public:
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    // On the worker: the value or the failure, then finish() tells the waiter.
    void set(Value value) { m_value.emplace(std::move(value)); }
    void setError(std::exception_ptr error) { m_error = std::move(error); }
    void finish()
    {
        if (m_state.exchange(kDone, std::memory_order_acq_rel) == kWaiting)
            OffLoopDetail::resumeOn(m_thread, m_waiter);
    }

    // Through handoffOf(), on the thread that waits.
    bool await_ready() const noexcept { return m_state.load(std::memory_order_acquire) == kDone; }
    bool await_suspend(std::coroutine_handle<> waiter) noexcept
    {
        m_waiter = waiter;
        m_thread = OffLoopDetail::threadOfWaiter();
        int expected = kPending;
        // False when the worker finished meanwhile: go on at once.
        return m_state.compare_exchange_strong(expected, kWaiting, std::memory_order_acq_rel);
    }
    Value await_resume()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(*m_value);
    }

private:
    static constexpr int kPending = 0;
    static constexpr int kWaiting = 1;
    static constexpr int kDone = 2;

    std::atomic<int> m_state{kPending};
    std::coroutine_handle<> m_waiter;
    OffLoopDetail::Resumer m_thread = nullptr;
    std::optional<Value> m_value;
    std::exception_ptr m_error;
};

// What the waiting coroutine awaits: a copy that shares the handoff, as
// the task machinery takes awaitables by value.
template <typename T> class HandoffAwaiter {
public:
    explicit HandoffAwaiter(std::shared_ptr<Handoff<T>> handoff) : m_handoff(std::move(handoff)) {}
    bool await_ready() const noexcept { return m_handoff->await_ready(); }
    bool await_suspend(std::coroutine_handle<> waiter) noexcept
    {
        return m_handoff->await_suspend(waiter);
    }
    auto await_resume() { return m_handoff->await_resume(); }

private:
    std::shared_ptr<Handoff<T>> m_handoff;
};

template <typename T> HandoffAwaiter<T> handoffOf(std::shared_ptr<Handoff<T>> handoff)
{
    return HandoffAwaiter<T>(std::move(handoff));
}

template <typename T> void releaseOffLoop(T value)
{
    OffLoopDetail::start([value = std::move(value)]() mutable { T gone = std::move(value); });
}

template <typename Work> auto runOffLoop(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    using Result = std::invoke_result_t<Work &>;
    auto handoff = std::make_shared<Handoff<Result>>();
    OffLoopDetail::start([handoff, work = std::move(work)]() mutable {
        try {
            // What the work holds goes with it, on this thread, before the
            // waiting side can resume and drop its own share.
            Work job = std::move(work);
            if constexpr (std::is_void_v<Result>) {
                job();
                handoff->set(true);
            } else {
                handoff->set(job());
            }
        } catch (...) {
            // The pointer keeps the exception whole: its own type and fields.
            handoff->setError(std::current_exception());
        }
        handoff->finish();
    });
    if constexpr (std::is_void_v<Result>)
        co_await handoffOf(handoff);
    else
        co_return co_await handoffOf(handoff);
}
