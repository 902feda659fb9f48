/*
 * Runs the QML menu tests against a live playback engine whose output only records what it is
 * told. Qt Quick Test hands the QML engine to the setup object, which registers TestEngine as a
 * QML singleton, installs the player hook and then builds the lyric search world on the shared
 * PlayerManager. From there the QML cases act on the interface and use TestEngine to read back
 * player calls and queue state, or to hold and release lyric answers.
 */
#include "core/localization.h"
#include "lyricsearchworld.h"
#include "playbackfakes.h"
#include "qmlguard.h"
#include "testenvironment.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// The macro declares symbols of the statically linked plugin, so it must stay outside any
// namespace.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// What the tests read of the engine and steer of the lyric servers.
class TestEngine : public QObject {
    Q_OBJECT
public:
    // Null until the engine asks the hook for a local player, and owned by the engine, not by this
    // object. The call readers therefore check it first.
    RecordingPlayer *player = nullptr;
    // The lyric methods use this without a check, so they need qmlEngineAvailable to have run.
    LyricSearchWorld *world = nullptr;

    Q_INVOKABLE QStringList calls() const { return player ? player->calls : QStringList(); }
    Q_INVOKABLE void clearCalls()
    {
        if (player)
            player->calls.clear();
    }
    // QML gets a plain int, with -1 for a queue that has no current item.
    Q_INVOKABLE int currentIndex() const
    {
        return PlayerManager::instance().currentQueueIndex().value_or(-1);
    }
    // Gives the enum's number, or -1 while there is no queue state.
    Q_INVOKABLE int playMode() const
    {
        const auto &state = PlayerManager::instance().queueManager().state();
        return state ? int(state->playMode) : -1;
    }
    Q_INVOKABLE void holdServerLyrics() { world->holdServerLyrics(); }
    Q_INVOKABLE void releaseServerLyrics() { world->release(); }
    Q_INVOKABLE int serverLyricRequests() const { return world->serverLyricRequests(); }
};

} // namespace

// The menu bar, the window's key scope and the lyric search dialog over a
// started engine with a recording output, a Subsonic server and a queue
// that plays "s7".
class MenusSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Qt Quick Test finds this slot by its name and signature, so renaming it would leave the
    // tests without their singleton.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "TestEngine", &m_engine);
        PlayerManager &manager = PlayerManager::instance();
        // The hook goes in before the world is built, so a player created during that start is
        // already the recording one.
        manager.hooks().createPlayer = [this](PlayerType type,
                                              PlayQueueManager &q) -> std::unique_ptr<Player> {
            if (type != PlayerType::local)
                return nullptr;
            auto player = std::make_unique<RecordingPlayer>(q, type);
            // The raw pointer is taken before ownership passes to the caller, and a later player
            // replaces it.
            m_engine.player = player.get();
            return player;
        };
        m_world = std::make_unique<LyricSearchWorld>(manager);
        m_engine.world = m_world.get();
    }
    // Ends the world when the test run ends, since the setup object itself lives until main
    // returns.
    void cleanupTestCase() { m_world.reset(); }

private:
    TestEngine m_engine;
    std::unique_ptr<LyricSearchWorld> m_world;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    // Fixed before the tests load, so the texts do not follow the machine's language.
    setAppLanguage(u"en"_s);
    recordRunWarnings();
    MenusSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "menus", QUICK_TEST_SOURCE_DIR, &setup);
    // The exit code takes in the recorded warnings as well as the number of failed tests.
    return endRunWithWarnings(failed);
}

#include "tst_menusquick.moc"
