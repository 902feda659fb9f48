/*
 * Checks the song list behind the library pages, both as free functions on a SongSource and as the
 * SongSourceModel that feeds the views. Songs become narrow rows, a filter and a search text pick
 * the visible ones, and selection, the current mark and playing work on positions among those. A
 * play carries the whole list and finds the tapped song in it by id. The tests on loading use a
 * library file of their own and wait for the model's signals. The model's queue reader and play
 * route are static, so cleanup puts neutral ones back after each test.
 */
#include "core/appruntime.h"
#include "core/eventbus.h"
#include "core/events.h"
#include "core/localization.h"
#include "data/songqueries.h"
#include "data/songrows.h"
#include "librarytestdatabase.h"
#include "playback/playcommands.h"
#include "testenvironment.h"
#include "ui/appstate/currentsongnotifier.h"
#include "ui/appstate/globalflags.h"
#include "ui/appstate/playerstatesource.h"
#include "ui/library/songsource.h"
#include "ui/library/songsourcemodel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// The defaults matter to the expected texts: flac and 320 give the tag "flac 320K", Amy and Blue
// the subtitle. Each song has one artist id made from its own id, however many artist names it
// has, so "ar-b" finds only song b. Year, rating, track and creation time are left for the test to
// set.
LibrarySong song(const QString &id, const QString &title, QStringList artists = {u"Amy"_s},
                 const QString &album = u"Blue"_s)
{
    Song s;
    s.id = id;
    s.title = title;
    s.album = album;
    s.artists = std::move(artists);
    s.artistIds = {u"ar-"_s + id};
    s.albumId = u"al"_s;
    s.type = u"music"_s;
    s.size = 1000;
    s.suffix = u"flac"_s;
    s.bitRate = 320;
    return LibrarySong(s);
}

// Keeps the order, so comparing the ids checks the sorting too.
QStringList idsOf(const QList<LibrarySong> &songs)
{
    QStringList ids;
    for (const LibrarySong &s : songs)
        ids.append(s.id);
    return ids;
}

// visibleRow is dereferenced unchecked, which holds because i stays below count().
QStringList visibleIds(const SongSourceModel &model)
{
    QStringList ids;
    for (int i = 0; i < model.count(); ++i)
        ids.append(model.visibleRow(i)->id);
    return ids;
}

// Reads a role the way a view does, through an index. A row past the end gives an invalid
// QVariant, not an error.
QVariant role(const SongSourceModel &model, int row, int role)
{
    return model.data(model.index(row), role);
}

// A player that reports what the test names as the current song.
class ReportingPlayer : public PlayerStateSource {
public:
    // The pure part of the interface; these tests only need the reported song, so an empty
    // snapshot will do.
    OutputSnapshot currentOutput() const override { return {}; }
    // The map has only the id. The signal is emitted in the caller's thread, and the tests read
    // the result right after the call without running the event loop.
    void report(const QString &id) { Q_EMIT audioInfo(QVariantMap{{u"id"_s, id}}); }
};

} // namespace

// No fixture is shared here: a test that reads the library makes its own LibraryTestDatabase, and
// the others work on songs held in memory.
class TestSongSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row, failed ones included. Some tests install lambdas that capture their
    // local variables by reference; left in the static hooks, these would refer to variables that
    // no longer exist.
    void cleanup()
    {
        SongSourceModel::setQueueIdReader([] { return QString(); });
        SongSourceModel::setPlayRoute([](SongSourceModel &, std::optional<int>) {});
    }

    void typeTexts_data()
    {
        QTest::addColumn<SongSourceType>("type");
        QTest::addColumn<QString>("text");
        using T = SongSourceType;
        QTest::newRow("all songs") << T::allMusic << u"all_music"_s;
        QTest::newRow("local") << T::localMusic << u"local_music"_s;
        QTest::newRow("starred") << T::starredMusic << u"starred_music"_s;
        QTest::newRow("suggestions") << T::suggest << u"suggest"_s;
        QTest::newRow("album") << T::album << u"album"_s;
        QTest::newRow("playlist") << T::songList << u"song_list"_s;
        QTest::newRow("folder") << T::folder << u"folder"_s;
        QTest::newRow("artist") << T::artistSong << u"artist_song"_s;
        // These two are written in camel case, unlike the underscores of the others. The text is
        // the stored form, so it must be matched exactly as it stands.
        QTest::newRow("most played") << T::oftenPlayed << u"oftenPlayed"_s;
        QTest::newRow("recently played") << T::recentlyPlayed << u"recentlyPlayed"_s;
        QTest::newRow("search") << T::search << u"search"_s;
    }
    void typeTexts()
    {
        // The stored texts of the kinds, and back; other texts name none.
        QFETCH(SongSourceType, type);
        QFETCH(QString, text);
        QCOMPARE(songSourceTypeText(type), text);
        QCOMPARE(songSourceTypeFromText(text), std::optional(type));
        // Reading a text back is strict: another case, a trailing "=" or an empty text gives no
        // kind rather than the nearest one.
        QCOMPARE(songSourceTypeFromText(text.toUpper()), std::nullopt);
        QCOMPARE(songSourceTypeFromText(QString(text + u'=')), std::nullopt);
        QCOMPARE(songSourceTypeFromText(u""), std::nullopt);
    }

    void keys_data()
    {
        QTest::addColumn<SongSourceType>("type");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QString>("key");
        const SongSourceType album = SongSourceType::album;
        // A missing, an empty and a blank id all give the bare kind, with no "=" after it. Only a
        // real id is appended, as in "album=42".
        QTest::newRow("none") << album << std::optional<QString>() << u"album"_s;
        QTest::newRow("empty") << album << std::optional(u""_s) << u"album"_s;
        QTest::newRow("blank") << album << std::optional(u"  "_s) << u"album"_s;
        QTest::newRow("id") << album << std::optional(u"42"_s) << u"album=42"_s;
        QTest::newRow("all songs")
            << SongSourceType::allMusic << std::optional<QString>() << u"all_music"_s;
    }
    void keys()
    {
        QFETCH(SongSourceType, type);
        QFETCH(std::optional<QString>, id);
        QFETCH(QString, key);
        QCOMPARE(songSourceKey(initSongSource(type, {}, id)), key);
    }

    void rootFolderPageKeyDiffersFromItsQueueKey()
    {
        // The song list page of the root folder carries an id of "", and the
        // page key made from its arguments keeps the "=": the queue's id is
        // the source key, so the two never match and the page shows no locate.
        SongListPageArgs args{u"folder"_s, u"Music"_s, QString(), QString()};
        const QString pageKey = args.type + u'=' + args.id;
        const SongSource source = initSongSource(SongSourceType::folder, {}, args.id, args);
        QCOMPARE(pageKey, u"folder="_s);
        QCOMPARE(songSourceKey(source), u"folder"_s);
        QVERIFY(pageKey != songSourceKey(source));
    }

    // The divisor turns a stored rating into stars: 2 for the kinds that count to ten, so 7
    // becomes 3 whole stars, and 1 for the rest and for no server.
    void divisor()
    {
        QCOMPARE(ratingDivisor(std::nullopt), 1);
        QCOMPARE(ratingDivisor(MusicServerType::jellyfin), 2);
        QCOMPARE(ratingDivisor(MusicServerType::emby), 2);
        QCOMPARE(ratingDivisor(MusicServerType::plex), 2);
        QCOMPARE(ratingDivisor(MusicServerType::subsonic), 1);
        QCOMPARE(ratingDivisor(MusicServerType::navidrome), 1);
        QCOMPARE(ratingDivisor(MusicServerType::audioStation), 1);
        // No server in this process: the scale is 1.
        QCOMPARE(currentRatingDivisor(), 1);
    }

    // Each row gives a filter, a divisor and a search text, with the ids expected in list order.
    // The filter and the search both have to pass.
    void visible_data()
    {
        QTest::addColumn<std::optional<FilterCondition>>("filter");
        QTest::addColumn<int>("divisor");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        const auto none = std::optional<FilterCondition>();
        // Also the list's full order, the one the songs are built in by the slot below.
        QTest::newRow("everything")
            << none << 1 << QString() << QStringList{u"r7"_s,     u"r3"_s,  u"paren"_s, u"wide"_s,
                                                     u"square"_s, u"duo"_s, u"y95"_s};
        // Whole division: 7 / 2 is 3, so the song belongs to 3 stars and, in the next row, not to
        // 4.
        QTest::newRow("7 is 3 stars out of 10")
            << std::optional(FilterCondition::stars(3)) << 2 << QString() << QStringList{u"r7"_s};
        QTest::newRow("7 is not 4 stars out of 10")
            << std::optional(FilterCondition::stars(4)) << 2 << QString() << QStringList();
        QTest::newRow("3 is 3 stars out of 5")
            << std::optional(FilterCondition::stars(3)) << 1 << QString() << QStringList{u"r3"_s};
        // A song without a year counts as 1970, so the six songs with none pass and only the one
        // from 1995 is left out.
        QTest::newRow("no year is the 1970s")
            << std::optional(FilterCondition::decade(YearRange::decadeOf(1970))) << 1 << QString()
            << QStringList{u"r7"_s, u"r3"_s, u"paren"_s, u"wide"_s, u"square"_s, u"duo"_s};
        QTest::newRow("the 1990s") << std::optional(FilterCondition::decade({1990, 1999})) << 1
                                   << QString() << QStringList{u"y95"_s};
        // Round brackets in the title mark a version, both the ASCII pair and the full-width one
        // in the Chinese title. The song with [Demo] does not count.
        QTest::newRow("brackets, not square ones")
            << std::optional(FilterCondition::multipleVersions()) << 1 << QString()
            << QStringList{u"paren"_s, u"wide"_s};
        QTest::newRow("favourites")
            << std::optional(FilterCondition::favorite()) << 1 << QString() << QStringList{u"r3"_s};
        // A stars filter with the "between" comparison is not applied, so by itself it would show
        // the whole list. The search is still applied and leaves the one title with "Live".
        QTest::newRow("the other compare type passes all")
            << std::optional(FilterCondition{FilterType::stars, CompareType::between, 3}) << 1
            << u"live"_s << QStringList{u"paren"_s};
        QTest::newRow("title, any case") << none << 1 << u"LIVE"_s << QStringList{u"paren"_s};
        // The artists are searched as one text joined by "/", so "amy/bob" matches and "bob/amy"
        // does not.
        QTest::newRow("two artists in order") << none << 1 << u"amy/bob"_s << QStringList{u"duo"_s};
        QTest::newRow("not in the other order") << none << 1 << u"bob/amy"_s << QStringList();
        QTest::newRow("album") << none << 1 << u"GREEN"_s << QStringList{u"y95"_s};
    }
    void visible()
    {
        QFETCH(std::optional<FilterCondition>, filter);
        QFETCH(int, divisor);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        // The positions are used below: 0 and 1 get the ratings 7 and 3 their ids speak of, 1 is
        // also the favourite, and 6 is the only song with a year.
        QList<LibrarySong> songs{song(u"r7"_s, u"Seven"_s),
                                 song(u"r3"_s, u"Three"_s),
                                 song(u"paren"_s, u"Song (Live)"_s),
                                 song(u"wide"_s, u"歌（现场）"_s),
                                 song(u"square"_s, u"Song [Demo]"_s),
                                 song(u"duo"_s, u"Two"_s, {u"Amy"_s, u"Bob"_s}),
                                 song(u"y95"_s, u"Old"_s, {u"Cy"_s}, u"Green"_s)};
        songs[0].rating = 7;
        songs[1].rating = 3;
        songs[1].starred = QDateTime::currentDateTime();
        songs[6].year = 1995;
        SongSource source = initSongSource(SongSourceType::allMusic, songs);
        source.filter = filter;
        source.searchText = search;
        QCOMPARE(idsOf(visibleSongs(source, divisor)), expected);

        // The list model shows the same rows from its narrow copies.
        SongSourceModel model;
        // The divisor is set by hand, as this process has no server to take it from.
        model.setRatingDivisor(divisor);
        model.setSongs(songs);
        model.setFilter(filter);
        model.setSearchText(search);
        QCOMPARE(visibleIds(model), expected);
    }

    void compactCount_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << qint64(1) << u"1"_s;
        QTest::newRow("999") << qint64(999) << u"999"_s;
        QTest::newRow("1000") << qint64(1000) << u"1.0k"_s;
        // One decimal, rounded: 1550 is 1.55 thousand and reads 1.6k.
        QTest::newRow("1550") << qint64(1550) << u"1.6k"_s;
        // The unit is chosen before the rounding: 999,999 is still below a million, so it stays in
        // thousands and rounds up to 1000.0k instead of 1.0m.
        QTest::newRow("999999") << qint64(999999) << u"1000.0k"_s;
        QTest::newRow("1000000") << qint64(1000000) << u"1.0m"_s;
        QTest::newRow("2000000") << qint64(2000000) << u"2.0m"_s;
    }
    void compactCount()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(compactCountText(n), text);
    }

    // Works on a plain SongSource. Toggling adds an index or takes it out again, and allSelected
    // holds only once both rows are in.
    void selectionOperations()
    {
        SongSource source =
            initSongSource(SongSourceType::allMusic, {song(u"a"_s, u"A"_s), song(u"b"_s, u"B"_s)});
        toggleSelected(source, 1);
        QCOMPARE(source.selectedIndexes, (QList<int>{1}));
        QVERIFY(!allSelected(source));
        toggleSelected(source, 0);
        QVERIFY(allSelected(source));
        toggleSelected(source, 1);
        QCOMPARE(source.selectedIndexes, (QList<int>{0}));
        toggleSelectAll(source);
        QCOMPARE(source.selectedIndexes, (QList<int>{0, 1}));
        // Select All on a fully selected list clears it.
        toggleSelectAll(source);
        QVERIFY(source.selectedIndexes.isEmpty());
        // Cuts a selection down to a list of three rows: 4 and -1 are outside 0 to 2 and go, while
        // 0 and 2 keep their order.
        QCOMPARE(selectionWithin({4, 0, 2, -1}, 3), (QList<int>{0, 2}));
    }

    // The selection is a list of positions among the visible rows, not of songs. When a search
    // shortens the list, positions past its end are dropped and the rest stay, now standing for
    // whichever song is at that place.
    void selectionBeyondTheVisibleRowsIsDropped()
    {
        SongSourceModel model;
        model.setSongs(
            {song(u"a"_s, u"Alpha"_s), song(u"b"_s, u"Beta"_s), song(u"c"_s, u"Gamma"_s)});
        model.toggleMultiSelect();
        model.toggleSelected(2);
        model.toggleSelected(0);
        model.toggleSelected(7); // not a row
        // In the order of the taps, not sorted, and the tap on row 7 left no trace.
        QCOMPARE(model.selectedIndexes(), (QList<int>{2, 0}));
        // "a" is in all three titles, so nothing moves and the selection stays as it was.
        model.setSearchText(u"a"_s); // Alpha, Beta, Gamma
        QCOMPARE(model.selectedIndexes(), (QList<int>{2, 0}));
        model.setSearchText(u"amm"_s); // Gamma only, at position 0
        // Of 2 and 0 only 0 is still a row. It meant Alpha before the search and means Gamma now,
        // which is why the selected id below is "c".
        QCOMPARE(model.selectedIndexes(), (QList<int>{0}));
        QCOMPARE(model.selectedSongIds(), QStringList{u"c"_s});
        QVERIFY(model.allSelected());
        // With its single row selected the list counts as fully selected, so this clears it.
        model.toggleSelectAll();
        QCOMPARE(model.selectedCount(), 0);
    }

    // Follows a search text as it is typed and deleted. A longer text can only narrow what is
    // shown, but a shorter or different one has to start from the whole list again, or rows hidden
    // earlier would stay hidden.
    void typingNarrowsFromTheShownRowsAndDeletingWidens()
    {
        SongSourceModel model;
        model.setSongs({song(u"a"_s, u"Rain"_s), song(u"b"_s, u"Rainbow"_s),
                        song(u"c"_s, u"Brain"_s, {u"Amy"_s}, u"Rainy days"_s)});
        // Counts resets from here on, so the one caused by setSongs is not included.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setSearchText(u"rai"_s);
        QCOMPARE(visibleIds(model), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(reset.size(), 0); // nothing changed
        // Only Rainbow has "rainb"; "Brain" and "Rainy days" contain "rain" but not with a "b"
        // after it.
        model.setSearchText(u"rainb"_s);
        QCOMPARE(visibleIds(model), QStringList{u"b"_s});
        model.setSearchText(u"rain"_s);
        QCOMPARE(visibleIds(model), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // Not a continuation of "rain", and only the album of song c has it. The title, the artist
        // and the album are searched alike, without regard to case.
        model.setSearchText(u"DAYS"_s);
        QCOMPARE(visibleIds(model), QStringList{u"c"_s});
        model.setSearchText(QString());
        QCOMPARE(model.count(), 3);
    }

    void aLongListIsSearchedInPartsInOrder()
    {
        // Past 20,000 rows a search runs in parts side by side.
        QList<SongRow> rows;
        QStringList expected;
        // Every seventh row matches, 0, 7, 14 and so on, which spreads the hits over the whole
        // list. If the parts were joined in the wrong order, the ids would no longer equal the
        // expected list.
        for (int i = 0; i < 30000; ++i) {
            SongRow row;
            row.id = QString::number(i);
            // The rows are made by hand instead of from songs, so the lower-case title the search
            // can use has to be filled in too.
            row.title = row.titleLower = i % 7 == 0 ? u"blue river"_s : u"night"_s;
            row.size = 1;
            rows.append(row);
            if (i % 7 == 0)
                expected.append(row.id);
        }
        SongSourceModel model;
        model.setRows(rows);
        model.setSearchText(u"Riv"_s);
        QCOMPARE(visibleIds(model), expected);
        // Shorter texts with the same hits: "night" has neither "ri" nor "r", so the expected list
        // holds for each step, whether the search widens or narrows.
        model.setSearchText(u"Ri"_s);
        QCOMPARE(visibleIds(model), expected);
        model.setSearchText(u"R"_s);
        QCOMPARE(visibleIds(model), expected);
        model.setSearchText(u"Ri"_s);
        QCOMPARE(visibleIds(model), expected);
        model.setSearchText(QString());
        QCOMPARE(model.count(), 30000);
    }

    // Three songs cover the texts of a row: one with the usual fields, one of size 0 without
    // artists or album, and one with a local file but no suffix. The type of the list then changes
    // what the same rows show.
    void rowTexts()
    {
        LibrarySong plain = song(u"a"_s, u"Alpha"_s, {u"Amy"_s, u"Bob"_s});
        LibrarySong empty = song(u"z"_s, u"Zero"_s, {}, QString());
        empty.size = 0;
        LibrarySong bare = song(u"n"_s, u"Nulls"_s, {}, u"Album"_s);
        bare.suffix.reset();
        bare.year.reset();
        bare.track = 4;
        bare.discNumber = 2;
        bare.localSong = LocalSong(u"n"_s);
        bare.localSong->cachedFilePath = u"/songs/n.flac"_s;
        bare.localSong->sizeText = u"3 MB"_s;
        SongSourceModel model;
        model.setType(SongSourceType::allMusic);
        model.setSongs({plain, empty, bare});
        // There is no local file, so the tag has only the suffix and the bit rate. The third song
        // has no suffix but a local size text and reads "320K 3 MB".
        QCOMPARE(role(model, 0, SongSourceModel::TagTextRole).toString(), u"flac 320K"_s);
        QCOMPARE(role(model, 0, SongSourceModel::SubtitleRole).toString(), u"Amy/Bob - Blue"_s);
        QCOMPARE(role(model, 0, SongSourceModel::IndexTextRole).toString(), u"1"_s);
        // Size 0: one tag, in place of the others.
        QCOMPARE(role(model, 1, SongSourceModel::TagTextRole).toString(),
                 pickText(u"未知时长"_s, u"Unknown Duration"_s));
        QVERIFY(role(model, 1, SongSourceModel::UnknownSizeRole).toBool());
        // With neither artist nor album the subtitle is empty, and with the album alone it is just
        // the album: the " - " appears only between two parts.
        QCOMPARE(role(model, 1, SongSourceModel::SubtitleRole).toString(), QString());
        QCOMPARE(role(model, 2, SongSourceModel::TagTextRole).toString(), u"320K 3 MB"_s);
        QCOMPARE(role(model, 2, SongSourceModel::SubtitleRole).toString(), u"Album"_s);
        QVERIFY(role(model, 2, SongSourceModel::DownloadedRole).toBool());
        // The song is on disc 2, but outside an album the list reports 0, so no disc is shown.
        QCOMPARE(role(model, 2, SongSourceModel::DiscNumberRole).toInt(), 0);
        // The cached listing leaves the bit rate out; an album shows the track
        // and disc numbers.
        model.setType(SongSourceType::localMusic);
        QCOMPARE(role(model, 2, SongSourceModel::TagTextRole).toString(), u"3 MB"_s);
        model.setType(SongSourceType::album);
        QCOMPARE(role(model, 2, SongSourceModel::NumberTextRole).toString(), u"4"_s);
        // This song was given no track number, and the "1" it shows matches its place in the list.
        QCOMPARE(role(model, 0, SongSourceModel::NumberTextRole).toString(), u"1"_s);
        QCOMPARE(role(model, 2, SongSourceModel::DiscNumberRole).toInt(), 2);
        // Row 9 does not exist; the model answers with an invalid value.
        QVERIFY(!role(model, 9, SongSourceModel::TitleRole).isValid());
    }

    // A row is marked as current only when the list is the one the queue was made from, which is
    // decided by comparing the list's key with the queue's id. The same song in another list stays
    // unmarked.
    void currentRowOnlyInTheQueuesList()
    {
        QString queueId = u"album=42"_s;
        SongSourceModel::setQueueIdReader([&queueId] { return queueId; });
        SongSourceModel model;
        model.setType(SongSourceType::album);
        model.setSongs({song(u"a"_s, u"A"_s), song(u"b"_s, u"B"_s)});
        model.setCurrentSongId(u"b"_s);
        // Without a source id the key is "album", which differs from the queue's "album=42", so
        // song b is not marked although it is current.
        QVERIFY(!model.queueSource());
        QVERIFY(!role(model, 1, SongSourceModel::CurrentRole).toBool());
        QCOMPARE(model.currentRow(), -1);
        // Completes the key to "album=42". The marks follow at once, without the current song
        // being set again.
        model.setSourceId(u"42"_s);
        QVERIFY(model.queueSource());
        QVERIFY(role(model, 1, SongSourceModel::CurrentRole).toBool());
        QVERIFY(!role(model, 0, SongSourceModel::CurrentRole).toBool());
        // Being current is not enough for this role; the model must also have been told that
        // playback runs.
        QVERIFY(!role(model, 1, SongSourceModel::PlayingRole).toBool());
        model.setPlaying(true);
        QVERIFY(role(model, 1, SongSourceModel::PlayingRole).toBool());
        QCOMPARE(model.currentRow(), 1);
        queueId.clear();
        // With no current song no row may be marked. The queue's id is emptied as well, as when
        // nothing is queued.
        model.setCurrentSongId(QString());
        QVERIFY(!role(model, 1, SongSourceModel::CurrentRole).toBool());
    }

    // The chain runs from the player's report through the notifier to the model. The model reads
    // the queue's id again on a report, so a changed queue shows up with the next one.
    void rowsFollowTheCurrentSongNotifier()
    {
        QString queueId = u"album=42"_s;
        SongSourceModel::setQueueIdReader([&queueId] { return queueId; });
        // Declared in this order so that they are destroyed in reverse: the model goes before the
        // notifier it may follow, and the notifier before its player.
        ReportingPlayer player;
        CurrentSongNotifier notifier(&player);
        SongSourceModel model;
        model.setType(SongSourceType::album);
        model.setSourceId(u"42"_s);
        model.setSongs({song(u"a"_s, u"A"_s), song(u"b"_s, u"B"_s), song(u"c"_s, u"C"_s)});
        player.report(u"b"_s);
        QCOMPARE(notifier.currentSongId(), u"b"_s);
        // The notifier knows song b, but the model has not been connected to it yet.
        QVERIFY(!role(model, 1, SongSourceModel::CurrentRole).toBool());
        // Followed, the model takes the song that plays now at once.
        model.followCurrentSong(&notifier);
        QVERIFY(role(model, 1, SongSourceModel::CurrentRole).toBool());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        player.report(u"c"_s);
        QCOMPARE(model.currentRow(), 2);
        QVERIFY(!role(model, 1, SongSourceModel::CurrentRole).toBool());
        QVERIFY(role(model, 2, SongSourceModel::CurrentRole).toBool());
        // The rows' marks change, not the list.
        QVERIFY(!changed.isEmpty());
        // The third argument of dataChanged lists the changed roles. Naming just these two lets a
        // view refresh the marks and leave the rest of the row alone.
        QCOMPARE(changed.last().at(2).value<QList<int>>(),
                 (QList<int>{SongSourceModel::CurrentRole, SongSourceModel::PlayingRole}));
        QVERIFY(reset.isEmpty());
        // The same song reported again with another queue: the list compares
        // its key once more.
        queueId = u"all_music"_s;
        player.report(u"c"_s);
        // The list is still "album=42" while the queue is now "all_music", so the mark goes
        // although song c is still the current one.
        QVERIFY(!model.queueSource());
        QCOMPARE(model.currentRow(), -1);
        // Unfollowed, reports no longer reach it.
        queueId = u"album=42"_s;
        // The reader gives the matching key again before the model is disconnected. That
        // queueSource stays false shows that the later report did not make the model compare once
        // more.
        model.followCurrentSong(nullptr);
        player.report(u"a"_s);
        QCOMPARE(model.currentSongId(), u"c"_s);
        QVERIFY(!model.queueSource());
    }

    // The play route is replaced by a recorder: a tap records its row, playAll records no index.
    // Offline, a row without a file neither plays nor accepts the tap.
    void offlineRowsWithoutAFileAreInert()
    {
        QList<std::optional<int>> played;
        SongSourceModel::setPlayRoute(
            [&played](SongSourceModel &, std::optional<int> index) { played.append(index); });
        SongSourceModel model;
        model.setSongs({song(u"a"_s, u"A"_s), song(u"b"_s, u"B"_s)});
        QVERIFY(model.tap(1));
        model.setOffline(true);
        QVERIFY(!role(model, 0, SongSourceModel::PlayableRole).toBool());
        QVERIFY(!model.tap(0));
        // There is no row 5, so this tap is refused as well and records nothing.
        QVERIFY(!model.tap(5));
        // Play All is not held back by the model when offline; it reaches the route, which gets
        // nullopt as the last entry below.
        model.playAll();
        QCOMPARE(played, (QList<std::optional<int>>{1, std::nullopt}));
        // In multi-select mode a tap selects, playable or not.
        QSignalSpy changed(&model, &SongSourceModel::rowSelectionChanged);
        model.toggleMultiSelect();
        QVERIFY(model.tap(0));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.selectedIndexes(), QList<int>{0});
        // Still the two plays from before: the selecting tap did not reach the route.
        QCOMPARE(played.size(), 2);
    }

    // A play holds the full list it is given, and the visible ids tell which songs the positions
    // mean. The position on screen is never used directly as an index into the full list.
    void playingTakesTheFullListAndTheTappedVisibleSong()
    {
        SongSourceModel model;
        model.setType(SongSourceType::album);
        model.setSourceId(u"42"_s);
        model.setShuffle(true);
        model.setSongs(
            {song(u"a"_s, u"Alpha"_s), song(u"b"_s, u"Beta"_s), song(u"c"_s, u"Gamma"_s)});
        model.setSearchText(u"ma"_s); // Gamma only
        // Beta is left out, like a song that has gone from the library. Gamma is at 1 here and at
        // 0 on the screen, so looking it up by position would give Alpha.
        QList<LibrarySong> full{song(u"a"_s, u"Alpha"_s), song(u"c"_s, u"Gamma"_s)};
        // Only the full record has this path, so finding it below shows that the song came from
        // this list and not from the model.
        full[1].path = u"Music/c.flac"_s;
        const SongListPlay play = songListPlayOf(model, model.visibleSongIds(), full);
        QCOMPARE(play.key, u"album=42"_s);
        QCOMPARE(play.type, std::optional(SongSourceType::album));
        QCOMPARE(play.playMode, PlayMode::shuffle);
        QCOMPARE(play.songs.size(), 2);
        QCOMPARE(play.visibleSong(0)->path, std::optional(u"Music/c.flac"_s));
        QVERIFY(!play.visibleSong(1));
        QVERIFY(!play.visibleSong(-1));
        // A row whose song left the library plays nothing.
        const SongListPlay gone = songListPlayOf(model, {u"b"_s}, full);
        QVERIFY(!gone.visibleSong(0));
    }

    void batterySaveChangesReachTheRows()
    {
        SongSourceModel model;
        QVERIFY(model.powerSaveMode()); // the setting's default
        QSignalSpy changed(&model, &SongSourceModel::powerSaveModeChanged);
        // The event alone is posted, with no setting changed. The model passes it on as its own
        // signal, and the wait allows for a delivery through the event loop.
        AppRuntime::eventBus().post(SettingsChangedEvent());
        QTRY_COMPARE(changed.size(), 1);
    }

    // The bar is one global slot. The list that entered multi-select last holds it, and a list
    // that leaves the mode clears the slot only if the bar there is its own.
    void theLastListInMultiSelectOwnsTheBar()
    {
        QQmlEngine engine;
        // Empty components that are only compared by address. The engine is declared before them,
        // so it outlives them.
        QQmlComponent firstBar(&engine), secondBar(&engine);
        SongSourceModel first, second;
        first.setSongs({song(u"a"_s, u"A"_s)});
        first.toggleMultiSelect(&firstBar);
        first.toggleSelected(0);
        QCOMPARE(GlobalFlags::instance().multiSelectBar(), &firstBar);
        second.toggleMultiSelect(&secondBar);
        QCOMPARE(GlobalFlags::instance().multiSelectBar(), &secondBar);
        // Leaving the mode clears the selection; the other list's bar stays.
        first.toggleMultiSelect();
        QVERIFY(!first.multiSelect());
        QCOMPARE(first.selectedCount(), 0);
        QCOMPARE(GlobalFlags::instance().multiSelectBar(), &secondBar);
        second.toggleMultiSelect();
        // The second list is the holder, so its leaving does empty the slot.
        QCOMPARE(GlobalFlags::instance().multiSelectBar(), nullptr);
    }

    // A list held whole as narrow rows plays from them, not from full
    // records; its first page alone, or a list given its records, does not.
    void aListHeldAsRowsPlaysFromItsRows()
    {
        LibraryTestDatabase db;
        awaitTask(saveLibrarySongs(
            {song(u"a"_s, u"Alpha"_s), song(u"b"_s, u"Beta"_s), song(u"c"_s, u"Gamma"_s)}));
        SongSourceModel model;
        model.setType(SongSourceType::allMusic);
        model.setShuffle(true);
        QSignalSpy loaded(&model, &SongSourceModel::rowsLoaded);
        model.load();
        // rowsLoaded carries whether the whole list has arrived. It may come first for a page
        // alone, so the wait is for a last signal that says true.
        QTRY_VERIFY(!loaded.isEmpty() && loaded.last().at(0).toBool());
        QVERIFY(model.holdsWholeRows());
        model.setSearchText(u"gam"_s);
        const SongListPlay play = model.rowsPlay();
        QVERIFY(play.songs.isEmpty());
        // The search leaves one visible row, but the play still takes the three rows of the whole
        // list.
        QCOMPARE(play.rows.size(), 3);
        QCOMPARE(play.key, u"all_music"_s);
        QCOMPARE(play.playMode, PlayMode::shuffle);
        // Turns the visible position 0 into Gamma's place among the rows. Positions without a
        // visible row, 1 and -1 here, give nothing.
        const std::optional<qsizetype> gamma = play.visibleRowIndex(0);
        QVERIFY(gamma);
        QCOMPARE(play.rows.at(*gamma).id, u"c"_s);
        QVERIFY(!play.visibleRowIndex(1));
        QVERIFY(!play.visibleRowIndex(-1));

        // false says these rows are only a first page, so a play could not be made from them
        // alone.
        model.setRows(play.rows.mid(0, 1), false);
        QVERIFY(!model.holdsWholeRows());
        model.setSongs({song(u"a"_s, u"Alpha"_s)});
        QVERIFY(!model.holdsWholeRows());
    }

    // A list held as a first page, or whose owner gave no records, reads its
    // full records for a play by its kind and id; a blank id reads none.
    void fullRecordsReadByKindAndId_data()
    {
        QTest::addColumn<SongSourceType>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected");
        // "a" matches each of the three songs, so this row mainly checks the order, newest first.
        QTest::newRow("search") << SongSourceType::search << u"a"_s
                                << QStringList{u"c"_s, u"b"_s, u"a"_s};
        QTest::newRow("search, blank") << SongSourceType::search << u" "_s << QStringList();
        QTest::newRow("artist") << SongSourceType::artistSong << u"ar-b"_s << QStringList{u"b"_s};
        QTest::newRow("artist, blank") << SongSourceType::artistSong << u" "_s << QStringList();
    }
    void fullRecordsReadByKindAndId()
    {
        QFETCH(SongSourceType, type);
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        LibraryTestDatabase db;
        QList<LibrarySong> songs{song(u"a"_s, u"Alpha"_s), song(u"b"_s, u"Beta"_s),
                                 song(u"c"_s, u"Gamma"_s)};
        // Three days in a row, a oldest and c newest, so the order by creation time has only one
        // possible result.
        for (int i = 0; i < songs.size(); ++i)
            songs[i].createTime = QDateTime(QDate(2024, 1, i + 1), QTime(0, 0), Qt::UTC);
        awaitTask(saveLibrarySongs(songs));
        SongSourceModel model;
        model.setType(type);
        model.setSourceId(id);
        // The model holds song a alone, marked as a first page. The expected records therefore
        // have to come from the library, by type and id.
        model.setRows(songRowsFromSongs(songs.mid(0, 1)), false);
        QVERIFY(!model.holdsWholeRows());
        const QList<LibrarySong> full = awaitTask(model.fullSongs());
        QCOMPARE(idsOf(full), expected);
    }

    // Loads 250 songs in two steps, a short first page and then the rest, and loads again after a
    // change. The signals are counted because they decide whether a scrolled view keeps its place:
    // a reset would throw it back, while appended or changed rows do not.
    void everySongShowsItsFirstPageThenTheWholeList()
    {
        LibraryTestDatabase db;
        QList<LibrarySong> songs;
        for (int i = 0; i < 250; ++i) {
            // The number is padded to three digits, so the ids run from s000 to s249 and each song
            // is one second newer than the one before.
            LibrarySong s = song(u"s%1"_s.arg(i, 3, 10, QChar(u'0')), u"Song %1"_s.arg(i));
            s.createTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
            songs.append(s);
        }
        awaitTask(saveLibrarySongs(songs));
        SongSourceModel model;
        model.setType(SongSourceType::allMusic);
        QSignalSpy loaded(&model, &SongSourceModel::rowsLoaded);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy loadingChanged(&model, &SongSourceModel::loadingChanged);
        model.load();
        // Loading from the call on; a quick worker may have ended it already.
        QVERIFY(!loadingChanged.isEmpty());
        QTRY_COMPARE(loaded.size(), 2);
        // The first signal is for the page alone, the second for the whole list.
        QCOMPARE(loaded[0][0].toBool(), false);
        QCOMPARE(loaded[1][0].toBool(), true);
        QVERIFY(!model.loading());
        // Once on and once off for both steps together; loading does not end between the page and
        // the rest.
        QCOMPARE(loadingChanged.size(), 2);
        QCOMPARE(model.count(), 250);
        // Newest first; the rest came as appended rows, not as a new list.
        QCOMPARE(model.visibleRow(0)->id, u"s249"_s);
        QCOMPARE(inserted.size(), 1);
        // The insertion starts right behind the first page, so the rows already shown keep their
        // positions.
        QCOMPARE(inserted[0][1].toInt(), SongSourceModel::firstPageSize);
        QCOMPARE(reset.size(), 1);
        // Playing reads the full records on demand, in the rows' order.
        const QList<LibrarySong> full = awaitTask(model.fullSongs());
        QCOMPARE(full.size(), 250);
        QCOMPARE(full.first().id, u"s249"_s);
        QCOMPARE(full.first().artistIds, QStringList{u"ar-s249"_s});
        // The narrow read gives what the full one does.
        const QList<SongRow> rows = awaitTask(getAllSongRows(SortType::addTimeDesc));
        const SongRow fromFull = songRowFromSong(full.first());
        QCOMPARE(rows.first().title, fromFull.title);
        QCOMPARE(rows.first().artists, fromFull.artists);
        QCOMPARE(rows.first().suffix, fromFull.suffix);
        QCOMPARE(rows.first().size, fromFull.size);

        // Read again after a change in the library (a favourite here): the
        // list the user scrolled keeps its rows, the changed one changes in place.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        awaitTask(setSongStar(u"s100"_s));
        model.load();
        // Only one more signal this time: with the whole list already held, the second load has no
        // first page of its own.
        QTRY_COMPARE(loaded.size(), 3);
        QCOMPARE(model.count(), 250);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(changed.size(), 1);
        // Newest first puts s249 at row 0, so s100 is at 249 - 100 = 149. It is the only row
        // reported as changed.
        QCOMPARE(changed[0][0].toModelIndex().row(), 149);
        QVERIFY(role(model, 149, SongSourceModel::StarredRole).toBool());
    }
};

VELLORIA_TEST_MAIN(TestSongSource)
#include "tst_songsource.moc"
