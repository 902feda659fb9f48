/*
 * Checks the full-text index song_search, which narrows song searches before the actual LIKE
 * comparison. Each test starts with the same eleven songs, stored by init() in a new database. The
 * tests cover how search text becomes an index phrase, that indexed searches return the same rows
 * as a plain scan, and that the index follows single writes. The rest follow its absence: after a
 * sync batch, after a large save or in a reopened file, searches must stay right and the index
 * must come back complete.
 */
#include "data/songqueries.h"
#include "data/songrows.h"
#include "data/songsearchindex.h"
#include "data/syncqueries.h"
#include "librarytestdatabase.h"
#include "taskrunner.h"
#include "testenvironment.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Despite its name, day moves createTime by minutes: 3 gives 00:03 UTC on the same date. Searches
// list the newest first, so this number decides the expected order.
LibrarySong song(const QString &id, const QString &title, const QString &artist = u"Artist"_s,
                 const QString &album = u"Album"_s, int day = 1)
{
    Song s;
    s.id = id;
    s.title = title;
    s.album = album;
    s.artists = {artist};
    s.artistIds = {u"ar-"_s + artist};
    s.albumId = u"al"_s;
    s.type = u"music"_s;
    s.createTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(day) * 60);
    return LibrarySong(s);
}

QStringList idsOf(const QList<LibrarySong> &songs)
{
    QStringList ids;
    for (const LibrarySong &s : songs)
        ids << s.id;
    return ids;
}

QStringList idsOf(const QList<SongRow> &rows)
{
    QStringList ids;
    for (const SongRow &r : rows)
        ids << r.id;
    return ids;
}

} // namespace

class TestSongSearchIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The counter rises with each save, so results come in the reverse of the order here. Adding a
    // song can change the expected lists of the search tests.
    void init()
    {
        m_db = std::make_unique<LibraryTestDatabase>();
        int day = 0;
        awaitTask(saveLibrarySong(song(u"love"_s, u"Love Song"_s, u"Amy"_s, u"Blue"_s, ++day)));
        awaitTask(saveLibrarySong(song(u"glove"_s, u"GLOVE"_s, u"Amy"_s, u"Red"_s, ++day)));
        awaitTask(saveLibrarySong(song(u"ete"_s, u"été"_s, u"Zoë"_s, u"Sun"_s, ++day)));
        // Its id differs from the previous one only in case, and both must stay separate songs.
        awaitTask(saveLibrarySong(song(u"ETE"_s, u"ÉTÉ"_s, u"Zoë"_s, u"Sun"_s, ++day)));
        awaitTask(saveLibrarySong(song(u"moon"_s, u"月光"_s, u"歌手"_s, u"夜曲"_s, ++day)));
        awaitTask(saveLibrarySong(song(u"moontime"_s, u"月光时代"_s, u"歌手"_s, u"夜曲"_s, ++day)));
        awaitTask(saveLibrarySong(song(u"pct"_s, u"a%b"_s, u"X"_s, u"Y"_s, ++day)));
        awaitTask(saveLibrarySong(song(u"axb"_s, u"axb song"_s, u"X"_s, u"Y"_s, ++day)));
        awaitTask(saveLibrarySong(song(u"und"_s, u"a_b"_s, u"X"_s, u"Y"_s, ++day)));
        awaitTask(saveLibrarySong(song(u"acdc"_s, u"Thunder"_s, u"AC/DC"_s, u"Razor"_s, ++day)));
        awaitTask(saveLibrarySong(song(u"quote"_s, u"Say \"Hi\""_s, u"Q"_s, u"Quotes"_s, ++day)));
    }

    // Runs after each test, also after a failed one, so no rows carry over to the next.
    void cleanup() { m_db.reset(); }

    void phrase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("word") << u"love"_s << u"\"love\""_s;
        // A phrase needs at least three characters. With fewer there is none, and the search has
        // to do without the index.
        QTest::newRow("two letters") << u"lo"_s << QString();
        QTest::newRow("two CJK") << u"月光"_s << QString();
        QTest::newRow("three CJK") << u"月光时"_s << u"\"月光时\""_s;
        // The wildcards % and _ split the text into ab, cdef and gh. Only literal text can be
        // looked up, so the longest run is used and the LIKE comparison settles the rest.
        QTest::newRow("longest run") << u"ab%cdef_gh"_s << u"\"cdef\""_s;
        QTest::newRow("runs too short") << u"ab%cd_ef"_s << QString();
        // Inside a quoted full-text phrase a double quote is written twice, otherwise it would end
        // the phrase early.
        QTest::newRow("quote doubled") << u"a\"bc"_s << u"\"a\"\"bc\""_s;
        // Two characters but four UTF-16 units; counting with QString::size() would take this for
        // long enough.
        QTest::newRow("surrogate pairs count once") << u"𝄞𝄞"_s << QString();
    }
    void phrase()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        // The data rows write "no phrase" as an empty string, so the missing value is mapped to
        // one.
        QCOMPARE(songSearchPhrase(text).value_or(QString()), phrase);
    }

    // The index only narrows: the rows are those the LIKE scan gives.
    void indexGivesTheScansRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("love") << u"love"_s << QStringList{u"glove"_s, u"love"_s};
        QTest::newRow("LOVE") << u"LOVE"_s << QStringList{u"glove"_s, u"love"_s};
        // SQLite's LIKE folds case for ASCII letters only. é and É therefore find different songs,
        // while love and LOVE find the same ones, and the index must not widen this.
        QTest::newRow("é") << u"é"_s << QStringList{u"ete"_s};
        QTest::newRow("É") << u"É"_s << QStringList{u"ETE"_s};
        QTest::newRow("été") << u"été"_s << QStringList{u"ete"_s};
        QTest::newRow("月光") << u"月光"_s << QStringList{u"moontime"_s, u"moon"_s};
        QTest::newRow("月光时") << u"月光时"_s << QStringList{u"moontime"_s};
        // The wildcard lets this find a%b, axb song and a_b alike, newest first: und (9), axb (8),
        // pct (7).
        QTest::newRow("a%b") << u"a%b"_s << QStringList{u"und"_s, u"axb"_s, u"pct"_s};
        QTest::newRow("a_b") << u"a_b"_s << QStringList{u"und"_s, u"axb"_s, u"pct"_s};
        QTest::newRow("AC/DC") << u"AC/DC"_s << QStringList{u"acdc"_s};
        QTest::newRow("quote") << u"\""_s << QStringList{u"quote"_s};
        QTest::newRow("quoted word") << u"\"Hi\""_s << QStringList{u"quote"_s};
        QTest::newRow("album") << u"Razor"_s << QStringList{u"acdc"_s};
        QTest::newRow("nothing") << u"zzz"_s << QStringList();
    }
    void indexGivesTheScansRows()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const QString pattern = u'%' + text + u'%';
        QStringList scan;
        for (const SqlRow &row :
             m_db->select(u"select _id from song where title like ? or artist like ? or "
                          "album like ? order by create_time desc"_s,
                          {pattern, pattern, pattern}))
            scan << row.value(u"_id").toString();
        // Checked first without the index, so that a wrong expectation shows up here and not as a
        // fault of the search.
        QCOMPARE(scan, expected);
        QCOMPARE(idsOf(awaitTask(searchSongs(text))), expected);
        QCOMPARE(idsOf(awaitTask(searchSongRows(text))), expected);
        // With a limit of one the newest match must remain. mid(0, 1) of an empty list is empty,
        // so the row without matches works too.
        QCOMPARE(idsOf(awaitTask(searchSongRows(text, 1))), expected.mid(0, 1));
    }

    // Every write of a song reaches the index, a replacing save included.
    void indexFollowsTheWrites()
    {
        // Asks the index directly, because a search would hide an outdated entry behind its LIKE
        // comparison. The join in turn drops entries whose song is gone, which is why the row
        // counts are compared as well.
        const auto candidates = [this](const QString &phrase) {
            QStringList ids;
            for (const SqlRow &row :
                 m_db->select(u"select s._id from song_search f join song s on s.rowid = f.rowid "
                              "where song_search match ?"_s,
                              {phrase}))
                ids << row.value(u"_id").toString();
            return ids;
        };
        QCOMPARE(m_db->count(u"song_search"_s), m_db->count(u"song"_s));
        awaitTask(saveLibrarySong(song(u"new"_s, u"Brand new tune"_s)));
        QCOMPARE(candidates(u"\"tune\""_s), QStringList{u"new"_s});
        // Same id, new title: the entry for the old words has to go, not just gain a companion.
        awaitTask(saveLibrarySong(song(u"new"_s, u"Renamed melody"_s)));
        QCOMPARE(candidates(u"\"tune\""_s), QStringList());
        QCOMPARE(candidates(u"\"melody\""_s), QStringList{u"new"_s});
        QCOMPARE(m_db->count(u"song_search"_s), m_db->count(u"song"_s));
        // Written past the save functions, so only the database's own triggers can carry the album
        // into the index.
        m_db->execute(u"update song set album = 'Harbour' where _id = 'new'"_s);
        QCOMPARE(candidates(u"\"harbour\""_s), QStringList{u"new"_s});
        awaitTask(deleteSongsByIds({u"new"_s}));
        QCOMPARE(candidates(u"\"melody\""_s), QStringList());
        QCOMPARE(m_db->count(u"song_search"_s), m_db->count(u"song"_s));
    }

    // A sync sets the index aside with the other song indexes: its searches
    // scan meanwhile, and its end makes the index again from what it stored.
    void syncSetsTheIndexAside()
    {
        // The numbers 20 and 21 place the synced songs after init()'s eleven, so they lead the
        // results.
        awaitTask(saveSyncedSongs({song(u"s1"_s, u"Synced love"_s, u"A"_s, u"B"_s, 20)}, {}, true));
        const bool aside = awaitTask(
            m_db->database().run([](SqliteConnection &c) { return !hasSongSearchIndex(c); }));
        QVERIFY(aside);
        awaitTask(saveSyncedSongs({song(u"s2"_s, u"More love"_s, u"A"_s, u"B"_s, 21)}, {}, false));
        // s2 was stored after the index was set aside, so a search that relied on the old index
        // would miss it. The same list must come back once the index is restored.
        QCOMPARE(idsOf(awaitTask(searchSongs(u"love"_s))),
                 (QStringList{u"s2"_s, u"s1"_s, u"glove"_s, u"love"_s}));
        awaitTask(restoreSongIndexesAfterSync());
        QCOMPARE(m_db->count(u"song_search"_s), m_db->count(u"song"_s));
        QCOMPARE(idsOf(awaitTask(searchSongs(u"love"_s))),
                 (QStringList{u"s2"_s, u"s1"_s, u"glove"_s, u"love"_s}));
    }

    // A large save sets it aside too; the next search makes it again.
    void bulkSaveSetsTheIndexAside()
    {
        QList<LibrarySong> many;
        // Just one title among the 1200 contains "lovers", so the search below has a single right
        // answer.
        for (int i = 0; i < 1200; ++i)
            many << song(u"bulk-%1"_s.arg(i), i == 7 ? u"Lonely lovers"_s : u"Filler"_s);
        awaitTask(saveLibrarySongs(many));
        const bool aside = awaitTask(
            m_db->database().run([](SqliteConnection &c) { return !hasSongSearchIndex(c); }));
        QVERIFY(aside);
        QCOMPARE(idsOf(awaitTask(searchSongs(u"lovers"_s))), QStringList{u"bulk-7"_s});
        // The search before this line rebuilt the index as a side effect, and it must cover all
        // songs, not just the ones that matched.
        QCOMPARE(m_db->count(u"song_search"_s), m_db->count(u"song"_s));
        // Renames a stored song after the rebuild, to see that the new index follows later saves.
        // With 30 it is newer than bulk-7, which has the default 1.
        awaitTask(saveLibrarySongs({song(u"bulk-8"_s, u"Lovers again"_s, u"A"_s, u"B"_s, 30)}));
        QCOMPARE(idsOf(awaitTask(searchSongs(u"lovers"_s))),
                 (QStringList{u"bulk-8"_s, u"bulk-7"_s}));
    }

    // A file opened again gets back an index that a closed run left aside.
    void openingMakesAMissingIndex()
    {
        m_db->execute(u"DROP TABLE song_search"_s);
        // The triggers stand on the song table, so dropping song_search does not remove them. They
        // are dropped by name to leave no trace of the index.
        for (const char *trigger : {"replace", "insert", "update", "delete"})
            m_db->execute(u"DROP TRIGGER song_search_"_s + QLatin1StringView(trigger));
        m_db->reopen();
        QCOMPARE(m_db->count(u"song_search"_s), m_db->count(u"song"_s));
        QCOMPARE(idsOf(awaitTask(searchSongs(u"love"_s))), (QStringList{u"glove"_s, u"love"_s}));
    }

private:
    // Created in init() and released in cleanup(), so it is valid only while a test runs.
    std::unique_ptr<LibraryTestDatabase> m_db;
};

VELLORIA_TEST_MAIN(TestSongSearchIndex)
#include "tst_songsearchindex.moc"
