#include "qmlguard.h"

#include <QMutex>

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
} // namespace

QmlWarningGuard::QmlWarningGuard(QQmlEngine &engine)
{
    {
        QMutexLocker lock(&g_mutex);
        g_warnings.clear();
    }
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
