/*
 * Runs the "nowplaying" Qt Quick tests against the real PlayerManager singleton. main() prepares
 * the environment and settings, then Qt Quick Test calls qmlEngineAvailable(), which installs a
 * recording player, fills the queue and registers TestOutput for QML. Through that object the QML
 * side can read the player's calls and the toasts, and post lyric events. Warnings are recorded
 * along the way, and the run's end takes them together with the failure count.
 */
#include "core/appsettings.h"
#include "librarytestdatabase.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playbackfakes.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "testenvironment.h"
#include "ui/overlay/toastlist.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Links the static QML plugin into the program; without it the module's types could not be found
// at run time.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// What the test reads of the engine's output.
class TestOutput : public QObject {
    Q_OBJECT
public:
    // Not owned: the player belongs to whoever receives it from the createPlayer hook. It is null
    // until that hook has made a local player, hence the checks below.
    RecordingPlayer *player = nullptr;
    Q_INVOKABLE QStringList calls() const { return player ? player->calls : QStringList(); }
    Q_INVOKABLE void clear()
    {
        if (player)
            player->calls.clear();
    }
    Q_INVOKABLE int toastCount() const { return ToastList::instance().rowCount(); }
    // The newest toast's text, "" without one.
    Q_INVOKABLE QString lastToastText() const
    {
        const ToastList &toasts = ToastList::instance();
        if (toasts.rowCount() == 0)
            return {};
        return toasts.data(toasts.index(toasts.rowCount() - 1), ToastList::TextRole).toString();
    }
    // The lyric tracker's event for a line, or for none with "".
    Q_INVOKABLE void postLyricLine(const QString &text)
    {
        std::optional<CurrentLyricLine> line;
        if (!text.isEmpty()) {
            line = CurrentLyricLine();
            line->index = 0;
            // "s3" is the id of the song at index 3, the one that the setup plays.
            line->songId = u"s3"_s;
            line->currentLine = text;
        }
        PlayerManager::instance().events().post(PlayerEvent::ofLyricLine(line));
    }
};
} // namespace

// The now-playing page over a started player whose queue of six songs plays
// the fourth, on an output that records its calls.
class NowPlayingSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Released here because the setup object itself lives in main() and outlasts the application
    // object that Qt Quick Test creates.
    void cleanupTestCase() { m_library.reset(); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "TestOutput", &m_output);
        m_library = std::make_unique<LibraryTestDatabase>();
        PlayerManager &manager = PlayerManager::instance();
        // The hook has to be in place before initPlayerManager() runs, so that the manager gets
        // the recording player. Types other than local get no player.
        manager.hooks().createPlayer = [this](PlayerType type,
                                              PlayQueueManager &queue) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<RecordingPlayer>(queue, type);
            // The plain pointer is taken before the return hands the ownership over.
            m_output.player = player.get();
            return player;
        };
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
        // Index 3 of s0 to s5 is "s3". The state is set before the event, which reads the current
        // item from it.
        manager.queueManager().setState(QueueState(items, 3, {}, u"test"_s, PlayMode::all));
        manager.events().post(PlayerEvent::ofAudioInfo(manager.queueManager().currentItem()));
    }

private:
    TestOutput m_output;
    // An empty library: no song id is found in it.
    std::unique_ptr<LibraryTestDatabase> m_library;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    AppSettings::useFreshDefaultsForTests();
    recordRunWarnings();
    NowPlayingSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "nowplaying", QUICK_TEST_SOURCE_DIR, &setup);
    return endRunWithWarnings(failed);
}

#include "tst_nowplayingquick.moc"
