/*
 * Runs the QML tests of the player bar over a real player in the same process. Once the QML engine
 * exists, the setup object starts the player, fills its queue and registers TestQueue, through
 * which the QML side can compare what it shows with what the player holds. main prepares the
 * environment and the settings before that, and the warnings recorded on the way go into the final
 * exit code.
 */
#include "core/appsettings.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "servers/musicserversettings.h"
#include "qmlguard.h"
#include "testenvironment.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// What the test reads of the engine's queue.
class TestQueue : public QObject {
    Q_OBJECT
public:
    // No current song becomes -1, a plain int that QML can compare.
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
        recordEngineWarnings(engine);
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "TestQueue", &m_queue);
        PlayerManager &manager = PlayerManager::instance();
        // Blocks until the player has started, so the queue is set on a ready one.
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
    // QML gets a pointer to this object, so it must outlive the engine.
    TestQueue m_queue;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    AppSettings::useFreshDefaultsForTests();
    recordRunWarnings();
    PlayerBarSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "playerbar", QUICK_TEST_SOURCE_DIR, &setup);
    return endRunWithWarnings(failed);
}

#include "tst_playerbarquick.moc"
