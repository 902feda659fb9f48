#include "core/masking.h"
#include "servers/serverauth.h"
#include "subsonicsession.h"
#include "testenvironment.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

QStringList ids(int from, int count, const QString &prefix = u"song-"_s)
{
    QStringList out;
    for (int i = from; i < from + count; ++i)
        out << prefix + QString::number(i);
    return out;
}

QStringList positions(QList<int> values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

QStringList valuesOf(const FakeRequest &request, const QString &key)
{
    QStringList out;
    for (const auto &[k, v] : request.query)
        if (k == key)
            out << v;
    return out;
}

// The keys of a request's own parameters, after the five of the signature.
QStringList ownKeys(const FakeRequest &request)
{
    QStringList keys = request.queryKeys();
    for (const QString &auth : {u"u"_s, u"s"_s, u"t"_s, u"v"_s, u"c"_s})
        keys.removeOne(auth);
    return keys;
}

} // namespace

class TestSubsonicWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updatePlaylistBatches_data()
    {
        QTest::addColumn<QStringList>("add");
        QTest::addColumn<QStringList>("remove");
        QTest::addColumn<QString>("name");
        // One entry per request: "+n" adds n songs, "-a,b,..." removes those positions.
        QTest::addColumn<QStringList>("requests");

        QTest::newRow("45 songs in 20, 20 and 5")
            << ids(1, 45) << QStringList() << QString() << QStringList{u"+20"_s, u"+20"_s, u"+5"_s};
        QTest::newRow("10 additions, then 3 removals, highest first")
            << ids(1, 10) << positions({4, 0, 7}) << QString()
            << QStringList{u"+10"_s, u"-7,4,0"_s};
        // Ascending batches would let the first request shift what the second names.
        QList<int> many;
        for (int i = 0; i < 25; ++i)
            many << i;
        QTest::newRow("25 removals from the end first")
            << QStringList() << positions(many) << QString()
            << QStringList{u"-24,23,22,21,20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5"_s,
                           u"-4,3,2,1,0"_s};
        QTest::newRow("positions compare as numbers, and each goes once")
            << QStringList() << positions({2, 10, 2, 9}) << QString() << QStringList{u"-10,9,2"_s};
        QTest::newRow("rename alone")
            << QStringList() << QStringList() << u"Road Trip"_s << QStringList{u"+0"_s};
        QTest::newRow("nothing to do")
            << QStringList() << QStringList() << QString() << QStringList();
        QTest::newRow("the name travels with every request")
            << ids(1, 21) << positions({3}) << u"Renamed"_s
            << QStringList{u"+20"_s, u"+1"_s, u"-3"_s};
    }

    void updatePlaylistBatches()
    {
        QFETCH(QStringList, add);
        QFETCH(QStringList, remove);
        QFETCH(QString, name);
        QFETCH(QStringList, requests);

        FakeSubsonic fake;
        SubsonicSession session(fake);
        PlaylistChanges changes;
        changes.songIdsToAdd = add;
        changes.entryIdsToRemove = remove;
        if (!name.isNull())
            changes.name = name;
        const auto outcome = runTask(session.api->updatePlaylist(u"pl 1&x"_s, changes));
        QVERIFY(!outcome.failed());
        QCOMPARE(*outcome.value, true);

        const QList<FakeRequest> sent = fake.requestsTo(u"updatePlaylist"_s);
        QCOMPARE(sent.size(), requests.size());
        QStringList added;
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const FakeRequest &request = sent[i];
            QCOMPARE(valuesOf(request, u"playlistId"_s), QStringList{u"pl 1&x"_s});
            QCOMPARE(valuesOf(request, u"name"_s),
                     name.isNull() ? QStringList() : QStringList{name});
            const QString expected = requests[i];
            if (expected.startsWith(u'+')) {
                QCOMPARE(valuesOf(request, u"songIdToAdd"_s).size(), expected.mid(1).toInt());
                QVERIFY(valuesOf(request, u"songIndexToRemove"_s).isEmpty());
                added << valuesOf(request, u"songIdToAdd"_s);
            } else {
                QCOMPARE(valuesOf(request, u"songIndexToRemove"_s).join(u','), expected.mid(1));
                QVERIFY(valuesOf(request, u"songIdToAdd"_s).isEmpty());
            }
        }
        QCOMPARE(added, add);
    }

    void updatePlaylistStopsAtTheFirstFailure()
    {
        FakeSubsonic fake;
        fake.serveXml(u"updatePlaylist"_s,
                      FakeSubsonicReplies::errorEnvelope(u"50"_s, u"Not your playlist"_s));
        SubsonicSession session(fake);
        PlaylistChanges changes;
        changes.songIdsToAdd = ids(1, 45);
        const auto outcome = runTask(session.api->updatePlaylist(u"pl1"_s, changes));
        QCOMPARE(failureInfo(outcome)->type, MSExceptionType::insufficientPermissions);
        QCOMPARE(fake.requestsTo(u"updatePlaylist"_s).size(), 1);
    }

    void createAndDeletePlaylist()
    {
        FakeSubsonic fake;
        SubsonicSession session(fake);
        QCOMPARE(runTask(session.api->createPlaylist(u"Mix & Match"_s)).value->value(),
                 u"playlist-new"_s);
        QCOMPARE(fake.requestsTo(u"createPlaylist"_s).first().queryValue(u"name"_s),
                 u"Mix & Match"_s);

        fake.serveXml(u"createPlaylist"_s, FakeSubsonicReplies::envelope({}));
        QCOMPARE(*runTask(session.api->createPlaylist(u"Quiet"_s)).value, std::nullopt);

        QCOMPARE(*runTask(session.api->deletePlaylist(u"pl1"_s)).value, true);
        const FakeRequest deleted = fake.requestsTo(u"deletePlaylist"_s).first();
        QCOMPARE(ownKeys(deleted), QStringList{u"id"_s});
        QCOMPARE(deleted.queryValue(u"id"_s), u"pl1"_s);
    }

    void favouritesAndRatings_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("query"); // the own parameters as sent

        QTest::newRow("star a song")
            << u"star"_s << u"s1"_s << QString() << QString() << u"star"_s << u"id=s1"_s;
        QTest::newRow("star an album alone")
            << u"star"_s << QString() << u"al1"_s << QString() << u"star"_s << u"albumId=al1"_s;
        QTest::newRow("star all three") << u"star"_s << u"s1"_s << u"al1"_s << u"ar1"_s << u"star"_s
                                        << u"id=s1&albumId=al1&artistId=ar1"_s;
        QTest::newRow("unstar an artist") << u"unstar"_s << QString() << QString() << u"ar1"_s
                                          << u"unstar"_s << u"artistId=ar1"_s;
        QTest::newRow("rate a song before its album")
            << u"rate"_s << u"s1"_s << u"al1"_s << QString() << u"setRating"_s
            << u"id=s1&rating=4"_s;
        QTest::newRow("rate an album") << u"rate"_s << QString() << u"al1"_s << u"ar1"_s
                                       << u"setRating"_s << u"id=al1&rating=4"_s;
        QTest::newRow("rate an artist") << u"rate"_s << QString() << QString() << u"ar1"_s
                                        << u"setRating"_s << u"id=ar1&rating=4"_s;
    }

    void favouritesAndRatings()
    {
        QFETCH(QString, operation);
        QFETCH(QString, song);
        QFETCH(QString, album);
        QFETCH(QString, artist);
        QFETCH(QString, method);
        QFETCH(QString, query);

        FakeSubsonic fake;
        SubsonicSession session(fake);
        const auto given = [](const QString &v) {
            return v.isNull() ? std::nullopt : std::optional<QString>(v);
        };
        const ItemIds items{given(song), given(album), given(artist)};
        TaskOutcome<bool> outcome;
        if (operation == u"star")
            outcome = runTask(session.api->star(items));
        else if (operation == u"unstar")
            outcome = runTask(session.api->unstar(items));
        else
            outcome = runTask(session.api->setRating(4, items));
        QVERIFY(!outcome.failed());
        QCOMPARE(*outcome.value, true);

        const QList<FakeRequest> sent = fake.requestsTo(method);
        QCOMPARE(sent.size(), 1);
        QStringList pairs;
        for (const QString &key : ownKeys(sent.first()))
            pairs << key + u'=' + *sent.first().queryValue(key);
        QCOMPARE(pairs.join(u'&'), query);
    }

    void ratingWithoutAnIdSendsNothing()
    {
        FakeSubsonic fake;
        SubsonicSession session(fake);
        QVERIFY(runTask(session.api->setRating(3, ItemIds{})).failed());
        QCOMPARE(fake.server().requestCount(), 0);
    }

    void scrobbleReportsThePlay()
    {
        FakeSubsonic fake;
        SubsonicSession session(fake);
        QVERIFY(!runTask(session.api->scrobble(u"s1"_s, true, 1709374530123)).failed());
        QVERIFY(!runTask(session.api->scrobble(u"s2"_s, false, 5)).failed());
        const QList<FakeRequest> sent = fake.requestsTo(u"scrobble"_s);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(ownKeys(sent[0]), (QStringList{u"id"_s, u"submission"_s, u"time"_s}));
        QCOMPARE(sent[0].queryValue(u"submission"_s), u"true"_s);
        QCOMPARE(sent[0].queryValue(u"time"_s), u"1709374530123"_s);
        // A "now playing" notice must not count as a play.
        QCOMPARE(sent[1].queryValue(u"submission"_s), u"false"_s);
    }

    void deleteItemsSendsNothing()
    {
        FakeSubsonic fake;
        SubsonicSession session(fake);
        QVERIFY(runTask(session.api->deleteItems({u"s1"_s})).failed());
        QCOMPARE(fake.server().requestCount(), 0);
    }

    void streamUrls_data()
    {
        QTest::addColumn<AudioQuality>("quality");
        QTest::addColumn<AudioFormat>("format");
        QTest::addColumn<QString>("expectedFormat");
        QTest::addColumn<QString>("maxBitRate");

        QTest::newRow("origin quality, mp3")
            << AudioQuality::origin << AudioFormat::mp3 << u"raw"_s << u"0"_s;
        QTest::newRow("low, opus")
            << AudioQuality::low << AudioFormat::opus << u"opus"_s << u"128"_s;
        QTest::newRow("high, origin format")
            << AudioQuality::high << AudioFormat::origin << u"raw"_s << u"320"_s;
        QTest::newRow("standard, aac")
            << AudioQuality::standard << AudioFormat::aac << u"aac"_s << u"192"_s;
        QTest::newRow("higher, mp3")
            << AudioQuality::higher << AudioFormat::mp3 << u"mp3"_s << u"256"_s;
        QTest::newRow("unknown, mp3")
            << AudioQuality::unknown << AudioFormat::mp3 << u"mp3"_s << u"192"_s;
    }

    void streamUrls()
    {
        QFETCH(AudioQuality, quality);
        QFETCH(AudioFormat, format);
        QFETCH(QString, expectedFormat);
        QFETCH(QString, maxBitRate);

        FakeSubsonic fake;
        SubsonicSession session(fake);
        const QUrl url(session.api->getStreamUrl(u"s1"_s, format, u"source"_s, quality));
        QCOMPARE(url.adjusted(QUrl::RemoveQuery).toString(), fake.baseUrl() + u"rest/stream"_s);
        const QUrlQuery query(url);
        QStringList keys;
        for (const auto &[key, value] : query.queryItems())
            keys << key;
        QCOMPARE(keys, (QStringList{u"u"_s, u"s"_s, u"t"_s, u"v"_s, u"c"_s, u"id"_s, u"format"_s,
                                    u"maxBitRate"_s}));
        QCOMPARE(query.queryItemValue(u"format"_s), expectedFormat);
        QCOMPARE(query.queryItemValue(u"maxBitRate"_s), maxBitRate);
        QCOMPARE(query.queryItemValue(u"t"_s),
                 md5Hex(fake.password() + query.queryItemValue(u"s"_s)));
    }

    // The URL is signed for the server as it is: fetched as handed out, it plays.
    void streamUrlFetchesTheSong()
    {
        FakeSubsonic fake(3);
        SubsonicSession session(fake);
        const QString url = session.api->getStreamUrl(u"s2"_s, AudioFormat::mp3, std::nullopt,
                                                      AudioQuality::origin);
        HttpClient plain;
        const auto outcome = runTask(plain.get(QUrl(url, QUrl::StrictMode)));
        QVERIFY(!outcome.failed());
        QCOMPARE(outcome.value->body, fake.library().audioFor(1));
    }

    void coverUrls_data()
    {
        QTest::addColumn<CoverType>("type");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("id");
        QTest::newRow("artist") << CoverType::artist << u"7"_s << u"ar-7"_s;
        QTest::newRow("album") << CoverType::album << u"7"_s << u"al-7"_s;
        QTest::newRow("song") << CoverType::song << u"7"_s << u"7"_s;
        // An album without an id has no cover: no request for "al-".
        QTest::newRow("album without id") << CoverType::album << QString() << QString();
        QTest::newRow("artist without id") << CoverType::artist << u" "_s << QString();
    }

    void coverUrls()
    {
        QFETCH(CoverType, type);
        QFETCH(QString, item);
        QFETCH(QString, id);

        FakeSubsonic fake;
        SubsonicSession session(fake);
        const QString text =
            session.api->getCoverUrl(item, u"Title"_s, u"Artist"_s, u"cv9"_s, type);
        if (id.isEmpty()) {
            QCOMPARE(text, QString());
            return;
        }
        const QUrl url(text);
        QCOMPARE(url.path(), u"/rest/getCoverArt"_s);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(u"id"_s), id);
        QCOMPARE(query.queryItemValue(u"size"_s), u"600"_s);
        QCOMPARE(query.queryItems().size(), 7);
    }

    // Ids are data: whatever they hold reaches the server as one value, and
    // the URLs handed out can be logged without their secrets.
    void idsAreEncodedAndUrlsMaskable()
    {
        FakeSubsonic fake(0, {u"al ice"_s, u"p&ss=w0rd"_s});
        fake.serveFixture(u"getSong"_s, u"song"_s);
        SubsonicSession session(fake);
        const QString hostile = u"a&id=b c/d?e#f%2Fé+"_s;

        QVERIFY(!runTask(session.api->getSong(hostile)).failed());
        const FakeRequest asked = fake.requestsTo(u"getSong"_s).first();
        QCOMPARE(valuesOf(asked, u"id"_s), QStringList{hostile});

        PlaylistChanges changes;
        changes.songIdsToAdd = {hostile, u"x&songIdToAdd=y"_s};
        QVERIFY(!runTask(session.api->updatePlaylist(hostile, changes)).failed());
        const FakeRequest updated = fake.requestsTo(u"updatePlaylist"_s).first();
        QCOMPARE(valuesOf(updated, u"songIdToAdd"_s), changes.songIdsToAdd);
        QCOMPARE(valuesOf(updated, u"playlistId"_s), QStringList{hostile});

        for (const QString &text : {session.api->getStreamUrl(hostile, AudioFormat::mp3,
                                                              std::nullopt, AudioQuality::high),
                                    session.api->getCoverUrl(hostile, std::nullopt, std::nullopt,
                                                             std::nullopt, CoverType::album)}) {
            const QUrl url(text);
            QVERIFY(url.isValid());
            QVERIFY(!url.hasFragment());
            const QUrlQuery query(url);
            const QString id = query.queryItemValue(u"id"_s, QUrl::FullyDecoded);
            QVERIFY2(id == hostile || id == u"al-"_s + hostile, qPrintable(id));
            QCOMPARE(query.queryItemValue(u"u"_s, QUrl::FullyDecoded), u"al ice"_s);
            const QString masked = maskSecrets(text);
            QVERIFY(!masked.contains(query.queryItemValue(u"t"_s)));
            QVERIFY(!masked.contains(u"s="_s + query.queryItemValue(u"s"_s)));
        }
    }
};

VELLORIA_TEST_MAIN(TestSubsonicWrites)
#include "tst_subsonicwrites.moc"
