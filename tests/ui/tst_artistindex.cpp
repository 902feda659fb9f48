/*
 * Tests the artist index: how artists are sorted by letter, filtered by rating or favourite,
 * searched, and laid out between an added top and bottom row. Tests that need a model go through
 * loadedOver, which saves the artists and awaits the load, so rows can be compared at once. Row
 * numbers count the added top row, hence the first artist is row 1. The server type decides the
 * header control, the rating scale and whether song counts show, so it must be chosen before the
 * model is loaded.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "data/albumqueries.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "loopbackregistry.h"
#include "playback/libraryitemupdatedevent.h"
#include "testenvironment.h"
#include "ui/library/artistindexmodel.h"
#include "ui/library/browserules.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A null tag, the default, means the first letter of the name in upper case. A tag has to be given
// where that would be wrong: "4 Tops" would get "4" instead of "#".
LibraryArtist artist(const QString &id, const QString &name, const QString &tag = QString())
{
    Artist a;
    a.id = id;
    a.name = name;
    a.indexType = tag.isNull() ? name.left(1).toUpper() : tag;
    return LibraryArtist(a);
}

// Takes an optional so that no rating at all and a rating of 0 can be tested as separate cases.
LibraryArtist ratedArtist(std::optional<int> rating)
{
    LibraryArtist a = artist(u"r"_s, u"Rated"_s);
    a.rating = rating;
    return a;
}

// "top", "bottom" or the artist's name, row by row.
QStringList rowsOf(const ArtistIndexModel &model)
{
    // An artist without a name appears as an empty string, which still differs from "top" and
    // "bottom".
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QString kind = model.data(model.index(i), ArtistIndexModel::KindRole).toString();
        out << (kind == u"artist"_s
                    ? model.data(model.index(i), ArtistIndexModel::NameRole).toString()
                    : kind);
    }
    return out;
}

// Marks greyed entries with "(off)" so that one comparison covers titles, order and state.
QStringList menuTitles(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        out << map.value(u"title"_s).toString() +
                   (map.value(u"enabled"_s).toBool() ? QString() : u" (off)"_s);
    }
    return out;
}

} // namespace

// QtTest keeps column values in its data table by metatype, so both types must be declared before
// addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(LibraryArtist)
Q_DECLARE_METATYPE(FilterCondition)

class TestArtistIndex : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_db;
    // Holds the settings of the current server until cleanup or the next useServer.
    std::shared_ptr<MusicServerSettings> m_registry;

    void useServer(MusicServerType kind)
    {
        m_registry = attachLoopbackServer(u"http://127.0.0.1:9/"_s, kind);
        AppSettings::setMusicServer(m_registry);
    }

    // Adds to whatever the test has saved already and returns only after the reload is finished,
    // so callers need no polling.
    std::unique_ptr<ArtistIndexModel> loadedOver(const QList<LibraryArtist> &artists)
    {
        awaitTask(saveLibraryArtists(artists));
        auto model = std::make_unique<ArtistIndexModel>();
        awaitTask(model->reloadArtistList());
        return model;
    }

private Q_SLOTS:
    // The menu tests compare English titles, so the language is set once before all tests.
    void initTestCase()
    {
        TestEnvironment::setUp();
        setAppLanguage(u"en"_s);
    }

    // Starts each test on Subsonic with an empty database; tests that depend on another server
    // call useServer again before loading.
    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        m_db = std::make_unique<LibraryTestDatabase>();
        useServer(MusicServerType::subsonic);
    }
    // Detaches the server client before the registry is released, and resets the settings last.
    void cleanup()
    {
        AppRuntime::musicServerClient().detachServerSettings();
        m_registry.reset();
        m_db.reset();
        AppSettings::resetForTests();
    }

    // "#" artists come first from the database but stand last, and the bar
    // has each tag once, the two added rows' included.
    void rowsAndLetters()
    {
        auto model = loadedOver({artist(u"1"_s, u"Bea"_s), artist(u"2"_s, u"Ann"_s),
                                 artist(u"3"_s, u"4 Tops"_s, u"#"_s)});
        QCOMPARE(rowsOf(*model),
                 (QStringList{u"top"_s, u"Ann"_s, u"Bea"_s, u"4 Tops"_s, u"bottom"_s}));
        QCOMPARE(model->indexLetters(), (QStringList{u"."_s, u"A"_s, u"B"_s, u"#"_s}));
        // The result is a row and not an index into the artists: Ann is row 1, Bea row 2 and "4
        // Tops" row 3. A letter nobody has gives -1.
        QCOMPARE(model->rowForLetter(u"B"_s), 2);
        QCOMPARE(model->rowForLetter(u"#"_s), 3);
        QCOMPARE(model->rowForLetter(u"Z"_s), -1);
        // entries() holds the artists alone, without the two added rows.
        QCOMPARE(model->entries().size(), 3);
    }

    // The sort keeps the database's name order within a tag.
    void oneLetterKeepsNameOrder()
    {
        QList<ArtistIndexEntry> entries;
        QStringList expected;
        // Makes M00 to M39, all with the tag M, and mixes in a "#" artist at every seventh step
        // from 0 to 35, six in all. The list is long because an unstable sort may happen to keep
        // the order of a short one.
        for (int i = 0; i < 40; ++i) {
            const QString name = u"M%1"_s.arg(i, 2, 10, QChar(u'0'));
            entries.append({artist(name, name, u"M"_s)});
            expected << name;
            if (i % 7 == 0)
                entries.append({artist(u"h"_s + name, u"#"_s + name, u"#"_s)});
        }
        // Put in front so that the sort has to move it behind all the M artists.
        entries.prepend({artist(u"z"_s, u"Zed"_s, u"Z"_s)});
        sortArtistIndexEntries(entries);
        QStringList names;
        for (const ArtistIndexEntry &e : entries)
            if (e.tag() == u"M"_s)
                names << e.artist.name;
        QCOMPARE(names, expected);
        // Forty M artists fill positions 0 to 39, Zed takes 40, and the "#" group starts at 41
        // with its first name, "#M00".
        QCOMPARE(entries.at(40).artist.name, u"Zed"_s);
        QCOMPARE(entries.last().tag(), u"#"_s);
        QCOMPARE(entries.at(41).artist.name, u"#M00"_s);
    }

    void filters_data()
    {
        QTest::addColumn<LibraryArtist>("item");
        QTest::addColumn<int>("divisor");
        QTest::addColumn<FilterCondition>("filter");
        QTest::addColumn<bool>("passes");
        // With divisor 2 a rating of 9 is 4.5 stars. It passes the filter for four and fails the
        // one for five, so the filter takes the whole stars reached and does not round up.
        QTest::newRow("0-10 scale: 9 is four stars")
            << ratedArtist(9) << 2 << FilterCondition::stars(4) << true;
        QTest::newRow("and not five") << ratedArtist(9) << 2 << FilterCondition::stars(5) << false;
        QTest::newRow("3 is three") << ratedArtist(3) << 1 << FilterCondition::stars(3) << true;
        // A missing rating must not be taken for some low star value, so every filter from 1 to 5
        // is tried.
        for (int n = 1; n <= 5; ++n)
            QTest::addRow("no rating is never %d", n)
                << ratedArtist(std::nullopt) << 1 << FilterCondition::stars(n) << false;
        // Rated 0 yet starred, while the row after it is rated 10 and not starred: the favourite
        // filter looks at the star alone, whatever the rating.
        LibraryArtist starred = ratedArtist(0);
        starred.starred = QDateTime::currentDateTime();
        QTest::newRow("starred") << starred << 1 << artistStarredFilter() << true;
        QTest::newRow("not starred") << ratedArtist(10) << 1 << artistStarredFilter() << false;
    }
    void filters()
    {
        QFETCH(LibraryArtist, item);
        QFETCH(int, divisor);
        QFETCH(FilterCondition, filter);
        QFETCH(bool, passes);
        QCOMPARE(artistPassesFilter(filter, divisor, item), passes);
    }

    // Blanks leave the query, not the names; nothing found leaves the header.
    void searchNarrowsAndKeepsTheHeader()
    {
        auto model = loadedOver(
            {artist(u"1"_s, u"ABC"_s), artist(u"2"_s, u"Ab C"_s), artist(u"3"_s, u"Bob"_s)});
        // The spies are set after the load, so they see only what searching does. The last check
        // wants no reset at all, meaning rows come and go one range at a time.
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        // The query becomes "abc" and matches "ABC" regardless of case. "Ab C" keeps its blank and
        // therefore does not match.
        model->setSearchText(u"ab c"_s);
        QCOMPARE(rowsOf(*model), (QStringList{u"top"_s, u"ABC"_s, u"bottom"_s}));
        // The header row is never taken away.
        QVERIFY(!removed.isEmpty());
        // The arguments of rowsRemoved are parent, first and last, so index 1 is the first row
        // removed; 0 would be the header.
        for (const QList<QVariant> &range : removed)
            QVERIFY(range.at(1).toInt() >= 1);
        // Without any match the bottom row goes as well, and only the header's own letter stays in
        // the bar.
        model->setSearchText(u"zz"_s);
        QCOMPARE(rowsOf(*model), (QStringList{u"top"_s}));
        QCOMPARE(model->indexLetters(), (QStringList{u"."_s}));
        // A query of blanks alone is empty once they are stripped, so all three artists and both
        // added rows return.
        model->setSearchText(u"   "_s);
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(resets.count(), 0);
    }

    // Servers with ratings get the rating control, Jellyfin and Emby a star button, and Audio
    // Station an empty name for no control. Only Navidrome shows song counts.
    void headerFollowsTheServer_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("counts");
        QTest::newRow("subsonic") << MusicServerType::subsonic << u"rating"_s << false;
        QTest::newRow("navidrome") << MusicServerType::navidrome << u"rating"_s << true;
        QTest::newRow("plex") << MusicServerType::plex << u"rating"_s << false;
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << u"starred"_s << false;
        QTest::newRow("emby") << MusicServerType::emby << u"starred"_s << false;
        QTest::newRow("audio station") << MusicServerType::audioStation << QString() << false;
    }
    void headerFollowsTheServer()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QString, control);
        QFETCH(bool, counts);
        useServer(kind);
        LibraryArtist a = artist(u"1"_s, u"Ann"_s);
        a.songCount = 12;
        auto model = loadedOver({a});
        QCOMPARE(model->headerControl(), control);
        // The artist has 12 songs on every server, so an empty text means the count is held back
        // and not missing.
        QCOMPARE(model->data(model->index(1), ArtistIndexModel::SongCountTextRole).toString(),
                 counts ? u"12"_s : QString());
    }

    // On Plex nine of ten passes four stars; "Starred" greys itself until the
    // filter is cleared or replaced, and the icon follows the filter.
    void ratingMenuOnPlex()
    {
        useServer(MusicServerType::plex);
        // 9 on Plex's scale is 4.5 stars, enough for the four star filter and too little for five.
        LibraryArtist nine = artist(u"1"_s, u"Nine"_s);
        nine.rating = 9;
        LibraryArtist star = artist(u"2"_s, u"Star"_s);
        star.starred = QDateTime::currentDateTime();
        auto model = loadedOver({nine, star, artist(u"3"_s, u"None"_s)});
        // The positions in this list are the numbers chooseRating takes: 0 is Starred, 2 to 6 are
        // five stars down to one, and 7 clears the filter.
        QCOMPARE(menuTitles(model->ratingMenu()),
                 (QStringList{u"Starred"_s, u"Filter by Rating (off)"_s, u"5 Stars"_s, u"4 Stars"_s,
                              u"3 Stars"_s, u"2 Stars"_s, u"1 Star"_s, u"Clear Filter (off)"_s}));
        // Level 0 stands for no filter, 1 for a star rating and 2 for favourites, as the steps
        // below show.
        QCOMPARE(model->ratingIconLevel(), 0);
        model->chooseRating(3); // 4 stars
        QCOMPARE(rowsOf(*model), (QStringList{u"top"_s, u"Nine"_s, u"bottom"_s}));
        QCOMPARE(model->ratingIconLevel(), 1);
        model->chooseRating(0);
        QCOMPARE(rowsOf(*model), (QStringList{u"top"_s, u"Star"_s, u"bottom"_s}));
        QCOMPARE(model->ratingIconLevel(), 2);
        QCOMPARE(menuTitles(model->ratingMenu()).first(), u"Starred (off)"_s);
        // The entry is greyed now, so choosing it again must leave the filter in place; it does
        // not toggle.
        model->chooseRating(0);
        QCOMPARE(model->filter(), std::optional(artistStarredFilter()));
        model->chooseRating(2); // 5 stars: none
        QCOMPARE(rowsOf(*model), (QStringList{u"top"_s}));
        QCOMPARE(menuTitles(model->ratingMenu()).first(), u"Starred"_s);
        model->chooseRating(7);
        QCOMPARE(model->rowCount(), 5);
    }

    // The star button does toggle, unlike the menu entry on servers with ratings: the second press
    // brings back both artists.
    void starredButtonTwiceUnfilters()
    {
        useServer(MusicServerType::jellyfin);
        LibraryArtist star = artist(u"2"_s, u"Star"_s);
        star.starred = QDateTime::currentDateTime();
        auto model = loadedOver({artist(u"1"_s, u"Ann"_s), star});
        model->toggleStarred();
        QCOMPARE(rowsOf(*model), (QStringList{u"top"_s, u"Star"_s, u"bottom"_s}));
        model->toggleStarred();
        QCOMPARE(rowsOf(*model), (QStringList{u"top"_s, u"Ann"_s, u"Star"_s, u"bottom"_s}));
        QVERIFY(!model->filterActive());
    }

    // A picture belongs to its artist, not to the row it was shown in: after
    // a search moves the rows, each artist still has its own file.
    void coverFilesFollowTheArtist()
    {
        auto model = loadedOver(
            {artist(u"1"_s, u"Ann"_s), artist(u"2"_s, u"Bea"_s), artist(u"3"_s, u"Cid"_s)});
        // Rows 1 and 3 are Ann and Cid. Row 0 is the header, which has no artist, so a file set
        // there must not be kept under an empty id.
        model->setCoverFile(1, u"/c/ann.jpg"_s);
        model->setCoverFile(3, u"/c/cid.jpg"_s);
        model->setCoverFile(0, u"/c/header.jpg"_s);
        // Bea moves from row 2 to row 1, the row Ann's file was set on, and must not inherit that
        // file.
        model->setSearchText(u"bea"_s);
        QCOMPARE(model->nameAt(1), u"Bea"_s);
        QCOMPARE(model->coverFileOf(u"2"_s), std::nullopt);
        // Set while the search is on, this has to be filed under Bea's id to be found again once
        // the rows move back.
        model->setCoverFile(1, u"/c/bea.jpg"_s);
        model->setSearchText(QString());
        QCOMPARE(model->coverFileOf(u"1"_s), std::optional(u"/c/ann.jpg"_s));
        QCOMPARE(model->coverFileOf(u"2"_s), std::optional(u"/c/bea.jpg"_s));
        QCOMPARE(model->coverFileOf(u"3"_s), std::optional(u"/c/cid.jpg"_s));
        QCOMPARE(model->coverFileOf(QString()), std::nullopt);
        // Rows 0 and 4 are the added top and bottom rows, which have no name.
        QCOMPARE(model->nameAt(0), QString());
        QCOMPARE(model->nameAt(4), QString());
    }

    // An artist changed elsewhere changes in its row and keeps its place; an
    // empty name shows "#".
    void replacementAndEmptyName()
    {
        auto model = loadedOver({artist(u"1"_s, u"Ann"_s), artist(u"2"_s, QString(), u"#"_s)});
        QCOMPARE(model->data(model->index(2), ArtistIndexModel::InitialRole).toString(), u"#"_s);
        QCOMPARE(model->data(model->index(1), ArtistIndexModel::InitialRole).toString(), u"A"_s);
        // Has to be created before the event is posted, or the single change it waits for could be
        // missed.
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        LibraryArtist renamed = artist(u"1"_s, u"Anna"_s, QString());
        // The incoming record has no tag of its own, yet the bar must still offer "A" for this row
        // afterwards.
        renamed.indexType.clear();
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(renamed));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(rowsOf(*model), (QStringList{u"top"_s, u"Anna"_s, QString(), u"bottom"_s}));
        QCOMPARE(model->indexLetters(), (QStringList{u"."_s, u"A"_s, u"#"_s}));
    }

    void failingReadKeepsTheList()
    {
        LogCapture log;
        auto model = loadedOver({artist(u"1"_s, u"Ann"_s)});
        // Dropping the table makes the next read fail. The rows already shown must stay and the
        // failure must be logged.
        m_db->execute(u"DROP TABLE artist"_s);
        awaitTask(model->reloadArtistList());
        QCOMPARE(rowsOf(*model), (QStringList{u"top"_s, u"Ann"_s, u"bottom"_s}));
        QVERIFY(log.contains(u"加载歌手列表失败"_s));
        auto closing = std::make_unique<ArtistIndexModel>();
        // Starts a load without waiting and destroys the model straight away, so the load ends
        // after its model is gone.
        closing->reload();
        closing.reset();
        // An empty task on the same database, followed by a pass of the event loop, lets what is
        // still pending finish inside this test and not in a later one.
        awaitTask(m_db->database().run([](SqliteConnection &) { return 0; }));
        QCoreApplication::processEvents();
    }
};

// Creates a QCoreApplication only; item models and signal spies need no GUI or display.
QTEST_GUILESS_MAIN(TestArtistIndex)
#include "tst_artistindex.moc"
