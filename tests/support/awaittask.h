#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

// Waits in a nested event loop for a task and returns its result or rethrows its
// failure. (QCoro::waitFor of this QCoro version never returns when the task throws.)
namespace AwaitTask {

template <typename T> struct State {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
};

template <> struct State<void> {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
};

template <typename T> QCoro::Task<> drive(QCoro::Task<T> task, State<T> *state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->result.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

} // namespace AwaitTask

template <typename T> T awaitTask(QCoro::Task<T> task)
{
    AwaitTask::State<T> state;
    AwaitTask::drive(std::move(task), &state);
    if (!state.done)
        state.loop.exec();
    if (state.error)
        std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state.result);
}
