/*
 * Reports plays through reportPlayed() and checks both ends: the count and time in the local
 * library, and the scrobble calls that reach the fixture's server API. SyncFixture has to exist
 * before a song is stored. The local count does not depend on the server's answer, while an
 * unknown song or a missing account leaves both sides unchanged.
 */
#include "core/logging.h"
#include "core/events.h"
#include "data/songplayedevent.h"
#include "data/songqueries.h"
#include "servers/musicserversettings.h"
#include "servers/playreport.h"
#include "syncfixture.h"
#include "taskrunner.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

class TestPlayReport : public QObject {
    Q_OBJECT

    static void storeSong(const QString &id, int playCount)
    {
        Song song;
        song.id = id;
        song.title = u"t"_s;
        song.playCount = playCount;
        runTask(saveLibrarySongs({LibrarySong(song)}));
    }

private Q_SLOTS:
    void cleanup() { AppLog::resetForTests(); }

    void aPlayIsCountedEvenWhenTheServerFails()
    {
        SyncFixture f;
        // The scrobble call is made to fail, yet its time is still recorded, so the test can see
        // that the server was tried.
        f.api().failing.insert(u"scrobble"_s);
        storeSong(u"s1"_s, 4);
        bool reloaded = false;
        QList<LibrarySong> played;
        // Declared after the variables the listeners capture, so it is destroyed before them.
        QObject context;
        AppRuntime::eventBus().listen<LibraryChangedEvent>(
            &context, [&reloaded](const LibraryChangedEvent &) { reloaded = true; });
        AppRuntime::eventBus().listen<SongPlayedEvent>(
            &context, [&played](const SongPlayedEvent &e) { played.append(e.song); });
        // The 250 ms show that neither the database nor the scrobble time is cut to whole seconds.
        const QDateTime started(QDate(2024, 5, 1), QTime(20, 15, 30, 250));

        QVERIFY(!runTask(reportPlayed({u"s1"_s, started})).failed());
        const LibrarySong song = runTask(getLibrarySongById(u"s1"_s)).value.value().value();
        QCOMPARE(song.playCount, 5);
        QCOMPARE(song.lastPlayTime, started);
        QCOMPARE(f.api().scrobbleTimes, QList<qint64>{started.toMSecsSinceEpoch()});
        // The lists learn of the one changed song, and no list reloads whole.
        QTRY_COMPARE(played.size(), 1);
        QCOMPARE(played.constFirst().id, u"s1"_s);
        QCOMPARE(played.constFirst().playCount, 5);
        QCOMPARE(played.constFirst().lastPlayTime, started);
        // Gives a queued reload event the chance to arrive; without this the check below could
        // pass too early.
        QCoreApplication::processEvents();
        QVERIFY(!reloaded);
    }

    void aSongOutsideTheLibraryOrWithoutAServerIsNotReported()
    {
        SyncFixture f;
        storeSong(u"s1"_s, 0);
        QVERIFY(!runTask(reportPlayed({u"unknown"_s, QDateTime::currentDateTime()})).failed());
        QVERIFY(f.api().scrobbleTimes.isEmpty());

        AppSettings::musicServer().removeServerConfig(f.config->id());
        QVERIFY(!runTask(reportPlayed({u"s1"_s, QDateTime::currentDateTime()})).failed());
        QCOMPARE(runTask(getLibrarySongById(u"s1"_s)).value.value()->playCount, 0);
        QVERIFY(f.api().scrobbleTimes.isEmpty());
    }

    void aSongThatCannotBeReadFailsTheReport()
    {
        SyncFixture f;
        // With no database the read fails, and that must surface as a failed outcome instead of
        // looking like an unknown song.
        setLibraryDatabase(nullptr);
        QVERIFY(runTask(reportPlayed({u"s1"_s, QDateTime::currentDateTime()})).failed());
    }
};

VELLORIA_TEST_MAIN(TestPlayReport)
#include "tst_playreport.moc"
