#include "core/appsettings.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"

#include <QCoroTask>
#include <QMutex>
#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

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

// What the test reads of the engine's queue.
class TestQueue : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE int currentIndex() const
    {
        return PlayerManager::instance().currentQueueIndex().value_or(-1);
    }
};
} // namespace

// The bars and the panel over a started player whose queue of six songs
// plays the fourth; no output, so nothing sounds.
class PlayerBarSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &errors) {
            QMutexLocker lock(&g_mutex);
            for (const QQmlError &error : errors)
                g_warnings << error.toString();
        });
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "TestQueue", &m_queue);
        PlayerManager &manager = PlayerManager::instance();
        QCoro::waitFor(manager.initPlayerManager());
        QList<QueueItem> items;
        for (int i = 0; i < 6; ++i) {
            QueueItemData d;
            d.id = u"s"_s + QString::number(i);
            d.title = u"Song "_s + QString::number(i);
            d.artist = u"Artist"_s;
            d.album = u"Album"_s;
            items << QueueItem(std::move(d));
        }
        manager.queueManager().setState(QueueState(items, 3, {}, u"test"_s, PlayMode::all));
        manager.events().post(PlayerEvent::ofAudioInfo(manager.queueManager().currentItem()));
    }

private:
    TestQueue m_queue;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    AppSettings::useFreshDefaultsForTests();
    g_previous = qInstallMessageHandler(recordWarnings);
    PlayerBarSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "playerbar", QUICK_TEST_SOURCE_DIR, &setup);
    qInstallMessageHandler(g_previous);
    QMutexLocker lock(&g_mutex);
    for (const QString &warning : std::as_const(g_warnings))
        std::fprintf(stderr, "warning during the run: %s\n", qPrintable(warning));
    return failed != 0 || !g_warnings.isEmpty() ? 1 : 0;
}

#include "tst_playerbarquick.moc"
