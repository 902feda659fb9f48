#include "offloop.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

QThreadPool *makePool()
{
    auto *pool = new QThreadPool;
    // A batch of the library sync has five replies in flight, and the album
    // pages run beside it; more threads than that would only compete with the
    // database worker for the same cores.
    pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 4));
    return pool;
}

} // namespace

QThreadPool &offLoopPool()
{
    // Never destroyed: work still queued when the process ends is dropped
    // with it, and no thread is joined after the application object is gone.
    static QThreadPool *pool = makePool();
    return *pool;
}

void OffLoopDetail::start(std::function<void()> job)
{
    offLoopPool().start(std::move(job));
}
