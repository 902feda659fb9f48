#include "testenvironment.h"

#include <QMutex>
#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

namespace {
QMutex g_mutex;
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&g_mutex);
        g_warnings << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

// The dialogs driven by taps and keys in a real QML scene. Any QML or Qt
// warning on the way fails the run, as the smoke test does for the pages.
class DialogsSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &errors) {
            QMutexLocker lock(&g_mutex);
            for (const QQmlError &error : errors)
                g_warnings << error.toString();
        });
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    g_previous = qInstallMessageHandler(recordWarnings);
    DialogsSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "dialogs", QUICK_TEST_SOURCE_DIR, &setup);
    qInstallMessageHandler(g_previous);
    QMutexLocker lock(&g_mutex);
    for (const QString &warning : std::as_const(g_warnings))
        std::fprintf(stderr, "warning during the run: %s\n", qPrintable(warning));
    return failed != 0 || !g_warnings.isEmpty() ? 1 : 0;
}

#include "tst_dialogs.moc"
