/*
 * Feeds playlist text to the M3U reader and song lists to the writer, and compares the results
 * with fixed expectations. entryTexts() flattens parsed entries into short strings, so table rows
 * and round trips compare as plain string lists, while song() builds the writer's input. The file
 * tests work in temporary folders and look for the export's messages in the captured log. The last
 * one lowers a file-size limit of the whole process for a moment.
 */
#include "logcapture.h"
#include "testenvironment.h"
#include "ui/library/m3uplaylist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// "title|artist|path", with "-" for none, so a failing row reads at a glance.
QStringList entryTexts(const QList<M3uEntry> &entries)
{
    // A missing field prints as "-" and an empty one as nothing: title X with an empty artist and
    // no path gives "X||-".
    QStringList texts;
    for (const M3uEntry &e : entries)
        texts << e.title + u'|' + e.artist.value_or(u"-"_s) + u'|' + e.path.value_or(u"-"_s);
    return texts;
}

LibrarySong song(const QString &title, const QStringList &artists, int duration,
                 std::optional<QString> path)
{
    // The title doubles as the id. A null path stays distinct from an empty one, and the writer
    // test uses both.
    Song s;
    s.id = title;
    s.title = title;
    s.artists = artists;
    s.duration = duration;
    s.path = std::move(path);
    return LibrarySong(s);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // write() returns the number of bytes taken or -1, so a short write counts as failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing with "old" also fails when the
    // file is gone.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Reading and writing playlist files: the reader's rules line by line, the
// exact bytes written, and that a failed write leaves the old file.
class TestM3uPlaylist : public QObject {
    Q_OBJECT

    LogCapture m_log;

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name"); // "-" for none
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("duration -1 is ignored") << "#EXTM3U\n#EXTINF:-1,Artist - Title\n/a.mp3"_ba
                                                << u"-"_s << QStringList{u"Title|Artist|/a.mp3"_s};
        // With no dash the artist is null, and an entry that ends the text without a path line is
        // still kept.
        QTest::newRow("no artist")
            << "#EXTINF:200,Title"_ba << u"-"_s << QStringList{u"Title|-|-"_s};
        // Text with a dash has its parts trimmed; without one it is taken as it stands.
        QTest::newRow("a leading blank stays in an artistless title")
            << "#EXTINF:200, Title"_ba << u"-"_s << QStringList{u" Title|-|-"_s};
        // The pieces are "Jay", "Z" and "Song": the first becomes the artist, the second the
        // title, and the third is dropped.
        QTest::newRow("every dash splits")
            << "#EXTINF:200,Jay-Z - Song"_ba << u"-"_s << QStringList{u"Z|Jay|-"_s};
        // Splitting at commas leaves "200", "A - Hello" and " World", and the display text is the
        // second piece.
        QTest::newRow("a second comma cuts the display text")
            << "#EXTINF:200,A - Hello, World\n/m/h.mp3"_ba << u"-"_s
            << QStringList{u"Hello|A|/m/h.mp3"_s};
        // The blank before the dash trims to an empty artist. The writer produces this same form
        // for a song without artists.
        QTest::newRow("an empty artist is not a missing one")
            << "#EXTINF:10, - X"_ba << u"-"_s << QStringList{u"X||-"_s};
        QTest::newRow("the second path wins")
            << "#EXTINF:1,T\n/first\n/second"_ba << u"-"_s << QStringList{u"T|-|/second"_s};
        QTest::newRow("windows line ends and a byte-order mark")
            << "\xEF\xBB\xBF#EXTM3U\r\n#PLAYLIST:Road\r\n#EXTINF:245,A/B - T\r\n"
               "/music/t.flac\r\n"_ba
            << u"Road"_s << QStringList{u"T|A/B|/music/t.flac"_s};
        // The later name tag also leaves the entry before it in place.
        QTest::newRow("the last playlist name counts")
            << "#PLAYLIST:One\n#EXTINF:1,T\n#PLAYLIST:Two"_ba << u"Two"_s
            << QStringList{u"T|-|-"_s};
        // A path before the first entry belongs to nothing, and an #EXTINF without a comma makes
        // no entry. The comment and the blank line do not end entry B, so the trimmed "/b.mp3"
        // still reaches it. Bytes FF and FE are invalid UTF-8 and become one U+FFFD apiece.
        QTest::newRow("junk lines are skipped, the rest reads")
            << "/before/any/entry\n#EXTINF\n#EXTINF:300\n#EXTINF:1,A - B\n# comment\n\n"
               "  /b.mp3  \n#EXTINF:2,\xFF\xFEname\n/c.mp3"_ba
            << u"-"_s << QStringList{u"B|A|/b.mp3"_s, u"\uFFFD\uFFFDname|-|/c.mp3"_s};
        QTest::newRow("tags are case-sensitive")
            << "#extinf:1,lower\n#playlist:x\n#EXTINF:1,Upper"_ba << u"-"_s
            << QStringList{u"Upper|-|-"_s};
    }

    void reads()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        const M3uPlaylist playlist = parseM3uText(text);
        QCOMPARE(playlist.name.value_or(u"-"_s), name);
        QCOMPARE(entryTexts(playlist.entries), entries);
    }

    void writesTheExactBytes()
    {
        // Two artists are joined with "/", and the text has no line end after its last line.
        const QList<LibrarySong> road = {song(u"T"_s, {u"A"_s, u"B"_s}, 245, u"/music/t.flac"_s)};
        QCOMPARE(m3uPlaylistText(u"Road"_s, road),
                 "#EXTM3U\n#PLAYLIST:Road\n#EXTINF:245,A/B - T\n/music/t.flac"_ba);
        // No path line without a path; no artist leaves the " - " in place.
        const QList<LibrarySong> bare = {song(u"X"_s, {}, 10, std::nullopt),
                                         song(u"Y"_s, {u"Z"_s}, 0, u""_s)};
        QCOMPARE(m3uPlaylistText(u"新建歌单"_s, bare),
                 "#EXTM3U\n#PLAYLIST:\xE6\x96\xB0\xE5\xBB\xBA\xE6\xAD\x8C\xE5\x8D\x95\n"
                 "#EXTINF:10, - X\n#EXTINF:0,Z - Y"_ba);
    }

    void lineBreaksInFieldsCannotForgeLines()
    {
        const QList<LibrarySong> songs = {
            song(u"T\n/etc/passwd"_s, {u"A\r\nB"_s}, 1, u"/m/a\n/m/b"_s)};
        const QByteArray text = m3uPlaylistText(u"N\n#PLAYLIST:Evil"_s, songs);
        // Three line ends mean four lines: header, name, entry and path. Had the break in the name
        // survived, the second #PLAYLIST would have won as the last name.
        QCOMPARE(text.count('\n'), 3);
        const M3uPlaylist back = parseM3uText(text);
        QCOMPARE(back.name, u"N #PLAYLIST:Evil"_s);
        // Break characters are replaced one for one, so "\r\n" leaves two blanks in "A  B".
        QCOMPARE(entryTexts(back.entries), QStringList{u"T /etc/passwd|A  B|/m/a /m/b"_s});
    }

    void fileRoundTripAndRefusals()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.m3u8"_s);
        QVERIFY(
            exportM3uPlaylist(u"Road"_s, path, {song(u"T"_s, {u"A"_s}, 5, u"/music/t.flac"_s)}));
        QVERIFY(m_log.contains(u"歌单已导出到："_s + path));
        const M3uPlaylist back = parseM3uFile(path);
        QCOMPARE(back.name, u"Road"_s);
        QCOMPARE(entryTexts(back.entries), QStringList{u"T|A|/music/t.flac"_s});

        QVERIFY_THROWS_EXCEPTION(M3uReadError, parseM3uFile(dir.filePath(u"missing.m3u"_s)));
        QVERIFY_THROWS_EXCEPTION(M3uReadError, parseM3uFile(dir.path()));
        const QString large = dir.filePath(u"large.m3u"_s);
        QByteArray bytes = "#EXTINF:1,T\n"_ba;
        // The filler is one long line of '#', read as a comment. One byte over the limit is
        // refused; at exactly the limit the single entry is still read.
        bytes.resize(maxM3uFileBytes + 1, '#');
        QVERIFY(writeFile(large, bytes));
        QVERIFY_THROWS_EXCEPTION(M3uReadError, parseM3uFile(large));
        bytes.resize(maxM3uFileBytes);
        QVERIFY(writeFile(large, bytes));
        QCOMPARE(parseM3uFile(large).entries.size(), 1);
    }

    void aFailedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"list.m3u"_s);
        QVERIFY(writeFile(path, "old"_ba));
        // Even the shortest entry takes 40 bytes with its path line, so 5000 of them need at least
        // 200000 bytes, far beyond the 65536 allowed below.
        QList<LibrarySong> many;
        for (int i = 0; i < 5000; ++i)
            many << song(u"Song "_s + QString::number(i), {u"Artist"_s}, i, u"/music/x.flac"_s);

        // A disk that fills up: writes past 64 KiB fail as they would on a full one.
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write return an
        // error, so this must come before the limit drops.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // The hard limit stays as it was, which lets an ordinary user raise the soft one again.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = exportM3uPlaylist(u"Big"_s, path, many);
        // Both are restored before the checks, because a failing QVERIFY returns at once and would
        // leave the limit on for the rest of the run.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(!written);
        QCOMPARE(readFile(path), "old"_ba);
        // A single name in the folder shows that no partly written file was left beside the old
        // one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"list.m3u"_s});
        QVERIFY(m_log.contains(u"导出歌单失败："_s));
        // A folder that is not there fails the same way.
        QVERIFY(!exportM3uPlaylist(u"Big"_s, dir.filePath(u"none/list.m3u"_s), many));
    }
};

VELLORIA_TEST_MAIN(TestM3uPlaylist)
#include "tst_m3uplaylist.moc"
