/*
 * Refreshes one stored song from a fake Subsonic server and compares the returned record with the
 * row left in the database. Each test sets up the server world first, stores a song with local
 * state, and then arranges what the server or the connection will do. A fresh reply replaces the
 * server's fields and leaves the local ones alone; being unable to ask, or getting no song back,
 * yields the stored record; a failed request is passed on.
 */
#include "servers/musicserversettings.h"
#include "servers/serverruntime.h"
#include "currentsubsonic.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "servers/songrefresh.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

// A song re-read from the current server through the real connector.
class TestSongRefresh : public QObject {
    Q_OBJECT

    static LibrarySong storedSong(const QString &title)
    {
        // Saves the song and returns the same record, so that a test can hand refreshLibrarySong()
        // exactly what the database holds.
        Song song;
        song.id = u"s7"_s;
        song.title = title;
        LibrarySong stored(song, u"sync-1"_s, u"/music"_s);
        // Local state no server reply contains; the tests look for these values to see whether a
        // refresh has kept them.
        stored.localSong = LocalSong(u"s7"_s);
        stored.localSong->lyricOffset = 250;
        stored.localSong->savedLyrics = u"[00:01.00]mine"_s;
        runTask(saveLibrarySong(stored));
        return stored;
    }

    static QString storedTitle()
    {
        // Unwrapped twice: the outcome may hold no value, and the value may hold no song.
        return runTask(getLibrarySongById(u"s7"_s)).value.value().value().title;
    }

private Q_SLOTS:
    void onlineTheServersRecordIsStored()
    {
        CurrentSubsonic world;
        const LibrarySong stored = storedSong(u"Old"_s);
        world.serveSong(u"s7"_s, u"Harbour Lights"_s);

        const TaskOutcome<LibrarySong> refreshed = runTask(refreshLibrarySong(stored));
        QVERIFY(!refreshed.failed());
        QCOMPARE(refreshed.value->title, u"Harbour Lights"_s);
        // storedSong() sets no duration, so 211 has come with the served reply.
        QCOMPARE(refreshed.value->duration, 211);
        // The returned record is the server's alone. Local state has to be read back from the
        // database, as is done below.
        QVERIFY(!refreshed.value->localSong);
        QCOMPARE(world.fake.requestsTo(u"getSong"_s).size(), 1);
        QCOMPARE(world.fake.requestsTo(u"getSong"_s).first().queryValue(u"id"_s), u"s7"_s);

        const LibrarySong back = runTask(getLibrarySongById(u"s7"_s)).value.value().value();
        QCOMPARE(back.title, u"Harbour Lights"_s);
        QCOMPARE(back.artists, QStringList{u"Mira Vale"_s});
        // The local state is the device's own, and the folder and sync stay known.
        QCOMPARE(back.localSong->lyricOffset, 250);
        QCOMPARE(back.localSong->savedLyrics, u"[00:01.00]mine"_s);
        QCOMPARE(back.folderId, u"/music"_s);
        QCOMPARE(back.syncId, u"sync-1"_s);
    }

    void withoutAFreshRecordTheStoredOneStays_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("offline mode") << u"offline"_s;
        QTest::newRow("no network") << u"no network"_s;
        QTest::newRow("no server") << u"no server"_s;
        QTest::newRow("the server has no such song") << u"unknown"_s;
    }

    void withoutAFreshRecordTheStoredOneStays()
    {
        QFETCH(QString, situation);
        CurrentSubsonic world;
        const LibrarySong stored = storedSong(u"Old"_s);
        // A newer title is on offer first, so a request sent by mistake would show in the title as
        // well as in the request count.
        world.serveSong(u"s7"_s, u"Harbour Lights"_s);
        // The song is already stored here; each branch now takes away one thing a refresh needs.
        // The last one keeps the connection and answers with an "ok" envelope that holds no song.
        if (situation == u"offline")
            AppRuntime::connectionState().setOffline(true);
        else if (situation == u"no network")
            AppRuntime::setConnectivity(ConnectivityType::none);
        else if (situation == u"no server")
            AppSettings::musicServer().removeServerConfig(world.config->id());
        else
            world.fake.serveXml(u"getSong"_s,
                                "<subsonic-response xmlns=\"http://subsonic.org/restapi\" "
                                "status=\"ok\" version=\"1.15.0\"/>");

        const TaskOutcome<LibrarySong> refreshed = runTask(refreshLibrarySong(stored));
        // Having nothing fresher counts as success, unlike the 503 in the last test.
        QVERIFY(!refreshed.failed());
        QCOMPARE(refreshed.value->title, u"Old"_s);
        // Here the stored record itself comes back, local state included.
        QCOMPARE(refreshed.value->localSong->lyricOffset, 250);
        QCOMPARE(storedTitle(), u"Old"_s);
        // Only the "unknown" row may reach the server; the others have to be decided before a
        // request is sent.
        QCOMPARE(world.fake.requestsTo(u"getSong"_s).size(), situation == u"unknown" ? 1 : 0);
    }

    void aFailedReadReachesTheCallerAndWritesNothing()
    {
        CurrentSubsonic world;
        const LibrarySong stored = storedSong(u"Old"_s);
        // The server is reachable but answers 503, so there is an error to report and no reason to
        // fall back silently.
        world.fake.serve(u"getSong"_s, FakeResponse::text("busy", 503));
        QVERIFY(runTask(refreshLibrarySong(stored)).failed());
        QCOMPARE(storedTitle(), u"Old"_s);
    }
};

VELLORIA_TEST_MAIN(TestSongRefresh)
#include "tst_songrefresh.moc"
