/*
 * Gathers Qt messages and QML engine warnings into two lists behind one mutex, one for the current
 * guard and one for the whole test run. Both ways swap in a message handler and later put back the
 * one they found, so they must end in the reverse order of their start. A guard's handler passes
 * nothing on, so Qt messages logged while it lives do not reach the run's list.
 */
#include "qmlguard.h"

#include <QMutex>

#include <cstdio>

namespace {
QMutex g_mutex;
QStringList g_warnings;

void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    QMutexLocker lock(&g_mutex);
    g_warnings << message;
}
QStringList g_runWarnings;
QtMessageHandler g_runPrevious = nullptr;

void recordRunWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&g_mutex);
        g_runWarnings << message;
    }
    // Called after the lock is released, so a previous handler that takes its time does not hold
    // up other threads.
    if (g_runPrevious)
        g_runPrevious(type, context, message);
}
} // namespace

void recordRunWarnings()
{
    g_runPrevious = qInstallMessageHandler(recordRunWarning);
}

void recordEngineWarnings(QQmlEngine *engine)
{
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &errors) {
        QMutexLocker lock(&g_mutex);
        for (const QQmlError &error : errors)
            g_runWarnings << error.toString();
    });
}

int endRunWithWarnings(int failed)
{
    // Restored before locking: the mutex is not recursive, and a message logged under it would
    // otherwise come back to recordRunWarning and deadlock.
    qInstallMessageHandler(g_runPrevious);
    QMutexLocker lock(&g_mutex);
    for (const QString &warning : std::as_const(g_runWarnings))
        std::fprintf(stderr, "warning during the run: %s\n", qPrintable(warning));
    // The condition is the whole "or": 3 failures give 1, and so does no failure with one warning.
    return failed != 0 || !g_runWarnings.isEmpty() ? 1 : 0;
}

QmlWarningGuard::QmlWarningGuard(QQmlEngine &engine)
{
    {
        QMutexLocker lock(&g_mutex);
        g_warnings.clear();
    }
    // Otherwise the engine would also log its warnings as Qt messages, and each would be listed
    // twice.
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &errors) {
        QMutexLocker lock(&g_mutex);
        for (const QQmlError &e : errors)
            g_warnings << e.toString();
    });
    m_previous = qInstallMessageHandler(handler);
}

QmlWarningGuard::~QmlWarningGuard()
{
    qInstallMessageHandler(m_previous);
}

QStringList QmlWarningGuard::warnings() const
{
    QMutexLocker lock(&g_mutex);
    return g_warnings;
}
