#include "tasks.h"

#include "logging.h"
#include "masking.h"

namespace {
QCoro::Task<> runLogged(QCoro::Task<> task, QString failureMessage)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        // Error texts may quote a request's URL with its tokens.
        logError(failureMessage + maskSecrets(QString::fromUtf8(e.what())));
    } catch (...) {
        logError(failureMessage);
    }
}
} // namespace

void fireAndForget(QCoro::Task<> task, QString failureMessage)
{
    // The wrapper task is eager and owns the inner one; dropping its handle
    // lets it run to completion on its own.
    runLogged(std::move(task), std::move(failureMessage));
}
