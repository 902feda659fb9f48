#pragma once

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <utility>

// The one-shot result behind a task that something else finishes later (a
// panel's result, the end of a close). Completing twice keeps the first
// value. The waiting task resumes inside complete(), so the completer's owner
// completes it only once its own state is consistent.
template <typename T> class Completer {
public:
    bool isCompleted() const { return m_done; }

    void complete(T value)
    {
        if (m_done)
            return;
        m_done = true;
        m_value = std::move(value);
        if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    // A task that gives the value once it is there.
    static QCoro::Task<T> wait(std::shared_ptr<Completer> completer)
    {
        // The parameter keeps the completer alive; the awaiter only points
        // at it, as g++ 12 may destroy a co_await operand's temporary twice.
        co_return co_await Awaiter{completer.get()};
    }

private:
    struct Awaiter {
        Completer *completer;
        bool await_ready() const noexcept { return completer->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept
        {
            completer->m_waiter = waiter;
        }
        T await_resume() { return std::move(completer->m_value); }
    };

    bool m_done = false;
    T m_value{};
    std::coroutine_handle<> m_waiter;
};

// A completer without a value: the end of a wait.
struct WaitEnded {};
