/*
 * Runs a QML scene against a playlist page with a stored library, a fake server and a scripted
 * file picker. main() prepares the settings and hands a SongListMenuSetup to Qt Quick Test, whose
 * engine hook fills the database, installs the accessors and registers MenuWorld for QML. The
 * scene then acts through the page and reads the results back from MenuWorld. The accessors and
 * the picker are global, so cleanupTestCase() removes them before the objects behind them go.
 */
#include "core/appsettings.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "fakefilepicker.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "qmlguard.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/library/filepicker.h"
#include "ui/library/m3uplaylist.h"
#include "ui/library/playlistediting.h"
#include "ui/library/songlistpagemodel.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

// The plugin is linked statically, so it has to be named here; without the import the linker can
// drop it and QML would not find its types.
Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> noSync()
{
    co_return;
}

// What the scene reads back: the server's playlist writes, the remembered
// sort of playlists and the file an export wrote.
class MenuWorld : public QObject {
    Q_OBJECT
public:
    // Null until qmlEngineAvailable() sets it, so writes() must not be called before that.
    std::shared_ptr<FakeServerApi> api;
    std::shared_ptr<FakeFilePicker> picker = std::make_shared<FakeFilePicker>();
    QTemporaryDir dir;

    Q_INVOKABLE QStringList writes() const { return api->writes; }
    Q_INVOKABLE int playlistSort() const
    {
        return int(AppSettings::sortType().songListSongSortType);
    }
    // Scripts the file picker's answer with a path in the temporary directory and returns that
    // path, so the scene can later pass it to exportedTitles().
    Q_INVOKABLE QString exportTo(const QString &name)
    {
        picker->answer = dir.filePath(name);
        return *picker->answer;
    }
    Q_INVOKABLE QStringList exportedTitles(const QString &path) const
    {
        QStringList titles;
        // A file that cannot be read gives an empty list instead of an error, so the scene can
        // call this repeatedly until the export has written it.
        try {
            for (const M3uEntry &entry : parseM3uFile(path).entries)
                titles << entry.title;
        } catch (const M3uReadError &) {
            // Not written yet.
        }
        return titles;
    }
};

} // namespace

// The song list page's "More" menu on a playlist, opened and run by taps in
// a real QML scene with the window's overlay, over a library file, a
// recording server and a scripted file dialog.
class SongListMenuSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Qt Quick Test finds this slot by its name and calls it before it loads the test's QML, so
    // the data, accessors and singleton are in place when the scene is created.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        m_database = std::make_unique<LibraryTestDatabase>();
        QList<LibrarySong> songs;
        for (int i = 0; i < 3; ++i) {
            Song s;
            s.id = u"s%1"_s.arg(i);
            s.title = u"Song %1"_s.arg(i);
            s.album = u"Album"_s;
            s.albumId = u"al"_s;
            s.artists = {u"Amy"_s};
            s.artistIds = {u"ar"_s};
            s.size = 1000;
            s.path = u"/music/%1.flac"_s.arg(i);
            songs.append(LibrarySong(s));
        }
        awaitTask(saveLibrarySongs(songs));
        Playlist playlist;
        playlist.id = u"pl"_s;
        playlist.name = u"Road"_s;
        playlist.songCount = 3;
        awaitTask(saveSongList(SongList(playlist)));
        QList<SongListRelation> relations;
        for (int i = 0; i < 3; ++i)
            relations.append(
                {u"pl"_s, u"Road"_s, songs.at(i).id, QString(), i, QString::number(i)});
        awaitTask(saveSongListRelations(relations));

        m_world.api = std::make_shared<FakeServerApi>(
            MusicServerType::navidrome,
            ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s, u"pw"_s)},
                                 QStringList{u"http://127.0.0.1:9/"_s}, MusicServerType::navidrome),
            nullptr);
        m_world.api->deleteAnswer = true;
        PlaylistEditAccess access;
        access.api = [this] { return m_world.api; };
        access.online = [] { return true; };
        access.syncPlaylistSongs = [](QString) { return noSync(); };
        access.syncPlaylists = [](QString) { return noSync(); };
        setPlaylistEditAccess(access);
        SongListPageModel::setServerAccess(SongListPageModel::ServerAccess{
            [this] { return std::static_pointer_cast<MusicServerApi>(m_world.api); },
            [] { return true; }});
        setFilePicker(m_world.picker);
        // The engine does not own the instance: m_world has to outlive it, which holds because it
        // is a member of the setup object in main().
        qmlRegisterSingletonInstance("VelloriaTest", 1, 0, "MenuWorld", &m_world);
    }
    void cleanupTestCase()
    {
        setFilePicker(nullptr);
        SongListPageModel::setServerAccess(std::nullopt);
        setPlaylistEditAccess(std::nullopt);
        m_database.reset();
    }

private:
    MenuWorld m_world;
    std::unique_ptr<LibraryTestDatabase> m_database;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    AppSettings::useFreshDefaultsForTests();
    recordRunWarnings();
    int failed = 0;
    {
        // The inner block destroys the setup before endRunWithWarnings() is given the test result.
        SongListMenuSetup setup;
        failed =
            quick_test_main_with_setup(argc, argv, "songlistmenu", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return endRunWithWarnings(failed);
}

#include "tst_songlistmenuquick.moc"
