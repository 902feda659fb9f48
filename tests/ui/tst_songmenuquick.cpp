#include "core/appsettings.h"
#include "data/songqueries.h"
#include "librarytestdatabase.h"
#include "playback/playermanager.h"
#include "playback/sleeptimer.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QStringList>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

// What the test sets up and reads around the menu: the library's songs,
// the current server's kind and the engine's sleep timer.
class TestMenu : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void addSong(const QString &id, bool downloaded, int rating)
    {
        Song song;
        song.id = id;
        song.title = u"Song "_s + id;
        song.album = u"Album"_s;
        song.albumId = u"al"_s;
        song.artists = {u"Artist"_s};
        song.artistIds = {u"ar"_s};
        song.rating = rating;
        LibrarySong library(song);
        library.localSong = LocalSong(id);
        if (downloaded)
            library.localSong->cachedFilePath = id + u".mp3"_s;
        awaitTask(saveLibrarySong(library));
    }
    // "plex", "jellyfin", ...; "" for no server.
    Q_INVOKABLE void useServer(const QString &kind)
    {
        auto registry = std::make_shared<MusicServerSettings>(u"dev"_s, u"Velloria"_s, u"1.0"_s,
                                                              u"PC"_s, u"desk"_s, u"os"_s);
        if (!kind.isEmpty()) {
            const auto type = QMetaEnum::fromType<MusicServerType>().keyToValue(kind.toLatin1());
            registry->addServerConfig(
                ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s, u"pw"_s)},
                                     QStringList{u"http://127.0.0.1:9"_s}, MusicServerType(type)),
                true);
        }
        AppSettings::setMusicServer(registry);
    }
    Q_INVOKABLE bool sleepRunning() const
    {
        return PlayerManager::instance().sleepTimer().endTime().has_value();
    }
    Q_INVOKABLE void cancelSleep() { PlayerManager::instance().sleepTimer().cancelSleepTimer(); }
};

} // namespace

// The song menu, the sleep chooser and the volume bar driven by taps in a
// real QML scene with the window's modal overlay, over a library file. Any
// QML or Qt warning fails the run.
class SongMenuSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "TestMenu", &m_menu);
        m_database = std::make_unique<LibraryTestDatabase>();
        QCoro::waitFor(PlayerManager::instance().initPlayerManager());
    }
    void cleanupTestCase()
    {
        PlayerManager::instance().sleepTimer().cancelSleepTimer();
        m_database.reset();
    }

private:
    TestMenu m_menu;
    std::unique_ptr<LibraryTestDatabase> m_database;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    AppSettings::useFreshDefaultsForTests();
    recordRunWarnings();
    SongMenuSetup setup;
    const int failed =
        quick_test_main_with_setup(argc, argv, "songmenu", QUICK_TEST_SOURCE_DIR, &setup);
    return endRunWithWarnings(failed);
}

#include "tst_songmenuquick.moc"
