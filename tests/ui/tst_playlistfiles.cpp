/*
 * Playlist import and export run here from file dialog to toast, with the network, the dialogs and
 * the view replaced by recorders. init() installs access callbacks that read the fixture's
 * members, saves two library songs and starts counting library change events. A test then scripts
 * the picker's answer, awaits the import or export, and compares three records: what the picker
 * was asked, what the server was sent and which steps the journal holds. The journal takes entries
 * from both the view and the list sync callback, so it also fixes their order.
 */
#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "data/songqueries.h"
#include "fakefilepicker.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "recordingeditview.h"
#include "servers/serverconfig.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/library/m3uplaylist.h"
#include "ui/library/playlistfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Album, type and duration are the same for every song built here, so a test can tell two songs
// apart only by id, title, artists or path. A nullopt path makes a song that can be found again
// only by its title and artists.
LibrarySong song(const QString &id, const QString &title, const QStringList &artists,
                 std::optional<QString> path)
{
    Song s;
    s.id = id;
    s.title = title;
    s.album = u"Album"_s;
    s.artists = artists;
    s.albumId = u"al"_s;
    s.type = u"music"_s;
    s.duration = 100;
    s.path = std::move(path);
    return LibrarySong(s);
}

} // namespace

// Importing and exporting playlist files against a recording server, a real
// library file and scripted file dialogs: what the server is sent, and that
// every import ends in exactly one toast that closes the overlay.
class TestPlaylistFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<ServerConfig> m_config;
    std::shared_ptr<FakeServerApi> m_api;
    std::shared_ptr<FakeFilePicker> m_picker;
    // Shared between the recording view and the syncPlaylists callback. init() replaces it before
    // it builds the view, so each test starts with no steps.
    EditJournal m_journal;
    EditView m_view;
    // Read through the access callback at the moment of the call, so a test may flip it between
    // two commands.
    bool m_online = true;
    int m_libraryChanged = 0;
    Subscription m_changes;

    // A finished task for the sync callbacks: awaiting it does no work and contacts nothing.
    static QCoro::Task<> noSync() { co_return; }

    // Returns the full path of a new file in the test's own folder. The QFile closes as the
    // function returns, so the bytes are on disk before the importer opens the path. A failed or
    // short write ends the whole run, since no result after it would mean anything.
    QString writeList(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }

private Q_SLOTS:
    void init()
    {
        // The expected toasts are English texts, so the language is fixed before any command runs.
        setAppLanguage(u"en"_s);
        m_db = std::make_unique<LibraryTestDatabase>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_config =
            ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s, u"pw"_s)},
                                 QStringList{u"http://127.0.0.1:9/"_s}, MusicServerType::navidrome);
        m_api = std::make_shared<FakeServerApi>(MusicServerType::navidrome, m_config, nullptr);
        m_api->createdPlaylistId = u"new1"_s;
        m_api->updateAnswer = true;
        m_picker = std::make_shared<FakeFilePicker>();
        m_journal = EditJournal();
        m_view = std::make_shared<RecordingEditView>(m_journal);
        m_online = true;
        m_libraryChanged = 0;
        m_changes = AppRuntime::eventBus().listen<LibraryChangedEvent>(
            this, [this](const LibraryChangedEvent &) { ++m_libraryChanged; });
        PlaylistEditAccess access;
        // Looks up m_api on each call instead of keeping a copy, so a test can reset the pointer
        // and have the commands find no server.
        access.api = [this] { return m_api; };
        access.online = [this] { return m_online; };
        access.syncPlaylistSongs = [](QString) { return noSync(); };
        access.syncPlaylists = [this](QString runId) {
            // Logs the length of the run id, not its characters: a six-character id gives "sync
            // lists 6" whatever it contains.
            m_journal.steps << u"sync lists "_s + QString::number(runId.size());
            return noSync();
        };
        setPlaylistEditAccess(access);
        // The two songs that imports can match. "a" has a path and one artist; "b" has no path and
        // two artists, so that a match through the second artist can be tested.
        awaitTask(saveLibrarySongs({song(u"a"_s, u"Road"_s, {u"Amy"_s}, u"/m/a.flac"_s),
                                    song(u"b"_s, u"Hills"_s, {u"Bo"_s, u"Cy"_s}, std::nullopt)}));
    }

    void cleanup()
    {
        // Both the subscription and the access callbacks point into this object, so they are
        // withdrawn before the server, folder and database they work with are released.
        m_changes.cancel();
        setPlaylistEditAccess(std::nullopt);
        m_api.reset();
        m_dir.reset();
        m_db.reset();
    }

    void importEndsInOneToast_data()
    {
        QTest::addColumn<QByteArray>("file"); // "" for a cancelled dialog, "missing" for none
        QTest::addColumn<QString>("target");  // "" for a new playlist
        QTest::addColumn<QString>("created"); // the id a creation gives, "" for none
        QTest::addColumn<bool>("updateAnswer");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("events");

        // Three entries, of which two are in the library. "/x.mp3" is no song's path, so "Amy -
        // Road" has to match "a" by artist and title; "Cy - Hills" has no path line and matches
        // "b" through its second artist; "Nobody - Nothing" matches nothing and is left out. The
        // result is add=a,b.
        const QByteArray named = "#EXTM3U\n#PLAYLIST:Trip\n#EXTINF:1,Amy - Road\n/x.mp3\n"
                                 "#EXTINF:1,Cy - Hills\n#EXTINF:1,Nobody - Nothing"_ba;
        // The steps of an import that got as far as the update stage. The list sync comes before
        // the toast, which each row appends.
        const QStringList synced{u"loading"_s, u"sync lists 6"_s};
        // The null byte array leaves the picker without an answer, which the import takes as a
        // cancelled dialog.
        QTest::newRow("cancelled dialog")
            << QByteArray() << QString() << u"new1"_s << true << QStringList()
            << QStringList{u"loading"_s, u"info: No file selected"_s} << 0;
        QTest::newRow("unreadable file")
            << "missing"_ba << QString() << u"new1"_s << true << QStringList()
            << QStringList{u"loading"_s, u"error: Import Failed"_s} << 0;
        // A bare path line without an #EXTINF line before it gives no entry, so the import stops
        // before it would create a playlist.
        QTest::newRow("no entries")
            << "#EXTM3U\n/lonely.mp3\n"_ba << QString() << u"new1"_s << true << QStringList()
            << QStringList{u"loading"_s, u"info: No song found"_s} << 0;
        QTest::newRow("new playlist takes the file's name")
            << named << QString() << u"new1"_s << true
            << QStringList{u"create Trip"_s, u"update new1 add=a,b"_s}
            << synced + QStringList{u"success: Import Success"_s} << 1;
        // The entry has a title but no artist, and the title alone is enough to match "a".
        QTest::newRow("unnamed file makes a \"New Playlist\"")
            << "#EXTINF:1,Road\n"_ba << QString() << u"new1"_s << true
            << QStringList{u"create New Playlist"_s, u"update new1 add=a"_s}
            << synced + QStringList{u"success: Import Success"_s} << 1;
        // Without an id there is no playlist to add to: the creation is the only write, and
        // neither a sync nor a change event follows.
        QTest::newRow("no id back")
            << named << QString() << QString() << true << QStringList{u"create Trip"_s}
            << QStringList{u"loading"_s, u"error: Import Failed"_s} << 0;
        // Importing into "pl" skips the creation. A refused update still syncs the lists, but it
        // ends in the error toast and sends no change event.
        QTest::newRow("refused update")
            << named << u"pl"_s << u"new1"_s << false << QStringList{u"update pl add=a,b"_s}
            << synced + QStringList{u"error: Import Failed"_s} << 0;
        // An empty add renames the list on one server kind: none is sent.
        QTest::newRow("nothing matched, into a playlist")
            << "#EXTINF:1,Nobody - Nothing\n/none.mp3"_ba << u"pl"_s << u"new1"_s << false
            << QStringList() << synced + QStringList{u"success: Import Success"_s} << 1;
    }
    void importEndsInOneToast()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, target);
        QFETCH(QString, created);
        QFETCH(bool, updateAnswer);
        // Turns the file column into the picker's answer: "missing" names a path that was never
        // written, other content is written to list.m3u8, and empty content sets no answer.
        if (file == "missing")
            m_picker->answer = m_dir->filePath(u"missing.m3u"_s);
        else if (!file.isEmpty())
            m_picker->answer = writeList(u"list.m3u8"_s, file);
        m_api->createdPlaylistId =
            created.isEmpty() ? std::nullopt : std::optional<QString>(created);
        m_api->updateAnswer = updateAnswer;
        awaitTask(importM3uPlaylist(
            m_view, m_picker, target.isEmpty() ? std::nullopt : std::optional<QString>(target)));
        QCOMPARE(m_picker->asked, QStringList{u"open Import Playlist m3u,m3u8"_s});
        QTEST(m_api->writes, "writes");
        QTEST(m_journal.steps, "steps");
        // The event may arrive after the awaited task has ended, so the count is polled instead of
        // compared once.
        QFETCH(int, events);
        QTRY_COMPARE(m_libraryChanged, events);
    }

    // Both conditions are checked before the dialog: being offline, and being online with no
    // server to talk to. In either case the picker is never asked.
    void offlineImportOpensNoDialog()
    {
        m_online = false;
        awaitTask(importM3uPlaylist(m_view, m_picker, u"pl"_s));
        QCOMPARE(m_picker->asked, QStringList());
        QCOMPARE(m_journal.steps,
                 QStringList{u"info: Currently in offline mode, operation not allowed"_s});
        m_online = true;
        m_api.reset();
        awaitTask(importM3uPlaylist(m_view, m_picker, u"pl"_s));
        QCOMPARE(m_picker->asked, QStringList());
    }

    void exportThenImportFindsEverySongWithAPath()
    {
        LogCapture log;
        // The two "Twin" songs share title and artist and differ only in id and path, while "Solo"
        // has no artist at all. Each is a case where an exported title line alone could pick the
        // wrong song or none.
        QList<LibrarySong> songs = {song(u"c"_s, u"Twin"_s, {u"Amy"_s}, u"/m/c.flac"_s),
                                    song(u"d"_s, u"Twin"_s, {u"Amy"_s}, u"/m/d.flac"_s),
                                    song(u"e"_s, u"Solo"_s, {}, u"/m/e.flac"_s)};
        awaitTask(saveLibrarySongs(songs));
        // Puts the songs saved by init() around the new ones, giving the order a, c, d, e, b that
        // the import must reproduce. "b" has no path, so it can come back only through its artists
        // and title.
        songs.prepend(awaitTask(getLibrarySongById(u"a"_s)).value());
        songs.append(awaitTask(getLibrarySongById(u"b"_s)).value());
        const QString path = m_dir->filePath(u"out.m3u8"_s);
        m_picker->answer = path;
        awaitTask(exportPlaylistWithDialog(m_view, m_picker, u"AC/DC Hits"_s, songs));
        // The slash in the list's name becomes an underscore in the suggested file name, because a
        // slash would separate folders.
        QCOMPARE(m_picker->asked, QStringList{u"save Export Playlist AC_DC Hits.m3u8 m3u,m3u8"_s});
        QCOMPARE(m_journal.steps, QStringList{u"success: Export Success"_s});
        // Works offline, and the file names the list as it was given.
        QCOMPARE(parseM3uFile(path).name, u"AC/DC Hits"_s);

        m_journal.steps.clear();
        // The picker still answers with the exported path, so this reads back the file just
        // written.
        awaitTask(importM3uPlaylist(m_view, m_picker, u"pl"_s));
        QCOMPARE(m_journal.steps.last(), u"success: Import Success"_s);
        // "Twin" twice: each is told apart by its path, not the older title.
        QCOMPARE(m_api->writes, QStringList{u"update pl add=a,c,d,e,b"_s});
    }

    // Runs offline throughout, as an export needs no server. A cancelled dialog adds no step at
    // all, unlike a cancelled import, which reports that no file was selected. The second export
    // fails because the chosen folder does not exist.
    void exportCancelledOrFailed()
    {
        m_online = false;
        const QList<LibrarySong> songs = {song(u"a"_s, u"Road"_s, {u"Amy"_s}, u"/m/a.flac"_s)};
        awaitTask(exportPlaylistWithDialog(m_view, m_picker, u"Road"_s, songs));
        QCOMPARE(m_journal.steps, QStringList());
        m_picker->answer = m_dir->filePath(u"no/such/folder/out.m3u"_s);
        awaitTask(exportPlaylistWithDialog(m_view, m_picker, u"Road"_s, songs));
        QCOMPARE(m_journal.steps, QStringList{u"error: Export Failed"_s});
    }
};

VELLORIA_TEST_MAIN(TestPlaylistFiles)
#include "tst_playlistfiles.moc"
