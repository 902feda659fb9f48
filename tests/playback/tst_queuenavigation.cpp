/*
 * Checks how a play queue moves between songs and how queue items are built, compared and copied.
 * A queue is a list of items plus an order of indices into it, and the current position counts
 * places in that order, not in the list. The navigation rows build such a queue and a set of
 * rules, then ask for the next and previous positions and for the items to load. The other tests
 * look at the order itself, at items made from library songs and list rows, and at when two items
 * count as equal.
 */
#include "data/entities.h"
#include "data/songrows.h"
#include "playback/queuestate.h"
#include "testenvironment.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Sets just the id and title and leaves the other fields at their defaults, which the equality
// test relies on when it starts from an item without details.
QueueItem item(const QString &id)
{
    QueueItemData data;
    data.id = id;
    data.title = u"Title "_s + id;
    return QueueItem(std::move(data));
}

// Items "A", "B", ... in the given order with the given current position.
QueueState queueOf(int count, std::optional<int> current, QList<int> order = {})
{
    QList<QueueItem> items;
    // Item i gets the letter 'A' + i, so a count of 3 gives A, B and C. A count above 26 would run
    // past the letters.
    for (int i = 0; i < count; ++i)
        items.append(item(QString(QChar(u'A' + i))));
    // The order goes in as given, even when empty. QueueState then fills in the identity, which
    // orderAndCurrent() checks.
    return QueueState(items, current, order, u"song_list=1"_s, PlayMode::all);
}

QStringList idsOf(const QList<QueueItem> &items)
{
    QStringList ids;
    for (const QueueItem &i : items)
        ids.append(i->id);
    return ids;
}

NavigationRules rules(bool loop, bool offline, QSet<QString> local = {})
{
    NavigationRules r;
    r.loopMode = loop;
    r.offline = offline;
    // The set is captured by value because the rules outlive this function. A reference to the
    // parameter would dangle once it returns.
    r.hasLocalFile = [local](const QueueItem &i) { return local.contains(i->id); };
    return r;
}

} // namespace

using OptionalInt = std::optional<int>;

// Qt Test runs navigation() and itemFromSong() once for each row of the slot with the same name
// plus _data, and the remaining slots once.
class TestQueueNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per situation: where next and previous lead, and the first items
    // the output would load (upcomingItems with count 4).
    void navigation_data()
    {
        // The columns fix the order and the exact type of the values streamed into each row below,
        // and navigation() fetches them by these names. A new column needs a value in each row.
        QTest::addColumn<int>("count");
        QTest::addColumn<OptionalInt>("current");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<OptionalInt>("next");
        QTest::addColumn<OptionalInt>("previous");
        QTest::addColumn<QStringList>("upcoming");

        // Typed empty values: a bare std::nullopt would not have the column's type, and Qt Test
        // checks the types.
        const OptionalInt none;
        const QList<int> identity;
        QTest::newRow("empty queue") << 0 << OptionalInt(0) << identity << true << false
                                     << QStringList() << none << none << QStringList();
        // Without a current position both directions lead to position 0, and there is nothing to
        // load, since loading starts from the current item.
        QTest::newRow("no current position")
            << 3 << none << identity << false << false << QStringList() << OptionalInt(0)
            << OptionalInt(0) << QStringList();
        QTest::newRow("middle, loop off")
            << 3 << OptionalInt(1) << identity << false << false << QStringList() << OptionalInt(2)
            << OptionalInt(0) << QStringList{u"B"_s, u"C"_s};
        // The list to load starts with the current item itself. From B with the loop on it runs B,
        // C, then wraps to A and B until it holds four.
        QTest::newRow("middle, loop on")
            << 3 << OptionalInt(1) << identity << true << false << QStringList() << OptionalInt(2)
            << OptionalInt(0) << QStringList{u"B"_s, u"C"_s, u"A"_s, u"B"_s};
        QTest::newRow("last, loop on wraps")
            << 3 << OptionalInt(2) << identity << true << false << QStringList() << OptionalInt(0)
            << OptionalInt(1) << QStringList{u"C"_s, u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("last, loop off ends")
            << 3 << OptionalInt(2) << identity << false << false << QStringList() << none
            << OptionalInt(1) << QStringList{u"C"_s};
        // With two songs next and previous meet at the same one: from position 1 both lead to 0.
        QTest::newRow("two uncached songs online, loop on")
            << 2 << OptionalInt(1) << identity << true << false << QStringList() << OptionalInt(0)
            << OptionalInt(0) << QStringList{u"B"_s, u"A"_s, u"B"_s, u"A"_s};
        // Going back wraps to the last position even with the loop off, whereas going forward from
        // the last one ends, as the row "last, loop off ends" shows.
        QTest::newRow("first, loop off: back reaches the last")
            << 3 << OptionalInt(0) << identity << false << false << QStringList() << OptionalInt(1)
            << OptionalInt(2) << QStringList{u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("one item, loop on")
            << 1 << OptionalInt(0) << identity << true << false << QStringList() << OptionalInt(0)
            << OptionalInt(0) << QStringList{u"A"_s, u"A"_s, u"A"_s, u"A"_s};
        // Forward there is nothing left, but going back wraps around to the same item, so previous
        // is 0 and not empty.
        QTest::newRow("one item, loop off")
            << 1 << OptionalInt(0) << identity << false << false << QStringList() << none
            << OptionalInt(0) << QStringList{u"A"_s};
        // Just D has a file. Next passes B and C to reach 3, and previous wraps to 4, passes E and
        // also reaches 3. The current A is still loaded first although it has no file, and the
        // list ends after D because E has none.
        QTest::newRow("offline skips songs without a file")
            << 5 << OptionalInt(0) << identity << false << true << QStringList{u"D"_s}
            << OptionalInt(3) << OptionalInt(3) << QStringList{u"A"_s, u"D"_s};
        // From D, next passes E and A to reach B at 1, and previous passes C to reach it too.
        // After B the round starts again at D, which has no file in the set either: the item it
        // began with is not tested.
        QTest::newRow("offline, loop on, wraps to a file before the current")
            << 5 << OptionalInt(3) << identity << true << true << QStringList{u"B"_s}
            << OptionalInt(1) << OptionalInt(1) << QStringList{u"D"_s, u"B"_s, u"D"_s, u"B"_s};
        QTest::newRow("offline, loop on, no other file: stays")
            << 4 << OptionalInt(1) << identity << true << true << QStringList() << OptionalInt(1)
            << OptionalInt(1) << QStringList{u"B"_s, u"B"_s, u"B"_s, u"B"_s};
        // Next finds no file at position 3 and may not wrap. Previous passes B, which has none,
        // and reaches A at 0.
        QTest::newRow("offline, loop off, no later file")
            << 4 << OptionalInt(2) << identity << false << true << QStringList{u"A"_s} << none
            << OptionalInt(0) << QStringList{u"C"_s};
        // The same set that would make an offline queue jump to D changes nothing here: the file
        // test counts only offline.
        QTest::newRow("online ignores the files")
            << 4 << OptionalInt(0) << identity << false << false << QStringList{u"D"_s}
            << OptionalInt(1) << OptionalInt(3) << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s};
        // The order {2, 0, 1} plays C, A, B. Position 0 is therefore C, and the expected 1 and 2
        // are places in that order, not item indices.
        QTest::newRow("shuffled order follows positions")
            << 3 << OptionalInt(0) << QList<int>{2, 0, 1} << false << false << QStringList()
            << OptionalInt(1) << OptionalInt(2) << QStringList{u"C"_s, u"A"_s, u"B"_s};
        // Position 7 of three items is treated like no position: both directions give 0, even
        // though the rules are offline and no song has a file, and nothing is loaded.
        QTest::newRow("current position outside the queue")
            << 3 << OptionalInt(7) << identity << true << true << QStringList() << OptionalInt(0)
            << OptionalInt(0) << QStringList();
    }

    void navigation()
    {
        QFETCH(int, count);
        QFETCH(OptionalInt, current);
        QFETCH(QList<int>, order);
        QFETCH(bool, loop);
        QFETCH(bool, offline);
        QFETCH(QStringList, local);
        QFETCH(OptionalInt, next);
        QFETCH(OptionalInt, previous);
        QFETCH(QStringList, upcoming);

        const QueueState state = queueOf(count, current, order);
        const NavigationRules r = rules(loop, offline, QSet<QString>(local.begin(), local.end()));
        QCOMPARE(state.nextIndex(r), next);
        QCOMPARE(state.previousIndex(r), previous);
        QCOMPARE(idsOf(state.upcomingItems(4, r)), upcoming);
        const std::optional<QueueItem> nextItem = state.nextItem(r);
        // nextItem() must agree with nextIndex() on whether there is a next song. The index is a
        // place in the play order, so the id is looked up in orderedItems(): in the shuffled row,
        // 1 means A and not B.
        QCOMPARE(nextItem.has_value(), next.has_value() && count > 0);
        if (nextItem)
            QCOMPARE((*nextItem)->id, idsOf(state.orderedItems()).at(*next));
    }

    void orderAndCurrent()
    {
        // Position 0 of the order {2, 0, 1} holds index 2, so the current item is C and the one
        // after it is A.
        QueueState state = queueOf(3, 0, {2, 0, 1});
        QCOMPARE(state.currentItemIndex(), OptionalInt(2));
        QCOMPARE((*state.currentItem())->id, u"C"_s);
        QCOMPARE((*state.nextItem(rules(false, false)))->id, u"A"_s);
        QCOMPARE(idsOf(state.orderedItems()), (QStringList{u"C"_s, u"A"_s, u"B"_s}));

        // An empty order is the identity; an entry outside the items is passed over.
        QCOMPARE(queueOf(3, 0).effectiveIndices, (QList<int>{0, 1, 2}));
        QCOMPARE(idsOf(queueOf(2, 0, {1, 5, 0}).orderedItems()), (QStringList{u"B"_s, u"A"_s}));
        // Index 2 does not appear in this order, so C is not played: orderedItems() adds no items
        // the order leaves out.
        QCOMPARE(idsOf(queueOf(3, 0, {0, 1, 5}).orderedItems()), (QStringList{u"A"_s, u"B"_s}));
        QCOMPARE(idsOf(queueOf(3, 0).orderedItems()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(queueOf(3, std::nullopt).currentItem(), std::nullopt);

        // The replacement goes into the list where the current position points, at index 2, so X
        // takes the place of C and the order stays as it was.
        state.replaceCurrentItem(item(u"X"_s));
        QCOMPARE(idsOf(state.items), (QStringList{u"A"_s, u"B"_s, u"X"_s}));
        QCOMPARE(state.effectiveIndices, (QList<int>{2, 0, 1}));
    }

    void itemFromSong_data()
    {
        QTest::addColumn<std::optional<QString>>("suffix");
        QTest::addColumn<std::optional<int>>("year");
        QTest::addColumn<std::optional<QString>>("coverArtId");
        QTest::addColumn<std::optional<QString>>("savedLyrics");
        QTest::addColumn<QString>("wantSuffix");
        QTest::addColumn<int>("wantYear");
        QTest::addColumn<QString>("wantCover");
        QTest::addColumn<std::optional<QString>>("wantLyrics");

        const std::optional<QString> none;
        // With both lyrics present the saved ones win over the song's own "own".
        QTest::newRow("all present")
            << std::optional(u"flac"_s) << std::optional(2001) << std::optional(u"al-7"_s)
            << std::optional(u"[00:01.000]saved"_s) << u"flac"_s << 2001 << u"al-7"_s
            << std::optional(u"[00:01.000]saved"_s);
        // Without values the suffix becomes mp3, the year 1970, the cover id the song's own id,
        // and the lyrics come from the song.
        QTest::newRow("all missing") << none << std::optional<int>() << none << none << u"mp3"_s
                                     << 1970 << u"s1"_s << std::optional(u"own"_s);
        // Saved lyrics made of whitespace count as missing, so the song's own are used.
        QTest::newRow("saved lyrics of spaces")
            << none << std::optional<int>() << none << std::optional(u"  \n "_s) << u"mp3"_s << 1970
            << u"s1"_s << std::optional(u"own"_s);
    }

    void itemFromSong()
    {
        QFETCH(std::optional<QString>, suffix);
        QFETCH(std::optional<int>, year);
        QFETCH(std::optional<QString>, coverArtId);
        QFETCH(std::optional<QString>, savedLyrics);
        QFETCH(QString, wantSuffix);
        QFETCH(int, wantYear);
        QFETCH(QString, wantCover);
        QFETCH(std::optional<QString>, wantLyrics);

        Song s;
        s.id = u"s1"_s;
        s.title = u"Song"_s;
        s.artists = {u"A"_s, u"B"_s};
        s.artistIds = {u"1"_s, u"2"_s};
        s.album = u"Album"_s;
        s.albumId = u"al"_s;
        s.duration = 215;
        s.suffix = suffix;
        s.year = year;
        s.coverArtId = coverArtId;
        // The song holds the time it was starred, while the item keeps a yes or no: a set time
        // becomes true.
        s.starred = QDateTime::currentDateTimeUtc();
        s.lyric = u"own"_s;
        s.size = 1234;
        s.trackGain = -6.5;
        s.mediaSourceId = u"ms"_s;
        LibrarySong song(s);
        LocalSong local(u"s1"_s);
        local.savedLyrics = savedLyrics;
        local.cachedFilePath = u"/cache/s1.mp3"_s;
        song.localSong = local;

        const QueueItem queued = queueItemFromSong(song);
        // Names and ids are joined with a slash in the same order, so the nth id still belongs to
        // the nth name.
        QCOMPARE(queued->artist, u"A/B"_s);
        QCOMPARE(queued->details().artistId, u"1/2"_s);
        QCOMPARE(queued->duration, 215);
        QVERIFY(queued->starred);
        // A downloaded file is recorded in cachedFilePath alone; path stays empty.
        QCOMPARE(queued->details().path, QString());
        QCOMPARE(queued->details().cachedFilePath, std::optional(u"/cache/s1.mp3"_s));
        QCOMPARE(queued->details().trackGain, -6.5);
        QCOMPARE(queued->details().mediaSourceId, std::optional(u"ms"_s));
        QCOMPARE(queued->suffix, wantSuffix);
        QCOMPARE(queued->year, wantYear);
        QCOMPARE(queued->details().coverArtId, wantCover);
        QCOMPARE(queued->details().lyrics, wantLyrics);
        // The conversion copies the lyrics as text but neither parses them nor loads the cover
        // picture.
        QCOMPARE(queued->details().coverImage, std::nullopt);
        QCOMPARE(queued->details().parsedLyrics, std::nullopt);
    }

    void itemEquality()
    {
        QueueItem a = item(u"1"_s);
        QueueItem b = a;
        // Copies share their fields until one changes.
        b.edit().details().lyrics = u"other"_s;
        b.edit().details().coverArtId = u"c"_s;
        QCOMPARE(a->details().lyrics, std::nullopt);
        // Lyrics and cover id do not take part in the comparison: b differs from a in both and
        // still equals it. The palette set next does.
        QVERIFY(a == b);
        b.edit().details().palette = CoverPalette{0xff112233u, std::nullopt, std::nullopt};
        QVERIFY(!(a == b));
        // Details a copy shares stay as they were when the other changes them.
        QueueItem c = b;
        // c shares its details with b at this point, so edit() has to separate them before the
        // write, or b would read "third" too.
        c.edit().details().lyrics = u"third"_s;
        QCOMPARE(b->details().lyrics, std::optional(u"other"_s));
        QCOMPARE(c->details().palette, b->details().palette);
        // Details set back to their defaults equal none at all.
        QueueItem d = a;
        // The lyric offset counts in the comparison, unlike the lyrics. Writing 0 again leaves d
        // with details of its own, which must equal those of a, where none were set.
        d.edit().details().lyricOffset = 300;
        QVERIFY(!(a == d));
        d.edit().details().lyricOffset = 0;
        QVERIFY(a == d);
    }

    // An item of a list row is partial and holds what the row knows; of the
    // details, a row knows its download only.
    void itemFromRow()
    {
        SongRow row;
        row.id = u"r1"_s;
        row.title = u"Title"_s;
        row.artists = u"A/B"_s;
        row.album = u"Album"_s;
        row.duration = 200;
        row.size = 99;
        row.year = 2001;
        row.starred = true;
        const QueueItem plain = queueItemFromRow(row);
        QVERIFY(plain->partial);
        QCOMPARE(plain->artist, u"A/B"_s);
        QCOMPARE(plain->album, u"Album"_s);
        // The row has no suffix yet, so the item gets the same mp3 fallback as one made from a
        // library song.
        QCOMPARE(plain->suffix, u"mp3"_s);
        QCOMPARE(plain->year, 2001);
        QCOMPARE(plain->size, 99);
        QVERIFY(plain->starred);
        QVERIFY(plain->details() == QueueItemDetails());

        row.cachedFilePath = u"/music/r1.mp3"_s;
        // The cached path is the one thing that changed, so the items can differ only through it:
        // it takes part in the comparison.
        const QueueItem downloaded = queueItemFromRow(row);
        QCOMPARE(downloaded->details().cachedFilePath, std::optional(u"/music/r1.mp3"_s));
        QVERIFY(!(downloaded == plain));
        row.suffix = u"flac"_s;
        QCOMPARE(queueItemFromRow(row)->suffix, u"flac"_s);
    }
};

VELLORIA_TEST_MAIN(TestQueueNavigation)
#include "tst_queuenavigation.moc"
