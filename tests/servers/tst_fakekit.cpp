/*
 * Checks the generated library and the stand-alone fake server program. The first test looks at
 * the sizes and links of FakeLibrary in memory; the second starts the program as a process of its
 * own and judges its refusals by the exit code, so the program must have been built and
 * VELLORIA_BIN_DIR must name its folder.
 */
#include "fakehttpserver.h"
#include "fakelibrary.h"
#include "testenvironment.h"

#include <QProcess>

using namespace Qt::StringLiterals;

// The parts of the test kit that every kind's fake builds on.
class TestFakeKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void libraryIsInProportionAndStable()
    {
        const FakeLibrary library(1234);
        QCOMPARE(library.songs.size(), 1234);
        QCOMPARE(library.albums.size(), 124);
        QCOMPARE(library.artists.size(), 25);
        QCOMPARE(library.playlists.size(), 24);
        // Each song an album lists must point back to that album, which keeps it out of a second
        // one; the sum is then held against all 1234 songs.
        int inAlbums = 0;
        for (const FakeAlbum &album : library.albums) {
            QVERIFY(!album.songs.isEmpty());
            inAlbums += int(album.songs.size());
            for (int song : album.songs)
                QCOMPARE(library.songs[song].album, int(&album - library.albums.data()));
        }
        QCOMPARE(inAlbums, 1234);
        for (const FakePlaylist &playlist : library.playlists)
            for (int song : playlist.songs)
                QVERIFY(song >= 0 && song < 1234);
        QCOMPARE(FakeLibrary(1234).songs.last().title, library.songs.last().title);
        QVERIFY(FakeLibrary(0).songs.isEmpty());

        // A WAV file starts with RIFF and has WAVE at byte 8, after the four-byte size.
        const QByteArray audio = library.audioFor(7);
        QCOMPARE(audio.size(), library.audioSize());
        QVERIFY(audio.startsWith("RIFF"));
        QCOMPARE(audio.mid(8, 4), QByteArray("WAVE"));
        QVERIFY(audio != library.audioFor(8));
    }

    void runnerRefusesWhatItCannotServe()
    {
        const QString bin = qEnvironmentVariable("VELLORIA_BIN_DIR") + u"/velloria-fake-server"_s;
        QVERIFY2(QFile::exists(bin), qPrintable(bin));
        QProcess runner;
        runner.start(bin, {u"--kind"_s, u"gopher"_s});
        QVERIFY(runner.waitForFinished(10000));
        QCOMPARE(runner.exitCode(), 2);

        // Until a kind's fake is built the runner stops before binding; after
        // that, a taken port is its refusal. The kit never shares a port.
        FakeHttpServer taken;
        runner.start(bin, {u"--kind"_s, u"subsonic"_s, u"--port"_s, QString::number(taken.port())});
        QVERIFY(runner.waitForFinished(10000));
        QVERIFY(runner.exitCode() != 0);
        // The port is still held by taken, so a second server can't listen on it.
        QVERIFY(!FakeHttpServer(taken.port()).isListening());
    }
};

VELLORIA_TEST_MAIN(TestFakeKit)
#include "tst_fakekit.moc"
