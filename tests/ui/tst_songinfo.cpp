/*
 * Checks the song information page: the text rules for durations, gains and detail links, and the
 * model that loads, shows and refreshes one song. Before each test a fake Subsonic server becomes
 * current and the song s1 is saved, so a test may change either freely. Loads and refreshes are
 * coroutines that the tests wait out with awaitTask(), then they read the model's rows, the stored
 * record, the toasts and the router. cleanup() undoes the model's static server override and drops
 * the server.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "currentsubsonic.h"
#include "data/localsongqueries.h"
#include "data/songqueries.h"
#include "playback/libraryitemupdatedevent.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/library/songinfomodel.h"
#include "ui/library/songinforules.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/toastlist.h"
#include "ui/shell/linkopener.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The numbers are chosen for their texts: 3725 seconds reads 62:05 and 1536 bytes reads 1.50 KB.
// Year, track and lyric are left unset, which albumWithoutYear() and foundLyricSaved() depend on.
LibrarySong storedSong(const QString &id)
{
    Song s;
    s.id = id;
    s.title = u"Old Title"_s;
    s.album = u"Coastline"_s;
    s.albumId = u"al7"_s;
    s.artists = {u"Mira Vale"_s};
    s.artistIds = {u"ar7"_s};
    s.path = u"/volume1/music/a.flac"_s;
    s.duration = 3725;
    s.bitRate = 320;
    s.size = 1536;
    s.suffix = u"flac"_s;
    return LibrarySong(s, u"sync-1"_s, u"folder-1"_s);
}

// The value of the row with that key, "" when the page has no such row.
QString rowValue(const SongInfoModel &model, const QString &key)
{
    // sections() is a list of maps, each with a `rows` list of maps that hold `key` and `value`. A
    // row with an empty value reads the same as a missing row.
    for (const QVariant &section : model.sections())
        for (const QVariant &row : section.toMap().value(u"rows"_s).toList())
            if (row.toMap().value(u"key"_s) == key)
                return row.toMap().value(u"value"_s).toString();
    return {};
}

QStringList sectionKeys(const SongInfoModel &model)
{
    QStringList keys;
    for (const QVariant &section : model.sections())
        keys << section.toMap().value(u"key"_s).toString();
    return keys;
}

QStringList toastTexts()
{
    QStringList texts;
    for (const auto &[kind, text] : ToastList::instance().toasts())
        texts.append(text);
    return texts;
}

// The id must be set first, as loadSongInfo() takes none and works on the model's current song.
void loadModel(SongInfoModel &model, const QString &id)
{
    model.setSongId(id);
    awaitTask(model.loadSongInfo());
}

} // namespace

class TestSongInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAppLanguage(u"en"_s);
        // The expected labels and toasts are literal English, so the localizations are fixed along
        // with the app language.
        setCurrentLocalizations(&lookupAppLocalizations(QLocale(u"en"_s)));
    }

    void init()
    {
        m_server = std::make_unique<CurrentSubsonic>();
        ToastList::instance().clear();
        // Saved anew for each row, because refreshStoresTheServersRecord() changes its title and
        // refreshFailures() expects the old one.
        awaitTask(saveLibrarySong(storedSong(u"s1"_s)));
    }

    void cleanup()
    {
        // The override is static and would carry over into later tests; clearing it here works
        // even when a failed check leaves the test early.
        SongInfoModel::setServerAccess(std::nullopt);
        m_server.reset();
    }

    // Minutes are not carried into hours: 3725 is 62 times 60 plus 5, so it reads 62:05. Both
    // parts are padded to two digits.
    void durationText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << u"00:00"_s;
        QTest::newRow("59 s") << 59 << u"00:59"_s;
        QTest::newRow("245 s") << 245 << u"04:05"_s;
        QTest::newRow("an hour") << 3600 << u"60:00"_s;
        QTest::newRow("3725 s") << 3725 << u"62:05"_s;
    }
    void durationText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(songDurationText(seconds), text);
    }

    // The text has the fewest digits that still identify the number, but at least one decimal: 1
    // gives "1.0" and 0.98765 is not rounded.
    void replayGainText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
        QTest::newRow("whole") << 1.0 << u"1.0"_s;
        QTest::newRow("negative") << -7.5 << u"-7.5"_s;
        QTest::newRow("shortest") << 0.98765 << u"0.98765"_s;
        QTest::newRow("one tenth") << 0.1 << u"0.1"_s;
    }
    void replayGainText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(replayGainNumberText(value), text);
    }

    // The address as typed, the path form-encoded; an encoded ":" or "#" of
    // the path stays encoded.
    void detailUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("url");
        // The text before the comma is replaced by the text after it: "/volume1/music/a.flac"
        // becomes "/media/a.flac" and its slashes are then encoded as %2F.
        QTest::newRow("replaced prefix")
            << u"https://nas.example/detail"_s << u"/volume1/music/a.flac"_s
            << u"/volume1/music,/media"_s
            << u"https://nas.example/detail?target=detail&path=%2Fmedia%2Fa.flac"_s;
        // The address already has a "?", so the parameters are joined on with "&".
        QTest::newRow("address with a query")
            << u"http://nas.example/d?x=1"_s << u"a"_s << QString()
            << u"http://nas.example/d?x=1&target=detail&path=a"_s;
        // The parameters go at the very end, behind the "#" part, and the address is not
        // reordered. The space in the path becomes "+".
        QTest::newRow("route part")
            << u"http://nas.example:5000/#/song"_s << u"/m/b c.mp3"_s << QString()
            << u"http://nas.example:5000/#/song?target=detail&path=%2Fm%2Fb+c.mp3"_s;
        // A real plus must become %2B, since a bare "+" stands for a space in form encoding.
        QTest::newRow("marks of the path stay encoded")
            << u"https://nas.example/d"_s << u"C:/a#1&b=+%.mp3"_s << QString()
            << u"https://nas.example/d?target=detail&path=C%3A%2Fa%231%26b%3D%2B%25.mp3"_s;
        // An empty search text would match at any position, so the rule is ignored and "ab" stays
        // as it is.
        QTest::newRow("empty pattern skipped") << u"https://nas.example/d"_s << u"ab"_s << u",x"_s
                                               << u"https://nas.example/d?target=detail&path=ab"_s;
        // The dot matches only a dot: "a.b" turns into "z" while "axb" stays, which a regular
        // expression would have replaced too.
        QTest::newRow("pattern as plain text")
            << u"https://nas.example/d"_s << u"a.b/axb"_s << u"a.b,z"_s
            << u"https://nas.example/d?target=detail&path=z%2Faxb"_s;
        // The setting's text is "/a\,b,/x": the backslash keeps the first comma in the search
        // text, and the second one separates the replacement.
        QTest::newRow("escaped comma")
            << u"https://nas.example/d"_s << u"/a,b/c"_s << u"/a\\,b,/x"_s
            << u"https://nas.example/d?target=detail&path=%2Fx%2Fc"_s;
        QTest::newRow("non-ASCII")
            << u"https://nas.example/d"_s << u"/月光.flac"_s << QString()
            << u"https://nas.example/d?target=detail&path=%2F%E6%9C%88%E5%85%89.flac"_s;
        // A refused address gives an empty URL, which encodes to an empty string. Only the http
        // and https addresses in this table produce a link.
        QTest::newRow("other scheme refused")
            << u"file:///etc/passwd"_s << u"a"_s << QString() << QString();
        QTest::newRow("no scheme refused")
            << u"nas.example/d"_s << u"a"_s << QString() << QString();
    }
    void detailUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, path);
        QFETCH(QString, replacement);
        QFETCH(QString, url);
        // The encoded form is compared, because a decoded display text would hide whether a mark
        // of the path stayed escaped.
        QCOMPARE(QString::fromLatin1(songDetailUrl(address, path, replacement).toEncoded()), url);
    }

    void infoActionNeedsAddressAndPath()
    {
        SongInfoModel model;
        loadModel(model, u"s1"_s);
        QVERIFY(!model.showInfoAction());
        AppSettings::customApi().songDetailUrl = u"https://nas.example/d"_s;
        // The song is not loaded again, so the model must read the address setting when asked and
        // not keep it from the load.
        QVERIFY(model.showInfoAction());

        LibrarySong pathless = storedSong(u"s2"_s);
        pathless.path.reset();
        awaitTask(saveLibrarySong(pathless));
        SongInfoModel other;
        loadModel(other, u"s2"_s);
        QVERIFY(!other.showInfoAction());

        QList<QUrl> opened;
        // The opener captures the local list by reference, so it is taken out again below before
        // the list goes out of scope.
        setSystemUrlOpener([&](const QUrl &u) {
            opened << u;
            return true;
        });
        AppSettings::customApi().songDetailPathRegex = u"/volume1/music,/media"_s;
        // The song without a path must open nothing; the single URL counted below therefore
        // belongs to `model`.
        other.openSongDetailLink();
        model.openSongDetailLink();
        setSystemUrlOpener(nullptr);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QString::fromLatin1(opened.first().toEncoded()),
                 u"https://nas.example/d?target=detail&path=%2Fmedia%2Fa.flac"_s);
    }

    // No id and an id the library lacks read alike, and no row reacts.
    void placeholders_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("no id") << QString();
        QTest::newRow("unknown id") << u"nope"_s;
    }
    void placeholders()
    {
        QFETCH(QString, id);
        SongInfoModel model;
        ModalOverlayNotifier overlay;
        model.setOverlay(&overlay);
        loadModel(model, id);
        QVERIFY(!model.hasSong());
        QCOMPARE(rowValue(model, u"title"_s), QString());
        // An absent value has a different text by row: "No Data" for lyrics and disc number,
        // "Unknown" for year, path and last play time, and an empty title.
        QCOMPARE(rowValue(model, u"lyrics"_s), u"No Data"_s);
        QCOMPARE(rowValue(model, u"year"_s), u"Unknown"_s);
        QCOMPARE(rowValue(model, u"discNumber"_s), u"No Data"_s);
        QCOMPARE(rowValue(model, u"path"_s), u"Unknown"_s);
        QCOMPARE(rowValue(model, u"duration"_s), u"00:00"_s);
        QCOMPARE(rowValue(model, u"bitRate"_s), u"0 kbps"_s);
        QCOMPARE(rowValue(model, u"size"_s), u"0 B"_s);
        QCOMPARE(rowValue(model, u"lastPlayTime"_s), u"Unknown"_s);
        // The router is shared by the process, so the depth is compared with its value before the
        // taps and not with a fixed number.
        const int depth = Router::instance().depth();
        for (const QString &key : {u"title"_s, u"album"_s, u"albumArtist"_s, u"lyrics"_s})
            model.tapRow(key);
        QCOMPARE(Router::instance().depth(), depth);
        QVERIFY(!overlay.visible());
        QVERIFY(!model.showInfoAction());
    }

    void values()
    {
        LibrarySong song = storedSong(u"s3"_s);
        song.year = 2004;
        song.track = 7;
        song.lyric = u"[00:01.00]la"_s;
        song.albumArtists = {u"Band"_s, u"Guest"_s};
        song.localSong = LocalSong(song.id);
        // The download location row shows this cached path, not the song's own server path.
        song.localSong->cachedFilePath = u"/downloads/a.flac"_s;
        awaitTask(saveLibrarySong(song));
        SongInfoModel model;
        loadModel(model, u"s3"_s);
        // Several names are joined with a slash.
        QCOMPARE(rowValue(model, u"albumArtist"_s), u"Band/Guest"_s);
        QCOMPARE(rowValue(model, u"artist"_s), u"Mira Vale"_s);
        // The row offers to open the lyric and does not show its text.
        QCOMPARE(rowValue(model, u"lyrics"_s), u"View Lyrics"_s);
        QCOMPARE(rowValue(model, u"year"_s), u"2004"_s);
        QCOMPARE(rowValue(model, u"track"_s), u"7"_s);
        QCOMPARE(rowValue(model, u"downloadLocation"_s), u"/downloads/a.flac"_s);
        // 1536 divided by 1024 is 1.5, written with two decimals.
        QCOMPARE(rowValue(model, u"size"_s), u"1.50 KB"_s);
        QCOMPARE(rowValue(model, u"duration"_s), u"62:05"_s);
        QCOMPARE(rowValue(model, u"bitRate"_s), u"320 kbps"_s);
    }

    void replayGainOnlyWhereSent_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("shown");
        // The rows are built from the enum, so a server type added later gets a row by itself and
        // is expected to show no replay gain.
        for (int i = 0; i < enumCount<MusicServerType>(); ++i) {
            const auto kind = MusicServerType(i);
            QTest::newRow(qPrintable(QString::number(i)))
                << i << (kind == MusicServerType::navidrome || kind == MusicServerType::plex);
        }
    }
    void replayGainOnlyWhereSent()
    {
        QFETCH(int, kind);
        QFETCH(bool, shown);
        // Tells the model which server type is current without a server of that type; the first
        // function returns a null API. `kind` is captured by value because the functions stay
        // installed until cleanup(), after this slot has returned.
        SongInfoModel::setServerAccess(SongInfoModel::ServerAccess{
            [] { return std::shared_ptr<MusicServerApi>(); }, [] { return false; },
            [kind] { return std::optional(MusicServerType(kind)); }});
        SongInfoModel model;
        loadModel(model, u"s1"_s);
        QCOMPARE(sectionKeys(model).contains(u"replayGain"_s), shown);
        if (shown) {
            // s1 has no gain values, yet the rows appear with zeros, so the section depends on the
            // server type and not on the song.
            QCOMPARE(rowValue(model, u"albumGain"_s), u"0.0 db"_s);
            QCOMPARE(rowValue(model, u"trackPeak"_s), u"0.0"_s);
        }
    }

    // A song without a lyric of its own gets the one the server finds, unless
    // lyrics are saved for it already.
    void foundLyricSaved_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("after");
        // A null string means that no local record is saved beforehand, while the blank text of
        // the next row is saved and must still count as having no lyrics.
        QTest::newRow("nothing saved") << QString() << u"found words"_s;
        QTest::newRow("blank saved") << u"  "_s << u"found words"_s;
        QTest::newRow("saved kept") << u"[00:01.00]mine"_s << u"[00:01.00]mine"_s;
    }
    void foundLyricSaved()
    {
        QFETCH(QString, saved);
        QFETCH(QString, after);
        if (!saved.isNull()) {
            LocalSong local(u"s1"_s);
            local.savedLyrics = saved;
            awaitTask(saveLocalSong(local));
        }
        m_server->serveSong(u"s1"_s, u"Old Title"_s);
        m_server->serveLyrics(u"found words"_s);
        SongInfoModel model;
        loadModel(model, u"s1"_s);
        // This holds in all three rows, since the song ends up with a lyric either way; the stored
        // text below tells which one was kept.
        QCOMPARE(rowValue(model, u"lyrics"_s), u"View Lyrics"_s);
        const std::optional<LibrarySong> stored = awaitTask(getLibrarySongById(u"s1"_s));
        // Both levels are checked first, as the next line reads through the optional record and
        // its optional local part.
        QVERIFY(stored && stored->localSong);
        QCOMPARE(stored->localSong->savedLyrics.value_or(QString()), after);
    }

    // The server's record replaces the row, which keeps its sync and folder;
    // open lists hear of it.
    void refreshStoresTheServersRecord()
    {
        m_server->serveSong(u"s1"_s, u"New Title"_s);
        m_server->serveLyrics(QString());
        ModalOverlayNotifier overlay;
        SongInfoModel model;
        model.setOverlay(&overlay);
        loadModel(model, u"s1"_s);
        // The listener is added after the load, so what it hears can only come from the refresh.
        std::optional<LibrarySong> heard;
        Subscription listening = AppRuntime::eventBus().listen<LibraryItemUpdatedEvent>(
            this, [&](const LibraryItemUpdatedEvent &e) {
                // The event's record is a variant, and updates that carry another kind of record
                // are passed over.
                if (const auto *s = std::get_if<LibrarySong>(&e.record))
                    heard = *s;
            });
        awaitTask(model.refreshSongInfo());
        QCOMPARE(rowValue(model, u"title"_s), u"New Title"_s);
        const std::optional<LibrarySong> stored = awaitTask(getLibrarySongById(u"s1"_s));
        QVERIFY(stored);
        QCOMPARE(stored->title, u"New Title"_s);
        // These come from the row saved in init(), which a plain overwrite with the server's
        // record would have lost.
        QCOMPARE(stored->syncId, std::optional<QString>(u"sync-1"_s));
        QCOMPARE(stored->folderId, std::optional<QString>(u"folder-1"_s));
        // Waits with the event loop running, so the event may also arrive after the refresh task
        // has ended.
        QTRY_VERIFY(heard.has_value());
        QCOMPARE(heard->title, u"New Title"_s);
        // The context `this` outlives the slot, so the listener is ended by hand before the local
        // it captures goes.
        listening.cancel();
    }

    void refreshFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The reply is a valid envelope with status ok but no song inside, so the refresh must
        // treat a successful request as a failure too.
        QTest::newRow("server has no such song")
            << 200
            << QByteArray("<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"ok\" "
                          "version=\"1.15.0\"/>");
        QTest::newRow("server fails") << 500 << QByteArray("boom");
    }
    void refreshFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeResponse response;
        response.status = status;
        response.body = body;
        response.contentType = "text/xml; charset=utf-8";
        m_server->fake.serve(u"getSong"_s, response);
        ModalOverlayNotifier overlay;
        SongInfoModel model;
        model.setOverlay(&overlay);
        // Only the id is set and nothing is loaded, so hasSong() staying false below shows that
        // the failed refresh put no song in the model.
        model.setSongId(u"s1"_s);
        awaitTask(model.refreshSongInfo());
        QCOMPARE(toastTexts().size(), 1);
        // The wording is checked only for the missing song; for the server error it is enough that
        // exactly one toast appears.
        if (status == 200)
            QCOMPARE(toastTexts().first(), u"Not Found"_s);
        // The overlay must not be left up when the refresh ends in an error.
        QVERIFY(!overlay.showing());
        QVERIFY(!model.hasSong());
        // The stored row keeps its old title, so a failed refresh has not overwritten or removed
        // it.
        QCOMPARE(awaitTask(getLibrarySongById(u"s1"_s))->title, u"Old Title"_s);
    }

    void albumWithoutYear()
    {
        SongInfoModel model;
        loadModel(model, u"s1"_s);
        model.openSongAlbum();
        const RoutePage &top = Router::instance().stack().constLast();
        QCOMPARE(top.pageType, u"SongListPage"_s);
        // s1 has no year, and the album page is then given 1970 in its subtitle.
        QCOMPARE(top.arguments.value(u"pageSubTitle"_s).toString(), u"year: 1970"_s);
        QCOMPARE(top.arguments.value(u"id"_s).toString(), u"al7"_s);
        QCOMPARE(top.arguments.value(u"pageTitle"_s).toString(), u"Coastline"_s);
        // Popped only after the last read through `top`, which refers to the page on the stack. It
        // also leaves the shared router as it was.
        Router::instance().pop();
    }

private:
    // Made anew in init() and dropped in cleanup(), so the replies served in one test do not reach
    // the next.
    std::unique_ptr<CurrentSubsonic> m_server;
};

VELLORIA_TEST_GUI_MAIN(TestSongInfo)
#include "tst_songinfo.moc"
