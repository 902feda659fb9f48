#include "offloop.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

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

void lowerThreadPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
#if defined(Q_OS_LINUX)
    // Linux keeps a nice value per thread, and Qt's thread priorities do not
    // reach it under the normal scheduling policy. Ten steps give the loop
    // about nine times the weight of one worker.
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

void OffLoopDetail::start(std::function<void()> job)
{
    offLoopPool().start([job = std::move(job)] {
        lowerThreadPriority();
        job();
    });
}
