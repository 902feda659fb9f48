/*
 * Checks what happens between tapping an artist and landing on the artist page, along with the
 * helpers that find duplicate and unorganized songs and pick page colours from a picture. A fake
 * window notes the calls it receives in a journal, which the tests compare in order. The pushed
 * location is parsed back into an artist and colours, so the tests see what a page would read from
 * the route. Before a test, init builds a new library, journal and window; the test sets the
 * window's fields first and then calls an opener.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "data/albumqueries.h"
#include "data/songqueries.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "loopbackregistry.h"
#include "testenvironment.h"
#include "ui/library/artistopening.h"
#include "ui/library/duplicaterules.h"
#include "ui/shell/routetable.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// What the opener did in the window, in order.
struct OpenJournal {
    QStringList steps;
    QStringList pushed;
};

// Stands in for the window: its answers come from the public fields, and the calls that change
// something on screen land in the journal. It keeps a reference, so the journal has to outlive it.
class RecordingOpenView : public ArtistOpenView {
public:
    explicit RecordingOpenView(OpenJournal &journal) : m_journal(journal) {}

    bool dark = false;
    std::optional<QString> playing;
    std::optional<QString> coverFile;
    bool coverThrows = false;

    bool isDark() const override { return dark; }
    std::optional<QString> currentSongId() const override { return playing; }
    void showLoadingOverlay() override { m_journal.steps << u"loading"_s; }
    QCoro::Task<> closeModalOverlay() override
    {
        m_journal.steps << u"close"_s;
        co_return;
    }
    void closeOverlayWithErrorToast(const QString &text) override
    {
        m_journal.steps << u"error "_s + text;
    }
    QCoro::Task<CoverFile> loadCover(CoverKey key) override
    {
        // Noted before the throw, so a failing cover still leaves its step in the journal.
        m_journal.steps << u"cover "_s + key.id;
        // Thrown inside a coroutine, the exception reaches the opener when it awaits the task, not
        // at the call.
        if (coverThrows)
            throw std::runtime_error("no cover service");
        co_return CoverFile{std::nullopt, coverFile};
    }
    void push(const QString &location) override
    {
        m_journal.steps << u"push"_s;
        m_journal.pushed << location;
    }
    void setNowPlayingOpen(bool open) override
    {
        m_journal.steps << (open ? u"now playing open"_s : u"now playing closed"_s);
    }

private:
    OpenJournal &m_journal;
};

LibrarySong song(const QString &id, const QString &title, const QString &path = QString())
{
    Song s;
    s.id = id;
    s.title = title;
    s.albumId = u"al1"_s;
    s.album = u"Album"_s;
    s.artists = {u"Mira Vale"_s};
    s.artistIds = {u"ar1"_s};
    if (!path.isNull())
        s.path = path;
    return LibrarySong(s);
}

QStringList ids(const QList<LibrarySong> &songs)
{
    QStringList out;
    for (const LibrarySong &s : songs)
        out << s.id;
    return out;
}

LibraryArtist artist(const QString &id, const QString &name)
{
    Artist a;
    a.id = id;
    a.name = name;
    a.albumCount = 1;
    a.indexType = name.left(1).toUpper();
    return LibraryArtist(a);
}

// A picture of blocks in the given colours, largest first.
QString pictureFile(const QTemporaryDir &dir, const QList<QColor> &colours)
{
    QImage image(100 * int(colours.size()), 100, QImage::Format_RGB32);
    image.fill(Qt::black); // black counts for nothing
    // Block i is 100 - 10 * i pixels wide: three colours cover 10000, 9000 and 8000 pixels, which
    // fixes their rank by area. The rest of a block stays black.
    for (int i = 0; i < colours.size(); ++i)
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100 - i * 10; ++x)
                image.setPixelColor(i * 100 + x, y, colours.at(i));
    // The name is fixed, so a second picture in the same directory replaces the first.
    const QString file = dir.filePath(u"cover.png"_s);
    image.save(file);
    return file;
}

// Takes the hue in degrees; fromHslF wants it from 0 to 1, so 200 becomes about 0.556.
QColor hsl(int hue, double saturation, double lightness)
{
    return QColor::fromHslF(hue / 360.0, saturation, lightness);
}

} // namespace

class TestArtistOpening : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_db;
    OpenJournal m_journal;
    std::shared_ptr<RecordingOpenView> m_view;
    QTemporaryDir m_dir;

    // Reads the first push. With nothing pushed, value(0) yields an empty location instead of an
    // out-of-range access.
    PageColors pushedColours() const
    {
        return artistColorsFromRouteQuery(parseLocation(m_journal.pushed.value(0)).query);
    }
    LibraryArtist pushedArtist() const
    {
        return artistFromRouteQuery(parseLocation(m_journal.pushed.value(0)).query);
    }

private Q_SLOTS:
    // The error toast is compared as English text in failures().
    void initTestCase() { setAppLanguage(u"en"_s); }

    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        m_db = std::make_unique<LibraryTestDatabase>();
        // Assigned in place: the object stays the same, and the new view is bound to it.
        m_journal = OpenJournal();
        m_view = std::make_shared<RecordingOpenView>(m_journal);
        LibrarySong one = song(u"s1"_s, u"One"_s);
        one.albumArtists = {u"Mira Vale"_s};
        one.albumArtistIds = {u"ar1"_s};
        LibrarySong duet = song(u"s2"_s, u"Duet"_s);
        duet.albumArtists = {u"Mira Vale"_s, u"Jon Ash"_s};
        duet.albumArtistIds = {u"ar1"_s, u"ar2"_s};
        // Sets no album artists and points at ar3, whose row below has no name.
        LibrarySong nameless = song(u"s3"_s, u"Untitled"_s);
        nameless.artists = {u"Ghost"_s};
        nameless.artistIds = {u"ar3"_s};
        awaitTask(saveLibrarySongs({one, duet, nameless}));
        awaitTask(saveLibraryArtists({artist(u"ar1"_s, u"Mira Vale"_s),
                                      artist(u"ar2"_s, u"Jon Ash"_s), artist(u"ar3"_s, QString()),
                                      artist(u"Two Words 7"_s, u"Two Words"_s)}));
    }

    // Runs after failed tests as well, so a server attached by a test that stopped halfway is
    // detached here.
    void cleanup()
    {
        m_db.reset();
        AppRuntime::musicServerClient().detachServerSettings();
        AppSettings::resetForTests();
    }

    void duplicateGroups()
    {
        const QList<LibrarySong> songs = {
            song(u"1"_s, u"Song (Live)"_s),
            song(u"2"_s, u"Other"_s),
            song(u"3"_s, u"song"_s),
            song(u"4"_s, u"S ong（Remix）"_s),
            song(u"5"_s, u"Song [Live]"_s),
            song(u"6"_s, u"Other\u3000"_s),
            song(u"7"_s, u" Two  Words (x) "_s),
            song(u"8"_s, u"two words"_s),
        };
        // Titles are grouped by a key that drops white space, letter case and parts in round
        // brackets, plain or full-width. Songs 1, 3 and 4 become "song", while 5 keeps its square
        // brackets, ends up alone and forms no group. Groups come in the order of their first
        // song: 1, 2, 7.
        const QList<DuplicateGroup> groups = findDuplicateGroups(songs);
        QCOMPARE(groups.size(), 3);
        // The shown title comes from the first song, with the bracketed part cut and the ends
        // trimmed.
        QCOMPARE(groups[0].displayTitle, u"Song"_s);
        QCOMPARE(ids(groups[0].songs), (QStringList{u"1"_s, u"3"_s, u"4"_s}));
        QCOMPARE(groups[0].cover.id, u"al1"_s);
        QCOMPARE(groups[0].cover.artistNames, u"Mira Vale"_s);
        // The ideographic space counts as white space.
        QCOMPARE(ids(groups[1].songs), (QStringList{u"2"_s, u"6"_s}));
        // Inner white space stays in the shown title.
        QCOMPARE(groups[2].displayTitle, u"Two  Words"_s);
        QCOMPARE(duplicateTitleKey(u"Song [Live]"_s), u"song[live]"_s);
        // The shortest run: the text between two bracket pairs stays.
        QCOMPARE(duplicateTitleKey(u"A (b) c (d)"_s), u"ac"_s);
        QVERIFY(findDuplicateGroups({song(u"1"_s, u"Alone"_s)}).isEmpty());
    }

    // Expected ids are positions in the path list. The rows pin the rule: nine songs are too few
    // to report anything, and from ten on the songs whose folder depth differs from the commonest
    // one are reported, unless there is a tie.
    void unorganizedSongs_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("expected");
        const auto repeat = [](int n, const QString &path) { return QStringList(n, path); };
        QTest::newRow("9 songs never")
            << repeat(6, u"/m/a/b/c.mp3"_s) + repeat(3, u"/m/a/c.mp3"_s) << QStringList();
        QTest::newRow("7 and 3: the 3")
            << repeat(7, u"/m/a/b/c.mp3"_s) + repeat(3, u"/m/a/b/d/c.mp3"_s)
            << QStringList{u"7"_s, u"8"_s, u"9"_s};
        QTest::newRow("5 and 5: nothing")
            << repeat(5, u"/m/a/b/c.mp3"_s) + repeat(5, u"/m/a/c.mp3"_s) << QStringList();
        QTest::newRow("backslashes count as slashes")
            << repeat(8, u"/m/a/b/c.mp3"_s) + repeat(2, u"\\m\\a\\b\\c.mp3"_s) << QStringList();
        QTest::newRow("one depth, blanks left out")
            << repeat(8, u"m/a/c.mp3"_s) + QStringList{u" "_s, QString()} << QStringList();
        // Positions 0 and 10 are a/b, 1 to 8 are a/b/c and 9 is a. The depth of a/b was met first,
        // so its two songs come before position 9.
        QTest::newRow("two odd depths, in order of first appearance")
            << QStringList{u"a/b"_s} + repeat(8, u"a/b/c"_s) + QStringList{u"a"_s, u"a/b"_s}
            << QStringList{u"0"_s, u"10"_s, u"9"_s};
    }
    void unorganizedSongs()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, expected);
        QList<LibrarySong> songs;
        for (const QString &path : paths)
            songs << song(QString::number(songs.size()), u"t"_s, path);
        QCOMPARE(ids(findUnorganizedSongs(songs)), expected);
    }

    void coloursFromThePicture()
    {
        const QColor darkMuted = hsl(200, 0.2, 0.2);
        const QColor lightMuted = hsl(30, 0.2, 0.8);
        const QColor vibrant = hsl(0, 0.9, 0.5);
        const QString file = pictureFile(m_dir, {vibrant, darkMuted, lightMuted});
        const auto near = [](std::optional<QRgb> got, const QColor &wanted) {
            return got && std::abs(qRed(*got) - wanted.red()) <= 10 &&
                   std::abs(qGreen(*got) - wanted.green()) <= 10 &&
                   std::abs(qBlue(*got) - wanted.blue()) <= 10;
        };
        // isDark goes in with the colours and decides which muted tone becomes the background: the
        // dark one here, the light one below.
        PageColors dark;
        dark.isDark = true;
        dark = awaitTask(artistPageColors(dark, file));
        QVERIFY(near(dark.backgroundColor, darkMuted));
        QVERIFY(near(dark.primaryColor, vibrant));
        QVERIFY(dark.titleColor);
        // The title may have any colour if white reaches a contrast of 3 on the primary colour;
        // below that its red channel must be 0.
        QVERIFY(contrastRatio(*dark.primaryColor, qRgb(255, 255, 255)) >= 3.0 ||
                qRed(*dark.titleColor) == 0);
        const PageColors light = awaitTask(artistPageColors(PageColors(), file));
        QVERIFY(near(light.backgroundColor, lightMuted));
        QCOMPARE(light.primaryColor, dark.primaryColor);
        // A picture of nothing but near-white and no picture leave the colours unset.
        const QString white = pictureFile(m_dir, {hsl(0, 0, 0.98)});
        PageColors plainDark;
        plainDark.isDark = true;
        QCOMPARE(awaitTask(artistPageColors(plainDark, white)), plainDark);
        QCOMPARE(awaitTask(artistPageColors(PageColors(), std::nullopt)), PageColors());
        // A file that is no picture fails; the openers catch it.
        QVERIFY(runTask(artistPageColors(PageColors(), m_dir.filePath(u"none.png"_s))).failed());
    }

    void opensTheArtistOfTheSong()
    {
        m_view->dark = true;
        m_view->coverFile = pictureFile(m_dir, {hsl(0, 0.9, 0.5), hsl(200, 0.2, 0.2)});
        awaitTask(openArtistDetailOfSong(m_view, u"s1"_s));
        // The overlay is up before the cover is asked for and gone before the page is pushed, and
        // the now playing view closes last.
        QCOMPARE(m_journal.steps, (QStringList{u"loading"_s, u"cover ar1"_s, u"close"_s, u"push"_s,
                                               u"now playing closed"_s}));
        QVERIFY(m_journal.pushed.first().startsWith(u"/artist_info?"_s));
        QCOMPARE(pushedArtist().id, u"ar1"_s);
        QCOMPARE(pushedArtist().name, u"Mira Vale"_s);
        QCOMPARE(pushedArtist().albumCount, 1);
        QVERIFY(pushedColours().isDark);
        QVERIFY(pushedColours().backgroundColor);
        QVERIFY(pushedColours().titleColor);
    }

    void theSongComesFromTheQueueWhenNotGiven()
    {
        m_view->playing = u"s3"_s;
        awaitTask(openArtistDetailOfSong(m_view));
        // An artist row without a name takes the song's artists.
        QCOMPARE(pushedArtist().id, u"ar3"_s);
        QCOMPARE(pushedArtist().name, u"Ghost"_s);
        // No picture: no colours, the page takes the theme's.
        QCOMPARE(pushedColours(), PageColors());
    }

    // steps is the whole journal; an empty logged text means the log is not checked.
    void failures_data()
    {
        QTest::addColumn<QString>("songId");
        QTest::addColumn<bool>("coverThrows");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("logged");
        // Neither this nor the next row shows the overlay: the song is looked up first, and a
        // failure there is just logged.
        QTest::newRow("no song playing")
            << QString() << false << QStringList() << u"当前歌曲不存在，禁止跳转歌手页面"_s;
        QTest::newRow("a song not in the library")
            << u"gone"_s << false << QStringList() << u"找不到当前歌曲，禁止跳转歌手页面"_s;
        QTest::newRow("two album artists are one key that finds nothing")
            << u"s2"_s << false << QStringList{u"loading"_s, u"error Failed to get artist info"_s}
            << QString();
        QTest::newRow("a failing cover closes the box and opens untinted")
            << u"s1"_s << true
            << QStringList{u"loading"_s, u"cover ar1"_s, u"close"_s, u"push"_s,
                           u"now playing closed"_s}
            << u"获取歌手图片颜色失败"_s;
    }
    void failures()
    {
        QFETCH(QString, songId);
        QFETCH(bool, coverThrows);
        QFETCH(QStringList, steps);
        QFETCH(QString, logged);
        // Must exist before the opener runs, or its messages would be missed.
        const LogCapture log;
        m_view->coverThrows = coverThrows;
        m_view->dark = true;
        awaitTask(openArtistDetailOfSong(m_view, songId));
        QCOMPARE(m_journal.steps, steps);
        if (!m_journal.pushed.isEmpty()) {
            PageColors plain;
            plain.isDark = true;
            QCOMPARE(pushedColours(), plain);
        }
        if (!logged.isEmpty())
            QVERIFY(log.contains(logged));
    }

    void aSecondTapWhileOpeningIsIgnored()
    {
        // Started but not awaited, so it is still under way when the second call comes. The second
        // returns without a push, and the first goes on to push once.
        QCoro::Task<> first = openArtistDetailOfSong(m_view, u"s1"_s);
        awaitTask(openArtistDetailOfSong(m_view, u"s1"_s));
        QVERIFY(m_journal.pushed.isEmpty());
        awaitTask(std::move(first));
        QCOMPARE(m_journal.pushed.size(), 1);
        // Once it has ended, the next tap opens again.
        awaitTask(openArtistDetailOfSong(m_view, u"s1"_s));
        QCOMPARE(m_journal.pushed.size(), 2);
    }

    // With this server type the lookup goes by artist name, so searching for the row's id finds
    // nothing.
    void audioStationLooksUpByName()
    {
        const std::shared_ptr<MusicServerSettings> registry =
            attachLoopbackServer(u"http://127.0.0.1:9/"_s, MusicServerType::audioStation);
        AppSettings::setMusicServer(registry);
        LibrarySong s = song(u"s9"_s, u"Nine"_s);
        s.albumArtists = {u"Two Words"_s};
        s.albumArtistIds = {u"Two Words 7"_s};
        awaitTask(saveLibrarySongs({s}));
        QCOMPARE(awaitTask(findArtistByIdOrName(u"Two Words"_s))->id, u"Two Words 7"_s);
        QVERIFY(!awaitTask(findArtistByIdOrName(u"Two Words 7"_s)));
        awaitTask(openArtistDetailOfSong(m_view, u"s9"_s));
        QCOMPARE(pushedArtist().id, u"Two Words 7"_s);
        // Taken back before the local registry goes out of scope; cleanup does the same in case a
        // check above ends the test early.
        AppRuntime::musicServerClient().detachServerSettings();
        AppSettings::resetForTests();
    }

    void fromAListRowWithItsPicture()
    {
        // A single vivid green, with no muted tone in the picture, still gives a background
        // colour.
        const QString file = pictureFile(m_dir, {hsl(120, 0.9, 0.5)});
        awaitTask(openArtistFromList(m_view, artist(u"ar2"_s, u"Jon Ash"_s), file));
        // The row's picture is passed in, so neither the overlay nor loadCover is involved.
        QCOMPARE(m_journal.steps, QStringList{u"push"_s});
        QVERIFY(pushedColours().backgroundColor);
        awaitTask(openArtistFromList(m_view, artist(u"ar2"_s, u"Jon Ash"_s), std::nullopt));
        QCOMPARE(artistColorsFromRouteQuery(parseLocation(m_journal.pushed.value(1)).query),
                 PageColors());
    }
};

VELLORIA_TEST_GUI_MAIN(TestArtistOpening)
#include "tst_artistopening.moc"
