#include "data/albumqueries.h"
#include "data/songqueries.h"
#include "librarytestdatabase.h"
#include "qmlguard.h"
#include "testenvironment.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelloriaPlugin)

using namespace Qt::StringLiterals;

// The artist page and its tool pages over a small library file, driven by
// taps: an artist of twelve songs (two of them one title), two albums. Any QML or Qt warning on
// the way fails the run.
class ArtistPageSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        recordEngineWarnings(engine);
        // Each scene file has an engine of its own and a fresh library; the
        // last one goes first, or its end would close the new one.
        m_database.reset();
        m_database = std::make_unique<LibraryTestDatabase>();
        QList<LibrarySong> songs;
        for (int i = 0; i < 12; ++i) {
            Song s;
            s.id = u"s%1"_s.arg(i);
            s.title = i == 11 ? u"Song 0 (Live)"_s : u"Song %1"_s.arg(i);
            s.album = u"Album"_s;
            s.artists = {u"Mira Vale"_s};
            s.artistIds = {u"ar1"_s};
            s.albumId = u"al1"_s;
            s.path = u"/m/Mira Vale/Album/%1.mp3"_s.arg(i);
            s.size = 1000;
            s.duration = 200;
            s.createTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-i);
            songs.append(LibrarySong(s));
        }
        awaitTask(saveLibrarySongs(songs));
        QList<LibraryAlbum> albums;
        for (const auto &[id, year] : {std::pair{u"al1"_s, 2001}, std::pair{u"al2"_s, 2015}}) {
            Album a;
            a.id = id;
            a.title = u"Album "_s + id;
            a.year = year;
            a.artists = {u"Mira Vale"_s};
            a.artistIds = {u"ar1"_s};
            albums.append(LibraryAlbum(a));
        }
        awaitTask(saveLibraryAlbums(albums));
    }
    void cleanupTestCase() { m_database.reset(); }

private:
    std::unique_ptr<LibraryTestDatabase> m_database;
};

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    recordRunWarnings();
    int failed = 0;
    {
        ArtistPageSetup setup;
        failed =
            quick_test_main_with_setup(argc, argv, "artistpage", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return endRunWithWarnings(failed);
}

#include "tst_artistpagequick.moc"
