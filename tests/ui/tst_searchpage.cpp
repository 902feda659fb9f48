/*
 * Tests searching against a test database: the recorded texts, the suggestions, submitting a text,
 * and the local search itself. A SearchPageModel takes its text from the keyword or a history
 * entry, queries songs, albums and artists, and hands the song rows to the SongSourceModel set on
 * it. A long result reaches that source in two steps, and some tests start a second search in
 * between to see that late answers are dropped. Settings and database are made anew for each test,
 * while the shared router has to be popped back.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "data/albumqueries.h"
#include "data/songqueries.h"
#include "librarytestdatabase.h"
#include "playback/libraryitemupdatedevent.h"
#include "servers/musicserversettings.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/library/songsourcemodel.h"
#include "ui/search/searchhistory.h"
#include "ui/library/songlistpageargs.h"
#include "ui/search/searchpagemodel.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The album id is derived from the album's title, so Blue gives al-Blue, the id under which init()
// saves that album. The day in January 2024 sets the song's age, by which the results are ordered,
// newest first.
LibrarySong song(const QString &id, const QString &title, const QString &album, int day)
{
    Song s;
    s.id = id;
    s.title = title;
    s.album = album;
    s.albumId = u"al-"_s + album;
    s.artists = {u"Amy"_s};
    s.artistIds = {u"ar1"_s};
    s.createTime = QDateTime(QDate(2024, 1, day), QTime(0, 0), Qt::UTC);
    return LibrarySong(s);
}

LibraryAlbum album(const QString &id, const QString &title, int year)
{
    Album a;
    a.id = id;
    a.title = title;
    a.artists = {u"Amy"_s};
    a.year = year;
    return LibraryAlbum(a);
}

LibraryArtist artist(const QString &id, const QString &name)
{
    Artist a;
    a.id = id;
    a.name = name;
    return LibraryArtist(a);
}

QStringList rowIds(const SongSourceModel &source)
{
    return source.visibleSongIds();
}

// Songs "Love 0" ... newer than the fixture's, the last saved the newest.
void saveLoveSongs(int count)
{
    QList<LibrarySong> songs;
    for (int i = 0; i < count; ++i) {
        LibrarySong s = song(u"love-%1"_s.arg(i), u"Love %1"_s.arg(i), u"Red"_s, 1);
        // One second apart from 1 February 2024 on, so the order is strict and the songs are newer
        // than the fixture's, which date from 1 to 4 January. This overwrites the day passed
        // above.
        s.createTime = QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC).addSecs(i);
        songs.append(s);
    }
    awaitTask(saveLibrarySongs(songs));
}

} // namespace

class TestSearchPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAppLanguage(u"en"_s); }

    void init()
    {
        // The database has to be in place before the saves, which name none and work on the
        // current one. Qt Test runs this before each data row too, so rows do not see each other's
        // history.
        AppSettings::useFreshDefaultsForTests();
        m_database = std::make_unique<LibraryTestDatabase>();
        // Newest first the songs are s4, s2, s3, s1. The text love is in the titles of s1 and s2
        // (Glove) and in the album of s3, so finding all three means looking beyond titles and
        // beyond the start of words.
        awaitTask(saveLibrarySongs({song(u"s1"_s, u"Love Song"_s, u"Blue"_s, 1),
                                    song(u"s2"_s, u"Glove"_s, u"Red"_s, 3),
                                    song(u"s3"_s, u"Other"_s, u"Lovely Days"_s, 2),
                                    song(u"s4"_s, u"Calm"_s, u"Green"_s, 4)}));
        awaitTask(saveLibraryAlbums(
            {album(u"al-Blue"_s, u"Blue"_s, 2001), album(u"al-Only"_s, u"Quietude"_s, 0)}));
        awaitTask(saveLibraryArtists({artist(u"ar1"_s, u"Amy"_s), artist(u"ar2"_s, u"Lovers"_s)}));
    }

    void cleanup()
    {
        m_database.reset();
        AppSettings::resetForTests();
    }

    // Exact dedupe to the front, newest 10 kept, the empty text recorded too.
    void historyRules_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("new text in front")
            << QStringList{u"a"_s} << u"b"_s << QStringList{u"b"_s, u"a"_s};
        QTest::newRow("present text moves up")
            << QStringList{u"a"_s, u"b"_s, u"c"_s} << u"b"_s << QStringList{u"b"_s, u"a"_s, u"c"_s};
        QTest::newRow("case counts")
            << QStringList{u"abc"_s} << u"ABC"_s << QStringList{u"ABC"_s, u"abc"_s};
        QTest::newRow("empty text kept")
            << QStringList{u"a"_s} << QString() << QStringList{QString(), u"a"_s};
        // The list is 0 to 9 with 0 the newest. Adding x gives x, 0 to 8 and loses 9. Adding 9,
        // which is already there, gives 9, 0 to 8 and loses nothing, because the entry moves and
        // the length stays at ten.
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << QString::number(i);
        QStringList eleventh = ten;
        eleventh.prepend(u"x"_s);
        eleventh.removeLast();
        QTest::newRow("eleventh pushes out the oldest") << ten << u"x"_s << eleventh;
        QStringList moved = ten;
        moved.move(9, 0);
        QTest::newRow("present text at the cap") << ten << u"9"_s << moved;
    }
    void historyRules()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, text);
        QFETCH(QStringList, after);
        AppSettings::library().searchHistory = before;
        QSignalSpy changed(&SearchHistory::instance(), &SearchHistory::entriesChanged);
        addSearchHistory(text);
        QCOMPARE(AppSettings::library().searchHistory, after);
        QCOMPARE(changed.size(), 1);
    }

    void suggestions()
    {
        // Six entries contain lo when case is ignored: Love, glove, LOVELY, lo, love2 and love3.
        // Only the first five are given, in history order, so love3 is cut. An empty text gives
        // five of the eight entries.
        QStringList history{u"Love"_s, u"rock"_s, u"glove"_s, u"LOVELY"_s,
                            u"a"_s,    u"lo"_s,   u"love2"_s, u"love3"_s};
        QCOMPARE(SearchHistory::suggestionsFrom(history, u"lo"_s),
                 (QStringList{u"Love"_s, u"glove"_s, u"LOVELY"_s, u"lo"_s, u"love2"_s}));
        QCOMPARE(SearchHistory::suggestionsFrom(history, QString()).size(), 5);
        QCOMPARE(SearchHistory::suggestionsFrom({}, QString()), QStringList());
    }

    // The sidebar's Return: recorded first, then the text reaches the page
    // whole, whatever marks it holds.
    void submitPushesTheTextIntact_data()
    {
        QTest::addColumn<QString>("text");
        for (const QString &text :
             {u"abc"_s, u"AC/DC"_s, u"a?b#c"_s, u"100%"_s, u"x+y"_s, u"a b&c=d"_s, u"月光"_s})
            QTest::newRow(qPrintable(text)) << text;
    }
    void submitPushesTheTextIntact()
    {
        QFETCH(QString, text);
        SearchHistory::instance().submit(text);
        QCOMPARE(AppSettings::library().searchHistory.value(0), text);
        const RoutePage &top = Router::instance().stack().constLast();
        QCOMPARE(top.pageType, u"SearchPage"_s);
        QCOMPARE(top.arguments.value(u"keyword"_s).toString(), text);
        // The shared router outlives the test, so the pushed page is taken off again and the next
        // row starts from the same stack.
        Router::instance().pop();
    }

    void submitEmptyOpensTheBarePage()
    {
        SearchHistory::instance().submit(QString());
        QCOMPARE(AppSettings::library().searchHistory, QStringList{QString()});
        const RoutePage &top = Router::instance().stack().constLast();
        // An empty text opens the route without a keyword segment, and the argument is absent
        // rather than empty.
        QCOMPARE(top.routePath, u"search"_s);
        QVERIFY(!top.arguments.contains(u"keyword"_s));
        Router::instance().pop();
    }

    // Songs newest first over title, artists and album; albums by title or
    // artists; artists by name. The source takes the text as its id.
    void searchFindsTheThreeLists()
    {
        // Declared before the page, so it is destroyed after it and the page's pointer to it stays
        // valid for the page's whole life.
        SongSourceModel source;
        SearchPageModel page;
        page.setSource(&source);
        page.setKeyword(u"love"_s);
        awaitTask(page.runLocalSearch());
        QVERIFY(page.searched());
        QVERIFY(!page.searching());
        QVERIFY(!page.noData());
        // s2 is of 3 January, s3 of the 2nd and s1 of the 1st. Lovers is the one artist with love
        // in the name. No album record matches, because Lovely Days exists only as a text on s3.
        QCOMPARE(rowIds(source), (QStringList{u"s2"_s, u"s3"_s, u"s1"_s}));
        QCOMPARE(source.key(), u"search=love"_s);
        QCOMPARE(page.artists().size(), 1);
        QCOMPARE(page.artists().first().toMap().value(u"title"_s).toString(), u"Lovers"_s);
        QCOMPARE(page.artistImages().size(), 1);
        QVERIFY(page.albums().isEmpty());
        QVERIFY(page.hasSongs());
    }

    // A wildcard text matches as one; a text found nowhere shows "No Data".
    void likeRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("songs");
        QTest::newRow("ASCII case ignored") << u"LOVE"_s << QStringList{u"s2"_s, u"s3"_s, u"s1"_s};
        // As in SQL LIKE, _ stands for one character and % for a run of them. G%e finds Glove on
        // s2 and the album Green on s4, and s4 comes first as the newer song.
        QTest::newRow("underscore wildcard") << u"C_lm"_s << QStringList{u"s4"_s};
        QTest::newRow("percent wildcard") << u"G%e"_s << QStringList{u"s4"_s, u"s2"_s};
        QTest::newRow("nothing") << u"zzz"_s << QStringList();
    }
    void likeRules()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, songs);
        SongSourceModel source;
        SearchPageModel page;
        page.setSource(&source);
        page.setKeyword(text);
        awaitTask(page.runLocalSearch());
        QCOMPARE(rowIds(source), songs);
        QCOMPARE(page.noData(), songs.isEmpty());
        QCOMPARE(page.results().has_value(), !songs.isEmpty());
    }

    void albumOnlyShowsNoNoData()
    {
        SongSourceModel source;
        SearchPageModel page;
        page.setSource(&source);
        page.setKeyword(u"Quiet"_s);
        awaitTask(page.runLocalSearch());
        QVERIFY(!page.noData());
        QVERIFY(!page.hasSongs());
        QCOMPARE(page.albums().size(), 1);
        QCOMPARE(page.albumLocation(0),
                 songListPageLocation({u"album"_s, u"Quietude"_s, u"year: 0"_s, u"al-Only"_s}));
    }

    // The same text twice does not query again; a chip searches its text and
    // leaves the history and the toolbar's keyword alone.
    void chipsAndRepeats()
    {
        AppSettings::library().searchHistory = {u"calm"_s, u"love"_s};
        SongSourceModel source;
        SearchPageModel page;
        page.setSource(&source);
        page.setKeyword(QString());
        // With no keyword the page offers the history, and running the search on the empty text
        // must not count as a search.
        QVERIFY(page.showHistory());
        awaitTask(page.runLocalSearch());
        QVERIFY(!page.searched());

        // Entry 1 is love. The page counts as searching as soon as the call returns, before an
        // answer is there, and the history gives way at once.
        page.searchHistoryEntry(1);
        QVERIFY(page.searching());
        QVERIFY(!page.showHistory());
        QTRY_VERIFY(page.searched());
        QCOMPARE(page.searchText(), u"love"_s);
        QCOMPARE(page.keyword(), QString());
        QCOMPARE(AppSettings::library().searchHistory, (QStringList{u"calm"_s, u"love"_s}));
        QCOMPARE(rowIds(source).size(), 3);

        page.searchHistoryEntry(1);
        QVERIFY(!page.searching());
        QVERIFY(page.searched());
        QCOMPARE(rowIds(source).size(), 3);
    }

    // The first search's answer comes after the second started: dropped.
    void staleResultDropped()
    {
        AppSettings::library().searchHistory = {u"calm"_s, u"love"_s};
        SongSourceModel source;
        SearchPageModel page;
        page.setSource(&source);
        page.setKeyword(QString());
        // Both searches start before the event loop runs again, so the first has not answered yet.
        // If its answer got through, the source would hold three songs and Lovers would be among
        // the artists.
        page.searchHistoryEntry(1);
        page.searchHistoryEntry(0);
        QTRY_VERIFY(page.searched());
        QCOMPARE(page.lastSearchedText(), u"calm"_s);
        QCOMPARE(rowIds(source), QStringList{u"s4"_s});
        QCOMPARE(source.key(), u"search=calm"_s);
        QVERIFY(page.artists().isEmpty());
    }

    // A result longer than a page shows its first rows while the rest is
    // read; they are marked as a first page, so a tap meanwhile plays the
    // whole result read as records, never these rows alone.
    void aLongResultShowsItsFirstRowsFirst()
    {
        const int longer = SongSourceModel::firstPageSize + 50;
        saveLoveSongs(longer);
        SongSourceModel source;
        SearchPageModel page;
        page.setSource(&source);
        page.setKeyword(u"love"_s);
        struct Seen {
            bool complete;
            int count;
            bool wholeRows;
            bool hasSongs;
            bool searched;
        };
        QList<Seen> seen;
        // Takes a snapshot inside the signal, since page and source have moved on once the search
        // has been awaited. Signals with an empty source are skipped, so that only the two filled
        // states are counted.
        connect(&source, &SongSourceModel::rowsLoaded, this, [&](bool complete) {
            if (source.count() > 0)
                seen.append({complete, source.count(), source.holdsWholeRows(), page.hasSongs(),
                             page.searched()});
        });
        awaitTask(page.runLocalSearch());
        // The fixture's s1, s2 and s3 match love as well. Being older they end the list, with s1
        // last.
        const int total = longer + 3;
        QCOMPARE(seen.size(), 2);
        QVERIFY(!seen[0].complete);
        QCOMPARE(seen[0].count, SongSourceModel::firstPageSize);
        QVERIFY(!seen[0].wholeRows);
        QVERIFY(seen[0].hasSongs);
        QVERIFY(!seen[0].searched);
        QVERIFY(seen[1].complete);
        QCOMPARE(seen[1].count, total);
        QVERIFY(seen[1].wholeRows);
        QVERIFY(page.searched());
        QVERIFY(!page.noData());
        QCOMPARE(page.artists().size(), 1);
        QCOMPARE(source.key(), u"search=love"_s);
        // The records a play reads are the rows' songs, in their order.
        const QStringList ids = rowIds(source);
        QCOMPARE(ids.first(), u"love-%1"_s.arg(longer - 1));
        QCOMPARE(ids.last(), u"s1"_s);
        const QList<LibrarySong> full = awaitTask(source.fullSongs());
        QCOMPARE(full.size(), total);
        QCOMPARE(full.first().id, ids.first());
        QCOMPARE(full.last().id, ids.last());
    }

    // A newer search started while a long one shows its first rows: the
    // rest of the long one is dropped.
    void aNewerSearchDropsTheRestOfALongOne()
    {
        saveLoveSongs(SongSourceModel::firstPageSize + 50);
        AppSettings::library().searchHistory = {u"calm"_s, u"love"_s};
        SongSourceModel source;
        SearchPageModel page;
        page.setSource(&source);
        page.setKeyword(QString());
        QList<bool> loaded;
        // Queued: the newer search starts after the first rows, before the
        // rest. What is still queued at the end goes with the context.
        QObject context;
        connect(
            &source, &SongSourceModel::rowsLoaded, &context,
            [&](bool complete) {
                loaded.append(complete);
                // False means that only the first rows are in, which is the moment to start the
                // search for calm. That search finds a single song, so its own signal reports a
                // complete load and starts nothing further.
                if (!complete)
                    page.searchHistoryEntry(0);
            },
            Qt::QueuedConnection);
        page.searchHistoryEntry(1);
        // The long search's whole read was issued first, so it has answered.
        QTRY_VERIFY(page.searched());
        QCOMPARE(page.lastSearchedText(), u"calm"_s);
        QCOMPARE(rowIds(source), QStringList{u"s4"_s});
        QCOMPARE(source.key(), u"search=calm"_s);
        QVERIFY(source.holdsWholeRows());
        // Proves that a first page did arrive. Otherwise the test would also pass if the long
        // search had never shown rows and there had been no rest to drop.
        QVERIFY(loaded.contains(false));
    }

    void historyEditing()
    {
        AppSettings::library().searchHistory = {u"a"_s, u"b"_s, u"c"_s};
        SearchPageModel page;
        QSignalSpy changed(&page, &SearchPageModel::changed);
        page.removeHistoryEntry(1);
        QCOMPARE(page.history(), (QStringList{u"a"_s, u"c"_s}));
        QVERIFY(!changed.isEmpty());
        // Two entries are left, so index 5 is past the end and the call must change nothing.
        page.removeHistoryEntry(5);
        QCOMPARE(page.history().size(), 2);
        page.clearHistory();
        QVERIFY(page.history().isEmpty());
        QVERIFY(!page.showHistory());
    }

    // A song changed elsewhere takes its new record in the results.
    void updatedSongReplaced()
    {
        SongSourceModel source;
        SearchPageModel page;
        page.setSource(&source);
        page.setKeyword(u"Calm"_s);
        awaitTask(page.runLocalSearch());
        // The id stays s4 and only the title changes, so the id is what ties the new record to its
        // row. One song matched, which makes it row 0, and the check polls because the event is
        // delivered later.
        LibrarySong changed = song(u"s4"_s, u"Calm (Live)"_s, u"Green"_s, 4);
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(changed));
        QTRY_COMPARE(source.data(source.index(0), SongSourceModel::TitleRole).toString(),
                     u"Calm (Live)"_s);
    }

private:
    std::unique_ptr<LibraryTestDatabase> m_database;
};

VELLORIA_TEST_GUI_MAIN(TestSearchPage)
#include "tst_searchpage.moc"
