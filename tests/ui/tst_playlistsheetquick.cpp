/*
 * Prepares the C++ side of a Qt Quick Test run whose test cases are QML files in the source
 * directory. main() sets up the environment and hands a setup object to the runner, which calls
 * its slots by name: qmlEngineAvailable() fills the library and installs the edit access, and
 * cleanupTestCase() takes both away. In between, the scenes act on the sheet and read the results
 * through the PlaylistServer singleton, which exposes the fake server's writes and the recorded
 * star requests.
 */
#include "core/appsettings.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "playback/playermanager.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/library/playlistediting.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// A statically linked QML plugin has to be named in the program, or the linker may drop it and the
// scenes could not import the module.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> noSync()
{
    co_return;
}

// Reports success at once, so a star request from a scene counts as accepted without any server
// call.
QCoro::Task<bool> accepted()
{
    co_return true;
}

// What the scene reads back: the server's playlist writes and the stars.
class PlaylistServer : public QObject {
    Q_OBJECT
public:
    // Null until qmlEngineAvailable() creates the server; writes() and clear() use it without a
    // check, so scenes may call them only after that.
    std::shared_ptr<FakeServerApi> api;
    QStringList stars;

    Q_INVOKABLE QStringList writes() const { return api->writes; }
    Q_INVOKABLE QStringList starred() const { return stars; }
    // Empties both records, so that a scene can compare just what its next taps cause.
    Q_INVOKABLE void clear()
    {
        api->writes.clear();
        stars.clear();
    }
};

} // namespace

// The add-to-playlist sheet opened from the song list page's batch bar and
// from a song menu, and a tap on its rows, in a real QML scene with the
// window's overlay over a library file and a recording server.
class PlaylistSheetSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Found by its name and run before a scene is loaded, so everything the QML reads must be in
    // place when it returns.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        // Has to exist before the first save below, because the songs and playlists are written
        // into it.
        m_database = std::make_unique<LibraryTestDatabase>();
        QList<LibrarySong> songs;
        for (int i = 0; i < 4; ++i) {
            Song s;
            s.id = u"s%1"_s.arg(i);
            s.title = u"Song %1"_s.arg(i);
            s.album = u"Album"_s;
            s.albumId = u"al"_s;
            s.artists = {u"Amy"_s};
            s.artistIds = {u"ar"_s};
            songs.append(LibrarySong(s));
        }
        awaitTask(saveLibrarySongs(songs));
        // Saves the playlist first and then one relation per song, numbered from 0 in the order of
        // songIds. For "walk" that is a single relation to s3 at position 0, with a song count of
        // 1. The day gives each list a different creation time.
        const auto savePlaylist = [](const QString &id, const QString &name, int day,
                                     const QStringList &songIds) {
            Playlist playlist;
            playlist.id = id;
            playlist.name = name;
            playlist.songCount = int(songIds.size());
            playlist.createTime = QDateTime(QDate(2024, 1, day), QTime(0, 0), Qt::UTC);
            awaitTask(saveSongList(SongList(playlist)));
            QList<SongListRelation> relations;
            for (int i = 0; i < songIds.size(); ++i)
                relations.append({id, name, songIds.at(i), QString(), i, QString::number(i)});
            awaitTask(saveSongListRelations(relations));
        };
        // "Road" holds all four songs and "Walk" only s3, so adding s0 is a duplicate in one list
        // and new in the other.
        savePlaylist(u"pl"_s, u"Road"_s, 1, {u"s0"_s, u"s1"_s, u"s2"_s, u"s3"_s});
        savePlaylist(u"walk"_s, u"Walk"_s, 2, {u"s3"_s});

        m_server.api = std::make_shared<FakeServerApi>(
            MusicServerType::navidrome,
            ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s, u"pw"_s)},
                                 QStringList{u"http://127.0.0.1:9/"_s}, MusicServerType::navidrome),
            nullptr);
        m_server.api->updateAnswer = true;
        PlaylistEditAccess access;
        access.api = [this] { return m_server.api; };
        access.online = [] { return true; };
        access.syncPlaylistSongs = [](QString) { return noSync(); };
        access.syncPlaylists = [](QString) { return noSync(); };
        access.setSongsStarred = [this](bool star, QStringList ids,
                                        std::shared_ptr<PlayViewContext>) {
            // Each request becomes one line, such as "star s0,s1" or "unstar s2", which a scene
            // can compare as text.
            m_server.stars << (star ? u"star "_s : u"unstar "_s) + ids.join(u',');
            return accepted();
        };
        setPlaylistEditAccess(access);
        installAddToPlaylistSheet();
        // QML gets a pointer to a member and does not own it. The setup object therefore has to
        // outlive the engine, which it does by living in main() until the runner has returned.
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "PlaylistServer", &m_server);
        // Blocks until the player manager is initialised, so no scene starts with it half ready.
        QCoro::waitFor(PlayerManager::instance().initPlayerManager());
    }
    void cleanupTestCase()
    {
        // The access callbacks capture this object, so they are removed before it is destroyed.
        setPlaylistEditAccess(std::nullopt);
        m_database.reset();
    }

private:
    PlaylistServer m_server;
    std::unique_ptr<LibraryTestDatabase> m_database;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    AppSettings::useFreshDefaultsForTests();
    recordRunWarnings();
    int failed = 0;
    {
        // The inner block destroys the setup object, and its server and database with it, before
        // the run's result is worked out.
        PlaylistSheetSetup setup;
        failed =
            quick_test_main_with_setup(argc, argv, "playlistsheet", QUICK_TEST_SOURCE_DIR, &setup);
    }
    // Takes the runner's failure count along with the recorded warnings to form the exit code.
    return endRunWithWarnings(failed);
}

#include "tst_playlistsheetquick.moc"
