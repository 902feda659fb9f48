/*
 * Feeds example replies of the Subsonic protocol to the connector and compares the records it
 * reads with one-line summaries. Each row names the method to fake, the file with its reply and
 * the expected summary. The test serves the file, calls the session method that sends this
 * request, and writes the result as text in the branch for that method. The row's text and its
 * branch therefore have to change together.
 */
#include "subsonicsession.h"
#include "testenvironment.h"

using namespace Qt::StringLiterals;

// The official example replies of the protocol, for the methods this connector
// asks, read into the records they describe. The project's own fixtures serve
// every other test; these files are not part of the project, so the whole
// test is skipped where the reference folder is not at hand.
class TestSubsonicExamples : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void officialExamples_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected"); // a summary of the result
        QTest::newRow("ping") << u"ping"_s << u"ping"_s << u"true"_s;
        // One song, in the order songLine() writes: id and title, artists, album, track, year,
        // cover id, size, content type, suffix.
        QTest::newRow("searchResult2") << u"search2"_s << u"searchResult2"_s
                                       << u"112 Money, Money, Money|ABBA|Arrival|7|1978|25|"
                                          "4910028|audio/flac|flac"_s;
        QTest::newRow("song") << u"getSong"_s << u"song"_s
                              << u"48228 You Shook Me All Night Long|AC/DC|Back In Black|1|1970|"
                                 "48203|2945619|audio/mpeg|mp3"_s;
        // Lists are shortened to their count, the first and the last entry. An album shows
        // artists, artist ids, song count and duration.
        QTest::newRow("albumList2") << u"getAlbumList2"_s << u"albumList2"_s
                                    << u"10: 1768 Duets|Nik Kershaw|829|2|514 .. 4414 For "
                                       "Sale|The Beatles|509|14|2046"_s;
        QTest::newRow("album") << u"getAlbum"_s << u"album"_s
                               << u"11053 High Voltage|AC/DC|5432|8|2414"_s;
        // The letter after each name is the index the artist was listed under.
        QTest::newRow("indexes") << u"getIndexes"_s << u"indexes"_s
                                 << u"1 ABBA A, 2 Alanis Morisette A, 3 Alphaville A starred, "
                                    "4 Bob Dylan B"_s;
        QTest::newRow("artist and artistInfo2")
            << u"getArtist"_s << u"artist"_s << u"5432 AC/DC A 15, 8 similar, biography"_s;
        QTest::newRow("playlists") << u"getPlaylists"_s << u"playlists"_s
                                   << u"15 Some random songs admin 6 1391 private, "
                                      "16 More random songs admin 5 1018 public"_s;
        QTest::newRow("playlist") << u"getPlaylist"_s << u"playlist"_s
                                  << u"6: 657 Making Me Nervous .. 805 Bajo siete lunas (intro)"_s;
        QTest::newRow("topSongs") << u"getTopSongs"_s << u"topSongs"_s
                                  << u"3: 1013 London Leatherboys .. 1016 Love Child"_s;
        QTest::newRow("similarSongs")
            << u"getSimilarSongs"_s << u"similarSongs"_s
            << u"10: 1631 A Whiter Shade Of Pale .. 1629 No More I Love You's"_s;
        QTest::newRow("lyrics") << u"getLyrics"_s << u"lyrics"_s << u"Hysteria by Muse: 34 lines"_s;
        // Shares the ping branch with the first row; only the served file differs.
        QTest::newRow("error") << u"ping"_s << u"error"_s
                               << u"invalidUsernameOrPassword: Wrong username or password."_s;
    }

    void officialExamples()
    {
        QFETCH(QString, method);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        // The environment variable comes first; the fixed folder is used when it is not set.
        const QString dir = qEnvironmentVariable("VELLORIA_SUBSONIC_REFERENCE",
                                                 u"/work/shared/reference/subsonic"_s);
        QFile reply(dir + u'/' + file + u"_example_1.xml"_s);
        // QSKIP leaves the function for this row only, so a folder with some of the files still
        // runs the rows it can.
        if (!reply.open(QIODevice::ReadOnly))
            QSKIP("the official example replies are not at hand");

        FakeSubsonic fake;
        fake.serveXml(method, reply.readAll());
        // The artist record is put together from two requests, so a second reply is needed. Once
        // the first file was found, a missing second one is a failure and no longer a skip.
        if (method == u"getArtist") {
            QFile info(dir + u"/artistInfo2_example_1.xml"_s);
            QVERIFY(info.open(QIODevice::ReadOnly));
            fake.serveXml(u"getArtistInfo2"_s, info.readAll());
        }
        SubsonicSession session(fake);
        // Track and year are dereferenced without a fallback, so this works only for songs that
        // have both. The other optional fields show "-" when absent.
        const auto songLine = [](const Song &s) -> QString {
            return s.id + u' ' + s.title + u'|' + s.artists.join(u',') + u'|' + s.album + u'|' +
                   QString::number(*s.track) + u'|' + QString::number(*s.year) + u'|' +
                   s.coverArtId.value_or(u"-"_s) + u'|' + QString::number(s.size) + u'|' +
                   s.contentType.value_or(u"-"_s) + u'|' + s.suffix.value_or(u"-"_s);
        };
        // Needs a list that is not empty, since first() and last() have no meaning otherwise.
        const auto span = [](const QList<Song> &songs) -> QString {
            return QString::number(songs.size()) + u": "_s + songs.first().id + u' ' +
                   songs.first().title + u" .. "_s + songs.last().id + u' ' + songs.last().title;
        };

        QString got;
        // got stays empty when no branch matches, so a new row without its own branch fails at the
        // final comparison.
        if (method == u"ping") {
            const auto outcome = runTask(session.api->ping());
            // A failed ping is summed up by its type and message, a good one by its boolean value.
            if (const auto info = failureInfo(outcome))
                got = enumName(info->type) + u": "_s +
                      outcome.failureAs<HttpError>()->message().value_or(QString());
            else
                got = *outcome.value ? u"true"_s : u"false"_s;
        } else if (method == u"search2") {
            // getSongs() is answered by the search2 reply; the connector lists songs through a
            // search.
            const QList<Song> songs = *runTask(session.api->getSongs(20, 0)).value;
            QCOMPARE(songs.size(), 1);
            got = songLine(songs.first());
        } else if (method == u"getSong") {
            // The first star unwraps the outcome, the second the optional song.
            got = songLine(**runTask(session.api->getSong(u"48228"_s)).value);
        } else if (method == u"getAlbumList2" || method == u"getAlbum") {
            // The single album is put into a list, so that both methods share the summary and the
            // date check below.
            const QList<Album> albums =
                method == u"getAlbum"
                    ? QList<Album>{**runTask(session.api->getAlbum(u"11053"_s)).value}
                    : *runTask(session.api->getAlbums(0, 10, {Sort::recentAdd})).value;
            const auto line = [](const Album &a) -> QString {
                return a.id + u' ' + a.title + u'|' + a.artists.join(u',') + u'|' +
                       a.artistIds.join(u',') + u'|' + QString::number(a.songCount) + u'|' +
                       QString::number(a.duration);
            };
            // One album is written in full without a count: "11053 High Voltage|..." against "10:
            // ... .. ...".
            got = albums.size() == 1 ? line(albums.first())
                                     : QString::number(albums.size()) + u": "_s +
                                           line(albums.first()) + u" .. "_s + line(albums.last());
            // The creation time is not in the summary, where a local time would depend on the time
            // zone. The year limit also catches a time of reading put in place of the server's
            // date.
            for (const Album &a : albums)
                QVERIFY(a.createdTime.isValid() && a.createdTime.date().year() < 2010);
        } else if (method == u"getIndexes") {
            QStringList parts;
            const QList<Artist> artists = *runTask(session.api->getArtists()).value;
            for (const Artist &a : artists)
                parts << a.id + u' ' + a.name + u' ' + a.indexType +
                             (a.starred ? u" starred"_s : QString());
            got = parts.join(u", "_s);
        } else if (method == u"getArtist") {
            const Artist a = **runTask(session.api->getArtist(u"5432"_s)).value;
            // The biography speaks of another band than the artist's name does, which shows that
            // it was taken from the second reply. Its markup is expected to be kept.
            got = a.id + u' ' + a.name + u' ' + a.indexType + u' ' + QString::number(a.albumCount) +
                  u", "_s + QString::number(a.similarArtists.size()) + u" similar"_s +
                  (a.biography && a.biography->startsWith(u"Black Sabbath is an English <a"_s)
                       ? u", biography"_s
                       : QString());
        } else if (method == u"getPlaylists") {
            QStringList parts;
            const QList<Playlist> playlists = *runTask(session.api->getPlaylists()).value;
            for (const Playlist &p : playlists)
                parts << u"%1 %2 %3 %4 %5 %6"_s.arg(p.id, p.name, p.owner)
                             .arg(p.songCount)
                             .arg(p.duration)
                             .arg(p.isPublic ? u"public"_s : u"private"_s);
            got = parts.join(u", "_s);
        } else if (method == u"getPlaylist") {
            // The reply was served for the method, so the songs come from the example file.
            got = span(*runTask(session.api->getPlaylistSongs(u"15"_s)).value);
        } else if (method == u"getTopSongs") {
            got = span(*runTask(session.api->getTopSongs({}, u"Accept"_s, 3)).value);
        } else if (method == u"getSimilarSongs") {
            got = span(*runTask(session.api->getSimilarSongs(u"1"_s, 10)).value);
        } else if (method == u"getLyrics") {
            const LyricsInfo info = runTask(session.api->getLyrics(u"Muse"_s, 1, std::nullopt,
                                                                   std::nullopt, u"Hysteria"_s))
                                        .value->first();
            // Trimming keeps line ends around the text from being counted; empty lines between
            // verses do count towards the 34.
            got = info.title + u" by "_s + info.artist + u": "_s +
                  QString::number(info.lyric.trimmed().split(u'\n').size()) + u" lines"_s;
        }
        QCOMPARE(got, expected);
    }
};

VELLORIA_TEST_MAIN(TestSubsonicExamples)
#include "tst_subsonicexamples.moc"
