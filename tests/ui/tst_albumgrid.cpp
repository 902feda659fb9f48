/*
 * Checks the album grid in two layers: the filter and search rules as plain functions fed from
 * data tables, and AlbumGridModel over a temporary library database. init gives a case fresh
 * settings, a new database and a Navidrome server entry; cleanup takes them down again. Cases that
 * need rows save albums first, then build a model and wait for its reload, because the model reads
 * what the database holds at that moment. Delays run on a manual clock, so they pass when a test
 * advances it and not by waiting. Model signals are counted with spies to prove that rows change
 * in place instead of the grid being reset.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "data/albumqueries.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "loopbackregistry.h"
#include "playback/libraryitemupdatedevent.h"
#include "testenvironment.h"
#include "ui/library/albumgridmodel.h"
#include "ui/library/browserules.h"
#include "ui/overlay/shelltimers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Albums built here share one creation time. A test that relies on newest-first order has to
// spread createdTime itself, as loadedOver does.
LibraryAlbum album(const QString &id, const QString &title, int year = 2001)
{
    Album a;
    a.id = id;
    a.title = title;
    a.year = year;
    a.artists = {u"Mira Vale"_s};
    a.titleAlpha = title;
    a.createdTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    return LibraryAlbum(a);
}

LibraryAlbum rated(double rating)
{
    LibraryAlbum a = album(u"r"_s, u"Rated"_s);
    a.rating = rating;
    return a;
}

LibraryAlbum withSongs(int songs)
{
    LibraryAlbum a = album(u"n"_s, u"Counted"_s);
    a.songCount = songs;
    return a;
}

// Flattens menu or sheet rows into one comparable list, with " (off)" after a disabled title. A
// row that lacks the key also reads as off, since an invalid QVariant converts to false.
QStringList titles(const QVariantList &rows, const char *enabledKey = "enabled")
{
    QStringList out;
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        out << map.value(u"title"_s).toString() +
                   (map.value(QString::fromLatin1(enabledKey)).toBool() ? QString() : u" (off)"_s);
    }
    return out;
}

// Reads through data() by row, so it shows the cards after search, filter and paging, in display
// order, and not the whole list the model holds.
QStringList shownIds(const AlbumGridModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.rowCount(); ++i)
        ids << model.data(model.index(i), AlbumGridModel::AlbumIdRole).toString();
    return ids;
}

} // namespace

// filterTests passes both types through QTest columns, which store values by meta type.
Q_DECLARE_METATYPE(LibraryAlbum)
Q_DECLARE_METATYPE(FilterCondition)

class TestAlbumGrid : public QObject {
    Q_OBJECT

    ManualShellTimers m_timers;
    std::unique_ptr<LibraryTestDatabase> m_db;
    // Shared with AppSettings. useServer replaces it, also in the middle of a case, and cleanup
    // lets go of it after the client has detached.
    std::shared_ptr<MusicServerSettings> m_registry;

    // Menus depend on the kind of server, so a case that wants another kind than the one from init
    // calls this before it builds its model.
    void useServer(MusicServerType kind)
    {
        m_registry = attachLoopbackServer(u"http://127.0.0.1:9/"_s, kind);
        AppSettings::setMusicServer(m_registry);
    }

    // A model over `n` albums "a000".. added one minute apart, loaded.
    std::unique_ptr<AlbumGridModel> loadedOver(int n)
    {
        QList<LibraryAlbum> albums;
        for (int i = 0; i < n; ++i) {
            // The id is padded to three digits but the title is not: index 7 gives "a007" and
            // "Album7". Searches in the tests count on the unpadded titles.
            LibraryAlbum a = album(u"a%1"_s.arg(i, 3, 10, QChar(u'0')), u"Album%1"_s.arg(i));
            // A higher index is newer, so in the default newest-first order row r holds index n -
            // 1 - r. With 200 albums row 0 is a199 and row 199 is a000.
            a.createdTime = a.createdTime.addSecs(60 * i);
            albums << a;
        }
        // The save has to finish first, or the model would load a library without these albums.
        awaitTask(saveLibraryAlbums(albums));
        return loaded();
    }

    std::unique_ptr<AlbumGridModel> loaded()
    {
        auto model = std::make_unique<AlbumGridModel>();
        // Waiting for the task covers both stages of a load, the first screen and the rest of the
        // list, so callers can check final counts at once.
        awaitTask(model->reloadAlbumList());
        return model;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The main at the end of this file is Qt's own and does not prepare the environment, so it
        // happens here, before openPreferences.
        TestEnvironment::setUp();
        // The expected menu and sheet titles below are English.
        setAppLanguage(u"en"_s);
        openPreferences();
        // From here on, shell delays run when a test advances m_timers.
        setShellTimers(&m_timers);
    }
    // The timers belong to this object, so the global pointer is cleared before the object goes
    // away.
    void cleanupTestCase() { setShellTimers(nullptr); }

    void init()
    {
        // Settings come first because useServer writes the server into them at the end.
        AppSettings::useFreshDefaultsForTests();
        m_db = std::make_unique<LibraryTestDatabase>();
        useServer(MusicServerType::navidrome);
    }
    void cleanup()
    {
        // Runs out delays that a case left pending, such as the 200 ms before a sheet opens, so
        // they cannot fire in the next case.
        m_timers.advance(10s);
        // The client lets go of the server settings before the last references to them are
        // dropped.
        AppRuntime::musicServerClient().detachServerSettings();
        m_registry.reset();
        m_db.reset();
        AppSettings::resetForTests();
    }

    void filterTests_data()
    {
        QTest::addColumn<LibraryAlbum>("item");
        QTest::addColumn<int>("divisor");
        QTest::addColumn<FilterCondition>("filter");
        QTest::addColumn<bool>("passes");
        const auto stars = FilterCondition::stars;
        // The divisor brings a server's scale down to five stars: 7 / 2 = 3.5, which counts as
        // three stars and not four. The fraction is dropped, not rounded, as 4.5 with divisor 1
        // shows again.
        QTest::newRow("0-10 scale: 7 is three stars") << rated(7) << 2 << stars(3) << true;
        QTest::newRow("0-10 scale: 7 is not four") << rated(7) << 2 << stars(4) << false;
        QTest::newRow("4.5 is four stars") << rated(4.5) << 1 << stars(4) << true;
        // Zero means unrated, so it must not slip into the lowest star filter.
        QTest::newRow("no rating is no star") << rated(0) << 1 << stars(1) << false;
        const FilterCondition live = FilterCondition::albumType(AlbumType::live);
        // A live album is told by the word in brackets, in either case and with ASCII or
        // full-width brackets. The bare word is not enough, or "Live at Home" would count.
        QTest::newRow("(LIVE)") << album(u"l"_s, u"Concert (LIVE)"_s) << 1 << live << true;
        QTest::newRow("full-width (Live)")
            << album(u"l"_s, u"Concert（Live）"_s) << 1 << live << true;
        QTest::newRow("Live at Home") << album(u"l"_s, u"Live at Home"_s) << 1 << live << false;
        const FilterCondition track = FilterCondition::albumType(AlbumType::track);
        // Single and compilation go by song count alone here. The limits are pinned on both sides:
        // 1 passes and 2 fails as a single, 101 passes and 100 fails as a compilation.
        QTest::newRow("one song is a single") << withSongs(1) << 1 << track << true;
        QTest::newRow("two songs are not") << withSongs(2) << 1 << track << false;
        const FilterCondition compilation = FilterCondition::albumType(AlbumType::compilation);
        QTest::newRow("101 songs compile") << withSongs(101) << 1 << compilation << true;
        QTest::newRow("100 do not") << withSongs(100) << 1 << compilation << false;
        LibraryAlbum starred = album(u"s"_s, u"S"_s);
        starred.starred = QDateTime::currentDateTime();
        QTest::newRow("starred") << starred << 1 << FilterCondition::favorite() << true;
        QTest::newRow("not starred")
            << album(u"s"_s, u"S"_s) << 1 << FilterCondition::favorite() << false;
        // Both ends of a decade belong to it, so 1999 passes {1990, 1999} and 2000 is the first
        // year outside.
        QTest::newRow("1999 in the nineties")
            << album(u"d"_s, u"D"_s, 1999) << 1 << FilterCondition::decade({1990, 1999}) << true;
        QTest::newRow("2000 not") << album(u"d"_s, u"D"_s, 2000) << 1
                                  << FilterCondition::decade({1990, 1999}) << false;
    }
    void filterTests()
    {
        QFETCH(LibraryAlbum, item);
        QFETCH(int, divisor);
        QFETCH(FilterCondition, filter);
        QFETCH(bool, passes);
        // The filter takes the title in lower case as an argument of its own; the caller has to
        // prepare it.
        QCOMPARE(albumPassesFilter(filter, divisor, item, item.title.toLower()), passes);
    }

    // No decade the sheet offers takes an album of 1965 or of no year.
    void oldAndYearlessAlbumsPassNoDecade()
    {
        // The current year is an argument, so the rows do not shift when the real decade changes.
        // From 2026 they run 2020, 2010, 2000, 1990, 1980, 1970: six rows, newest first.
        const QList<BrowseSheetRow> rows = albumDecadeRows(std::nullopt, 2026);
        QCOMPARE(rows.first().title, u"2020 Decade"_s);
        QCOMPARE(rows.last().title, u"1970 Decade"_s);
        QCOMPARE(rows.size(), 6);
        for (const BrowseSheetRow &row : rows)
            for (const int year : {1965, 0}) {
                // Year 0 stands for an album without a year. It must not match a decade just
                // because it is smaller than the upper end.
                const LibraryAlbum a = album(u"d"_s, u"D"_s, year);
                QVERIFY(!albumPassesFilter(FilterCondition::decade(YearRange::decadeOf(row.value)),
                                           1, a, u"d"_s));
            }
        // With newest first, index 3 is the 1990 row and index 2 is 2000. The tick must land on
        // the decade of the filter and not on its neighbour.
        const auto ticked = albumDecadeRows(FilterCondition::decade({1990, 1999}), 2026);
        QCOMPARE(ticked.at(3).ticked, true);
        QCOMPARE(ticked.at(2).ticked, false);
    }

    void searchTests_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("albumArtists");
        QTest::addColumn<bool>("passes");
        // The query is stripped of blanks and matched without regard to case: " Ab C" becomes
        // "abc", which "XABCX" contains.
        QTest::newRow("blanks leave the query")
            << u" Ab C"_s << u"XABCX"_s << QStringList() << true;
        // The title keeps its blank, so "abc" is not found in "ab c".
        QTest::newRow("but not the title") << u" Ab C"_s << u"ab c"_s << QStringList() << false;
        // Blank means more than the ASCII space: U+3000 and U+00A0 go as well.
        QTest::newRow("ideographic and no-break spaces")
            << u"a\u3000b\u00A0c"_s << u"ABC"_s << QStringList() << true;
        // Nothing is left of the query, and an empty query lets all albums through.
        QTest::newRow("only blanks find all")
            << u" \t "_s << u"Anything"_s << QStringList() << true;
        // The match comes from the artist that album() sets, since the title is "Blue" and there
        // are no album artists.
        QTest::newRow("the artists") << u"mira"_s << u"Blue"_s << QStringList() << true;
        // Several album artists are searched as one text joined by a slash, so a query may span
        // two names.
        QTest::newRow("the album artists")
            << u"vale/kit"_s << u"Blue"_s << QStringList{u"Vale"_s, u"Kit"_s} << true;
        QTest::newRow("nothing") << u"zz"_s << u"Blue"_s << QStringList{u"Kit"_s} << false;
    }
    void searchTests()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QStringList, albumArtists);
        QFETCH(bool, passes);
        LibraryAlbum a = album(u"x"_s, title);
        a.albumArtists = albumArtists;
        // Both sides go through their own preparation, as in the grid: the query is normalised and
        // the album is turned into its searchable texts.
        QCOMPARE(albumPassesSearch(browseSearchQuery(typed), albumSearchTexts(a)), passes);
    }

    void menusFollowTheServer_data()
    {
        QTest::addColumn<MusicServerType>("kind");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QStringList>("albumTypes");
        // Clear Filter is off in these lists because a new model has no filter to clear.
        const QStringList all{u"Starred"_s, u"Filter by Rating"_s, u"Filter by Decade"_s,
                              u"Filter by Album Type"_s, u"Clear Filter (off)"_s};
        const QStringList counted{u"Live"_s, u"Single & EP"_s, u"Compilation"_s};
        // On these servers the two types that are judged by song count stay visible but cannot be
        // chosen.
        const QStringList liveOnly{u"Live"_s, u"Single & EP (off)"_s, u"Compilation (off)"_s};
        // Entries a server cannot support are left out, not greyed. The shorter menus are derived
        // by index: removing 1 takes the rating entry, then 0 takes Starred from what remains.
        QStringList noRating = all;
        noRating.removeAt(1);
        QStringList nothingStarred = noRating;
        nothingStarred.removeAt(0);
        QTest::newRow("subsonic") << MusicServerType::subsonic << all << counted;
        QTest::newRow("navidrome") << MusicServerType::navidrome << all << counted;
        QTest::newRow("plex") << MusicServerType::plex << all << liveOnly;
        QTest::newRow("jellyfin") << MusicServerType::jellyfin << noRating << counted;
        QTest::newRow("emby") << MusicServerType::emby << noRating << liveOnly;
        QTest::newRow("audio station")
            << MusicServerType::audioStation << nothingStarred << liveOnly;
    }
    void menusFollowTheServer()
    {
        QFETCH(MusicServerType, kind);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, albumTypes);
        useServer(kind);
        AlbumGridModel model;
        QCOMPARE(titles(model.filterMenu()), menu);
        QCOMPARE(titles(model.albumTypeRows()), albumTypes);
    }

    // A sheet opens 200 ms after its entry; choosing sets the filter, which
    // greys its entry and ticks its row until it is cleared.
    void filterEntriesAndSheets()
    {
        AlbumGridModel model;
        QSignalSpy sheets(&model, &AlbumGridModel::sheetRequested);
        model.chooseFilter(int(AlbumFilterAction::albumType));
        // 199 ms and then 1 ms more pin the delay to exactly 200 ms.
        m_timers.advance(199ms);
        QCOMPARE(sheets.count(), 0);
        m_timers.advance(1ms);
        QCOMPARE(sheets.value(0).value(0).toString(), u"albumType"_s);
        model.chooseAlbumType(int(AlbumType::live));
        QCOMPARE(model.albumTypeRows().at(0).toMap().value(u"ticked"_s).toBool(), true);
        QVERIFY(model.filterActive());
        // Starred applies at once, without a sheet, and replaces the live filter: the model holds
        // one filter at a time.
        model.chooseFilter(int(AlbumFilterAction::starred));
        QCOMPARE(model.filter(), std::optional(FilterCondition::favorite()));
        QCOMPARE(titles(model.filterMenu()).first(), u"Starred (off)"_s);
        model.chooseFilter(int(AlbumFilterAction::clear));
        QVERIFY(!model.filterActive());
    }

    void sortMenuSavesAndReloadsOnce()
    {
        QList<LibraryAlbum> albums{album(u"a1"_s, u"Bravo"_s), album(u"a2"_s, u"Alpha"_s),
                                   album(u"a3"_s, u"Charlie"_s)};
        // One second apart, so a3 is the newest and newest-first gives a3, a2, a1.
        for (int i = 0; i < albums.size(); ++i)
            albums[i].createdTime = albums[i].createdTime.addSecs(i);
        awaitTask(saveLibraryAlbums(albums));
        auto model = loaded();
        QCOMPARE(shownIds(*model), (QStringList{u"a3"_s, u"a2"_s, u"a1"_s}));
        QCOMPARE(titles(model->sortMenu()).at(1), u"Sort by Add Time Descending (off)"_s);
        QSignalSpy loads(model.get(), &AlbumGridModel::loadingChanged);
        // Choosing the order already in use must not cost a reload.
        model->setAlbumSortType(int(SortType::addTimeDesc));
        QCOMPARE(loads.count(), 0);
        model->setAlbumSortType(int(SortType::nameAsc));
        // The setter hands back no task to wait for, so the test polls. Two loadingChanged
        // signals, on and off, are one reload; a second reload would add two more.
        QTRY_COMPARE(loads.count(), 2);
        // By title: Alpha is a2, Bravo is a1, Charlie is a3.
        QCOMPARE(shownIds(*model), (QStringList{u"a2"_s, u"a1"_s, u"a3"_s}));
        // Read back from the stored text and not from AppSettings, to prove that the choice was
        // written. A missing entry yields an empty object and fails the comparison below.
        const QJsonObject saved =
            QJsonDocument::fromJson(readSettingText(u"sort_type_settings"_s).value_or(QByteArray()))
                .object();
        QCOMPARE(saved.value(u"albumSortType"_s).toInt(), int(SortType::nameAsc));
        QCOMPARE(titles(model->sortMenu()).at(2), u"Sort by Album Name (off)"_s);
        // An order the menu does not offer reads newest first, nothing greyed.
        AppSettings::sortType().albumSortType = SortType::albumAsc;
        auto other = loaded();
        QCOMPARE(shownIds(*other), (QStringList{u"a3"_s, u"a2"_s, u"a1"_s}));
        QVERIFY(!titles(other->sortMenu()).join(u'|').contains(u"(off)"_s));
    }

    // 90 cards, then 60 more each time the grid nears its end; a filter
    // narrows what shows but never the count reached.
    void loadMoreNeverShrinks()
    {
        auto model = loadedOver(200);
        QCOMPARE(model->rowCount(), 90);
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        // Paging starts at 50 and below: 51 changes nothing, 50 adds 60 cards to the 90.
        model->scrolled(51);
        QCOMPARE(model->rowCount(), 90);
        model->scrolled(50);
        QCOMPARE(model->rowCount(), 150);
        QCOMPARE(inserted.count(), 1);
        // rowsInserted carries parent, first and last, so the new cards are rows 90 to 149.
        QCOMPARE(inserted.at(0).at(1).toInt(), 90);
        QCOMPARE(inserted.at(0).at(2).toInt(), 149);
        model->setSearchText(u"Album 1"_s); // 1, 10-19, 100-199: the blank goes
        // 1 + 10 + 100 = 111 matches. That is below the 150 cards reached so far, so they are all
        // shown.
        QCOMPARE(model->visibleCount(), 111);
        QCOMPARE(model->rowCount(), 111);
        model->setSearchText(u"album19"_s);
        // Album19 and Album190 to Album199.
        QCOMPARE(model->rowCount(), 11);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        model->setSearchText(QString());
        // Back to 150 and not 90 or 11: the count reached survives a narrower search.
        QCOMPARE(model->rowCount(), 150);
        QCOMPARE(model->shownCount(), 150);
        // A search changes rows, never the whole grid.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(shownIds(*model).first(), u"a199"_s);
        inserted.clear();
        // The count reached grows to 150 + 60 = 210, while the rows stop at the 200 albums there
        // are.
        model->scrolled(0);
        QCOMPARE(model->rowCount(), 200);
        // With the list already shown in full, another call leaves 210 as it is and inserts
        // nothing, hence the single insertion below.
        model->scrolled(0);
        QCOMPARE(model->rowCount(), 200);
        QCOMPARE(model->shownCount(), 210);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 150);
        QCOMPARE(inserted.at(0).at(2).toInt(), 199);
        QCOMPARE(shownIds(*model).last(), u"a000"_s);
    }

    // The whole list read after the first screen keeps the first screen's
    // cells: no reset and no changed rows; what a search typed meanwhile
    // lets through from the rest of the list is added at the end.
    void wholeListKeepsTheFirstScreen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("firstRows");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("last");
        // 90 rows from a199 down end at a110.
        QTest::newRow("no search") << QString() << 90 << 90 << u"a110"_s;
        // a199..a190 on the first screen; a019 follows.
        QTest::newRow("typed before the rest") << u"album19"_s << 10 << 11 << u"a019"_s;
    }
    void wholeListKeepsTheFirstScreen()
    {
        QFETCH(QString, typed);
        QFETCH(int, firstRows);
        QFETCH(int, rows);
        QFETCH(QString, last);
        // Called to fill the database; its model is dropped. The model under test is a new one, so
        // its signals can be watched from the very first load.
        loadedOver(200);
        AlbumGridModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QStringList firstScreen;
        bool typedOnce = false;
        // Typed as soon as the first screen shows, before the rest is read.
        connect(&model, &AlbumGridModel::countChanged, &model, [&] {
            // The search below changes the count too, so this handler can be entered again. The
            // flag is set before the search for that reason.
            if (typedOnce)
                return;
            typedOnce = true;
            model.setSearchText(typed);
            // The snapshot is taken after the search has been applied, and the spies are cleared
            // after that. What they count later comes from the rest of the list alone.
            firstScreen = shownIds(model);
            resets.clear();
            changed.clear();
            inserted.clear();
            removed.clear();
        });
        awaitTask(model.reloadAlbumList());
        QCOMPARE(firstScreen.size(), firstRows);
        QCOMPARE(model.allAlbums().size(), 200);
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(shownIds(model).mid(0, firstRows), firstScreen);
        QCOMPARE(shownIds(model).last(), last);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(removed.count(), 0);
        // In the search case a019 arrives as one insertion at row 10, after the ten rows already
        // there. Without a search the 90 cards are full, so the rest of the list adds no row.
        QCOMPARE(inserted.count(), rows > firstRows ? 1 : 0);
        if (rows > firstRows) {
            QCOMPARE(inserted.first().at(1).toInt(), firstRows);
            QCOMPARE(inserted.first().at(2).toInt(), rows - 1);
        }
    }

    // An album rated on its song list page changes in place: one row, the
    // same cards and the same count.
    void replacementKeepsPlaceAndCount()
    {
        auto model = loadedOver(120);
        // The count reached becomes 150 with 120 albums, so a replacement that reset it to 120 or
        // 90 would show.
        model->scrolled(0);
        QCOMPARE(model->rowCount(), 120);
        const QStringList before = shownIds(*model);
        // Row 5 of 120 albums, newest first, is a114. This is a copy; the model learns of the
        // change through the event.
        LibraryAlbum changed = model->allAlbums().at(5);
        changed.title = u"Renamed"_s;
        changed.rating = 4;
        QSignalSpy rows(model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(changed));
        // The bus delivers later, so the test has to wait for the row to change.
        QTRY_COMPARE(rows.count(), 1);
        QCOMPARE(rows.at(0).at(0).toModelIndex().row(), 5);
        QCOMPARE(model->data(model->index(5), AlbumGridModel::TitleRole).toString(), u"Renamed"_s);
        QCOMPARE(shownIds(*model), before);
        QCOMPARE(model->shownCount(), 150);
        // The new title is what the search finds now.
        model->setSearchText(u"renamed"_s);
        QCOMPARE(model->visibleCount(), 1);
        model->setSearchText(QString());
        rows.clear();
        // Another album, or a song, changes nothing: only the last event,
        // which is delivered after them, touches a row.
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(album(u"zz"_s, u"Elsewhere"_s)));
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(LibrarySong()));
        changed.title = u"Renamed again"_s;
        AppRuntime::eventBus().post(LibraryItemUpdatedEvent(changed));
        QTRY_COMPARE(rows.count(), 1);
        QCOMPARE(rows.at(0).at(0).toModelIndex().row(), 5);
        QCOMPARE(model->rowCount(), 120);
        QCOMPARE(resets.count(), 0);
    }

    void albumLinkOpensItsSongs()
    {
        LibraryAlbum a = album(u"al 1"_s, u"Blue & Green"_s, 1999);
        awaitTask(saveLibraryAlbums({a}));
        auto model = loaded();
        // Values are percent-encoded, so the "&" in the title becomes %26 and cannot start a new
        // query parameter, and the blank in the id becomes %20.
        QCOMPARE(
            model->albumLocation(0),
            u"/songs?type=album&pageTitle=Blue%20%26%20Green&pageSubTitle=year%3A%201999&id=al%201"_s);
        QCOMPARE(model->data(model->index(0), AlbumGridModel::SubtitleRole).toString(),
                 u"Mira Vale"_s);
        // A row past the end gives an empty link.
        QCOMPARE(model->albumLocation(1), QString());
    }

    // A failing read keeps the cards and says so in the log; a read that
    // ends after the page closed is dropped.
    void failuresKeepTheList()
    {
        LogCapture log;
        auto model = loadedOver(3);
        // Without its table the next read is bound to fail, while the model still holds the three
        // albums from before.
        m_db->execute(u"DROP TABLE album"_s);
        awaitTask(model->reloadAlbumList());
        QCOMPARE(model->rowCount(), 3);
        // The loading flag has to drop on failure too, or the page would stay busy.
        QVERIFY(!model->loading());
        QVERIFY(log.contains(u"加载专辑列表失败"_s));
        auto closing = std::make_unique<AlbumGridModel>();
        // Starts a read, and the model is destroyed before control returns to the event loop.
        closing->reload();
        closing.reset();
        // Database jobs run in order, so once this empty one is done the abandoned read has ended.
        // processEvents then delivers what it left behind; the case passes if nothing touches the
        // destroyed model.
        awaitTask(m_db->database().run([](SqliteConnection &) { return 0; }));
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(TestAlbumGrid)
#include "tst_albumgrid.moc"
