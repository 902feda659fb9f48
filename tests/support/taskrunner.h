#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

// The end of a task: its value, or the failure it ended with.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr failure;

    bool failed() const { return failure != nullptr; }
    // The failure as E, or null when it ended otherwise.
    template <typename E> const E *failureAs() const
    {
        if (!failure)
            return nullptr;
        try {
            std::rethrow_exception(failure);
        } catch (const E &e) {
            // The object lives as long as `failure` refers to it.
            return &e;
        } catch (...) {
        }
        return nullptr;
    }
};

template <> struct TaskOutcome<void> {
    std::exception_ptr failure;
    bool failed() const { return failure != nullptr; }
    template <typename E> const E *failureAs() const
    {
        if (!failure)
            return nullptr;
        try {
            std::rethrow_exception(failure);
        } catch (const E &e) {
            return &e;
        } catch (...) {
        }
        return nullptr;
    }
};

namespace TaskRunnerDetail {
template <typename T> QCoro::Task<TaskOutcome<T>> catching(QCoro::Task<T> task)
{
    TaskOutcome<T> out;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out.value = co_await std::move(task);
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}
} // namespace TaskRunnerDetail

// Runs the event loop until the task ends. Unlike a bare QCoro::waitFor, a
// failing task returns its failure instead of leaving the loop running forever.
template <typename T> TaskOutcome<T> runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(TaskRunnerDetail::catching(std::move(task)));
}

// Runs the event loop until the task ends and gives its value, or rethrows the
// failure it ended with.
template <typename T> T awaitTask(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome = runTask(std::move(task));
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}
