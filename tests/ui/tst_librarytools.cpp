/*
 * Tests the tools that find duplicate and misplaced songs of an artist. Plain functions come
 * first: ranking the copies, building the rm command and marking where the commands differ. The
 * command is also run by a real sh in a temporary folder, since its quoting matters only there.
 * The page models then follow one course: setRouteArgs(), an awaited load, and reads through
 * roles. init() gives each test a new LibraryTestDatabase, which the songs and playlist relations
 * are saved to before a model loads.
 */
#include "core/localization.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "testenvironment.h"
#include "ui/library/duplicatedetailmodel.h"
#include "ui/library/duplicatedetectionmodel.h"
#include "ui/library/duplicateranking.h"
#include "ui/library/librarytools.h"
#include "ui/library/unorganizeddetailmodel.h"
#include "ui/shell/router.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One copy of a ranking case: bit rate, year (0 for none, -1 for a stored
// 0), starred, title, album and its number of playlists.
struct Copy {
    QString id;
    // The defaults are the same for each copy and give no reason for a higher rank: the bit rates
    // tie, no year is set, and title and album differ. A case names just what it is about.
    int bitRate = 128;
    int year = 0;
    bool starred = false;
    QString title = u"Song"_s;
    QString album = u"Album"_s;
    // Does not go into the song; ranking() passes it in the separate table of counts.
    qint64 playlists = 0;
};

// Artist and album id are the same for every copy, so the ranking can rest on the fields a case
// sets.
LibrarySong songOf(const Copy &c)
{
    Song s;
    s.id = c.id;
    s.title = c.title;
    s.album = c.album;
    s.bitRate = c.bitRate;
    if (c.year > 0)
        s.year = c.year;
    else if (c.year < 0)
        s.year = 0;
    // A star is kept as the time it was given, so a set date means starred and an unset one means
    // not starred.
    if (c.starred)
        s.starred = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    s.artists = {u"Mira Vale"_s};
    s.artistIds = {u"ar1"_s};
    s.albumId = u"al1"_s;
    return LibrarySong(s);
}

LibrarySong artistSong(const QString &id, const QString &title, const QStringList &artistIds,
                       const QString &path, int minutesOld = 0)
{
    Song s;
    s.id = id;
    s.title = title;
    s.album = u"Album"_s;
    s.artists = {u"Mira Vale"_s};
    s.artistIds = artistIds;
    s.path = path;
    s.albumId = u"al1"_s;
    // Counts back from a fixed noon, so a larger number is an older song: 3 gives 11:57. Different
    // ages give the songs a definite order by time.
    s.createTime = QDateTime(QDate(2024, 5, 1), QTime(12, 0)).addSecs(-60 * minutesOld);
    return LibrarySong(s);
}

// Every id with the texts of its reasons, in rank order.
QStringList ranked(const QList<DuplicateCandidate> &candidates)
{
    // A copy becomes its id, a colon and its reasons joined by plus signs, such as "a:Higher
    // bitrate", or "b:" when it has none. One list comparison then checks both order and reasons.
    QStringList out;
    for (const DuplicateCandidate &c : candidates) {
        QStringList reasons;
        // The last argument is false for the English texts; texts() passes true for the Chinese
        // ones.
        for (RateReason r : c.reasons)
            reasons << rateReasonText(r, c.playlistCount, false);
        out << c.songId + u':' + reasons.join(u'+');
    }
    return out;
}

// Sets nothing but the path, which is enough for deleteCommandText().
DuplicateCandidate withPath(std::optional<QString> path)
{
    DuplicateCandidate c;
    c.path = std::move(path);
    return c;
}

QString command(const QString &path)
{
    // Dereferencing needs a value, and deleteCommandText() gives none without a path. This helper
    // takes a plain string, so a path is always set.
    return *deleteCommandText(withPath(path));
}

QVariantMap artistArgs(const QString &id, const QString &name)
{
    return {{u"_id"_s, id}, {u"name"_s, name}};
}

} // namespace

// Needed to use the list as a test data column. It stands outside the unnamed namespace because
// the macro specialises a Qt template and has to be at global scope.
Q_DECLARE_METATYPE(QList<Copy>)

// The duplicate and unorganised song tools: the ranking and the command
// highlight as tables, the remove command run by a real shell, and the three
// page models over a real library file.
class TestLibraryTools : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_db;

private Q_SLOTS:
    void initTestCase() { setAppLanguage(u"en"_s); }
    // A new database for each test, so that songs and playlists saved by one are not seen by the
    // next.
    void init() { m_db = std::make_unique<LibraryTestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void ranking_data()
    {
        QTest::addColumn<QList<Copy>>("copies");
        QTest::addColumn<QStringList>("expected");
        // The better copy is given second, so this row also shows that the list is reordered.
        QTest::newRow("320 against 128") << QList<Copy>{{u"b"_s, 128}, {u"a"_s, 320}}
                                         << QStringList{u"a:Higher bitrate"_s, u"b:"_s};
        // The reason needs a single winner. With 320 twice, neither copy gets it, and the given
        // order is kept.
        QTest::newRow("two at the top: nobody")
            << QList<Copy>{{u"a"_s, 320}, {u"b"_s, 320}, {u"c"_s, 128}}
            << QStringList{u"a:"_s, u"b:"_s, u"c:"_s};
        // The stored 0 is lower than 2001 but does not count as a year, so 2001 is the earliest.
        // The two copies without a reason keep their given order.
        QTest::newRow("years 2003, 2001, 0")
            << QList<Copy>{{u"a"_s, 128, 2003}, {u"b"_s, 128, 2001}, {u"c"_s, 128, -1}}
            << QStringList{u"b:Earlier release date"_s, u"a:"_s, u"c:"_s};
        QTest::newRow("years 2001, 2001") << QList<Copy>{{u"a"_s, 128, 2001}, {u"b"_s, 128, 2001}}
                                          << QStringList{u"a:"_s, u"b:"_s};
        // One known year is enough to win: 2010 has nothing to be compared with.
        QTest::newRow("a missing year never counts")
            << QList<Copy>{{u"a"_s, 128, 0}, {u"b"_s, 128, 2010}}
            << QStringList{u"b:Earlier release date"_s, u"a:"_s};
        // Three lesser reasons together outrank the bit rate: b scores 5 and a scores 2, as
        // checked at the end of ranking().
        QTest::newRow("starred, in 2 playlists, title = album above the top bit rate")
            << QList<Copy>{{u"a"_s, 320}, {u"b"_s, 128, 0, true, u"Blue"_s, u"Blue"_s, 2}}
            << QStringList{u"b:Starred+Same as album name+Added to 2 playlists"_s,
                           u"a:Higher bitrate"_s};
        // "Blue" and "blue" differ, so the title and album comparison keeps case.
        QTest::newRow("album name in another case is not the same")
            << QList<Copy>{{u"a"_s, 128, 0, false, u"Blue"_s, u"blue"_s}, {u"b"_s, 128}}
            << QStringList{u"a:"_s, u"b:"_s};
    }

    void ranking()
    {
        QFETCH(QList<Copy>, copies);
        QFETCH(QStringList, expected);
        QList<LibrarySong> songs;
        QHash<QString, qint64> counts;
        for (const Copy &c : copies) {
            songs << songOf(c);
            // Copies in no playlist are left out of the table, so the ranking has to treat a
            // missing id as no playlists.
            if (c.playlists > 0)
                counts.insert(c.id, c.playlists);
        }
        const QList<DuplicateCandidate> candidates = rankDuplicateCandidates(songs, counts);
        QCOMPARE(ranked(candidates), expected);
        // The comparison must match the row's name exactly. If the row is renamed and this text is
        // not, the score checks are skipped without a failure.
        if (QTest::currentDataTag() == QByteArray("starred, in 2 playlists, title = album above "
                                                  "the top bit rate")) {
            QCOMPARE(candidateScore(candidates[0]), 5);
            QCOMPARE(candidateScore(candidates[1]), 2);
        }
    }

    void texts()
    {
        QCOMPARE(rateReasonText(RateReason::inPlaylist, 3, true), u"已加入3个歌单"_s);
        QCOMPARE(rateReasonText(RateReason::maxBitrate, 0, true), u"比特率较高"_s);
        // The badge stops at 9: 12 becomes 9, while 9 and 2 stay as they are.
        QCOMPARE(duplicateBadgeCount(12), 9);
        QCOMPARE(duplicateBadgeCount(9), 9);
        QCOMPARE(duplicateBadgeCount(2), 2);
        // For Audio Station "Name 12" is looked up as "Name"; for Navidrome the id is used whole.
        QCOMPARE(artistToolsQueryId(u"Name 12"_s, MusicServerType::audioStation), u"Name"_s);
        QCOMPARE(artistToolsQueryId(u"Name 12"_s, MusicServerType::navidrome), u"Name 12"_s);
        QVERIFY(!deleteCommandText(withPath(std::nullopt)));
        // A single quote cannot stand inside single quotes in a shell. The text closes the quote,
        // adds an escaped one and opens it again: 'it'\''s.mp3' is read as it's.mp3.
        QCOMPARE(command(u"/m/it's.mp3"_s), u"rm -f -- '/m/it'\\''s.mp3'"_s);
    }

    void highlight_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QList<CommandHighlight>>("highlights");
        const QString a = command(u"/music/Mira Vale/Album One/song.mp3"_s);
        const QString b = command(u"/music/Mira Vale/Album Two/song.mp3"_s);
        // The commands agree up to "Album " and again from "/song.mp3" on. "One" and "Two" end in
        // different letters, so the mark covers the three letters from p up to, but not including,
        // p + 3.
        const qsizetype p = a.indexOf(u"One"_s);
        QTest::newRow("inside one folder name")
            << QStringList{a, b} << QList<CommandHighlight>{{p, p + 3}, {p, p + 3}};
        // The copy without a path has an empty command, which shares nothing with the others. They
        // are marked from 0 to their full length, and the empty one has no mark.
        QTest::newRow("one without a path")
            << QStringList{a, QString(), b}
            << QList<CommandHighlight>{{0, a.size()}, {}, {0, b.size()}};
        QTest::newRow("identical") << QStringList{a, a} << QList<CommandHighlight>{{}, {}};
        // 😀 and 😁 share their first code unit: both halves are highlighted.
        const QString grin = command(u"/m/\U0001F600.mp3"_s);
        const QString beam = command(u"/m/\U0001F601.mp3"_s);
        // In UTF-16 the emoji takes two code units, so a mark from e to e + 2 holds the whole
        // character. A mark that began at the differing unit would be e + 1 and cut it in half.
        const qsizetype e = grin.indexOf(u"\U0001F600"_s);
        QTest::newRow("an emoji's second half")
            << QStringList{grin, beam} << QList<CommandHighlight>{{e, e + 2}, {e, e + 2}};
        // U+1F600 and U+1E600 share their second code unit.
        const QString one = command(u"/m/\U0001F600.mp3"_s);
        // Here the common ending would take in the second unit and end the mark at e + 1; it has
        // to move out to e + 2. The start e still holds, as the text before the emoji is the same.
        const QString two = command(u"/m/\U0001E600.mp3"_s);
        QTest::newRow("an emoji's first half")
            << QStringList{one, two} << QList<CommandHighlight>{{e, e + 2}, {e, e + 2}};
        // The commands are 19 and 23 characters long. They share the first 14, through the first
        // x, and the last 7, /x.mp3 with its closing quote. In the longer one this leaves 14 to 23
        // - 7 = 16, the letters yz. In the shorter one the end, 19 - 7 = 12, falls before 14, so
        // nothing is marked.
        QTest::newRow("a longer middle")
            << QStringList{command(u"/a/x.mp3"_s), command(u"/a/xyz/x.mp3"_s)}
            << QList<CommandHighlight>{{}, {14, 16}};
    }

    void highlight()
    {
        QFETCH(QStringList, commands);
        QFETCH(QList<CommandHighlight>, highlights);
        const QList<CommandHighlight> found = commandHighlights(commands);
        QCOMPARE(found.size(), highlights.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            // An empty mark may be given by any equal start and end, so for those rows the
            // positions are not compared.
            QCOMPARE(found[i].isEmpty(), highlights[i].isEmpty());
            if (!highlights[i].isEmpty()) {
                QCOMPARE(found[i].start, highlights[i].start);
                QCOMPARE(found[i].end, highlights[i].end);
            }
        }
    }

    // The command, pasted into a real shell, removes exactly its file.
    void shellRemovesExactlyTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("relative");
        QTest::newRow("single quote") << u"it's.mp3"_s << false;
        QTest::newRow("double quote") << u"say \"hi\".mp3"_s << false;
        // If the shell expanded this name, it would look for another file and also create one
        // called made, which the listing at the end would show.
        QTest::newRow("dollar") << u"$HOME $(touch made).mp3"_s << false;
        QTest::newRow("backquote") << u"`touch made`.mp3"_s << false;
        // Unquoted, the pattern would match a.mp3 as well and remove it.
        QTest::newRow("asterisk") << u"*.mp3"_s << false;
        // Outside quotes the line break would end the command and start a second one.
        QTest::newRow("newline") << u"two\nlines.mp3"_s << false;
        // The one relative case: an absolute path starts with a slash, so a leading dash can reach
        // rm only this way. The -- before the path keeps it from being read as options.
        QTest::newRow("leading dash") << u"-rf .mp3"_s << true;
        // Quotes next to each other, then a backslash, which has no special meaning inside single
        // quotes and must come through as it is.
        QTest::newRow("quotes side by side") << u"''\\'.mp3"_s << false;
    }

    void shellRemovesExactlyTheFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, relative);
        QTemporaryDir dir;
        const QStringList siblings{u"a.mp3"_s, u"b.flac"_s, u"keep"_s};
        // Creates the siblings and the target alike. Each file is closed at the end of its round,
        // before the shell runs.
        for (const QString &file : siblings + QStringList{name}) {
            QFile f(dir.filePath(file));
            QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(file));
        }
        // A folder with a file in it would show a removal that went too far down.
        QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
        QFile inner(dir.filePath(u"folder/inner.mp3"_s));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.close();

        const QString target = relative ? name : dir.filePath(name);
        QProcess shell;
        // The relative name is resolved here. A file made by an expanded name would land here too
        // and be found by the listing.
        shell.setWorkingDirectory(dir.path());
        // The command is handed over as one text, so sh does the same splitting and unquoting as
        // for a pasted line.
        shell.start(u"sh"_s, {u"-c"_s, command(target)});
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(shell.exitCode(), 0);

        QVERIFY(!QFileInfo::exists(dir.filePath(name)));
        // Lists folders and hidden files too, so that both a missing sibling and a stray new file
        // are noticed. It is sorted to match the order of the expected list.
        QStringList left =
            QDir(dir.path())
                .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList{u"a.mp3"_s, u"b.flac"_s, u"folder"_s, u"keep"_s}));
        QVERIFY(QFileInfo::exists(dir.filePath(u"folder/inner.mp3"_s)));
    }

    // A folder's path removes nothing: no recursion.
    void aFolderPathRemovesNothing()
    {
        QTemporaryDir dir;
        // The folder is called -r on purpose. Without the -- it would be read as the option for
        // recursion; with it, it is a name, and rm refuses a folder when no recursion was asked
        // for.
        QVERIFY(QDir(dir.path()).mkpath(u"-r/deep"_s));
        QFile inner(dir.filePath(u"-r/deep/inner.mp3"_s));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.close();
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        shell.start(u"sh"_s, {u"-c"_s, command(u"-r"_s)});
        // The exit code is not checked, because rm reports an error for a folder. What counts is
        // that the inner file is still there.
        QVERIFY(shell.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(dir.filePath(u"-r/deep/inner.mp3"_s)));
    }

    void artistSongsOnAudioStation()
    {
        // s1 has the artist id alone and s2 has it second in its list. s3 holds the full "Name
        // 12", which is not looked up on Audio Station, and s4 has another artist.
        awaitTask(saveLibrarySongs({artistSong(u"s1"_s, u"One"_s, {u"Name"_s}, u"/a"_s),
                                    artistSong(u"s2"_s, u"Two"_s, {u"Other"_s, u"Name"_s}, u"/b"_s),
                                    artistSong(u"s3"_s, u"Three"_s, {u"Name 12"_s}, u"/c"_s),
                                    artistSong(u"s4"_s, u"Four"_s, {u"x"_s}, u"/d"_s)}));
        Artist a;
        a.id = u"Name 12"_s;
        QStringList ids;
        for (const LibrarySong &s :
             awaitTask(artistSongsForTools(LibraryArtist(a), MusicServerType::audioStation)))
            ids << s.id;
        // The order of the result is not under test here.
        ids.sort();
        QCOMPARE(ids, (QStringList{u"s1"_s, u"s2"_s}));
    }

    void playlistCountsInOneRead()
    {
        QList<SongListRelation> relations;
        // Song a is in p2 twice. Playlists are counted, not relations, so a gets 2 and not 3.
        for (const auto &[list, song] : QList<std::pair<QString, QString>>{
                 {u"p1"_s, u"a"_s}, {u"p2"_s, u"a"_s}, {u"p2"_s, u"a"_s}, {u"p1"_s, u"b"_s}}) {
            SongListRelation r;
            r.songListId = list;
            r.songListName = list;
            r.songId = song;
            r.songTitle = song;
            relations << r;
        }
        awaitTask(saveSongListRelations(relations));
        const QHash<QString, qint64> counts =
            awaitTask(countSongListsOfSongs({u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(counts.value(u"a"_s), 2);
        QCOMPARE(counts.value(u"b"_s), 1);
        // A song in no playlist is missing from the result and has no entry with 0, so callers
        // read it with a default.
        QVERIFY(!counts.contains(u"c"_s));
        // An empty list of ids gives an empty result, not the counts of the whole library.
        QVERIFY(awaitTask(countSongListsOfSongs({})).isEmpty());
    }

    void detectionPage()
    {
        // s1 and s2 form one group: the bracketed "(Live)" and the case of the title are ignored.
        // s3 has another title, and s4 has the same title but another artist.
        awaitTask(saveLibrarySongs({artistSong(u"s1"_s, u"Song (Live)"_s, {u"ar1"_s}, u"/a"_s, 1),
                                    artistSong(u"s2"_s, u"song"_s, {u"ar1"_s}, u"/b"_s, 2),
                                    artistSong(u"s3"_s, u"Other"_s, {u"ar1"_s}, u"/c"_s, 3),
                                    artistSong(u"s4"_s, u"Song"_s, {u"ar2"_s}, u"/d"_s, 4)}));
        DuplicateDetectionModel model;
        model.setRouteArgs(artistArgs(u"ar1"_s, u"Mira Vale"_s));
        // Setting the arguments does not load anything; the rows come with the awaited call.
        QVERIFY(model.empty());
        awaitTask(model.loadArtistDuplicates());
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex row = model.index(0);
        QCOMPARE(row.data(DuplicateDetectionModel::TitleRole).toString(), u"Song"_s);
        QCOMPARE(row.data(DuplicateDetectionModel::BadgeRole).toInt(), 2);
        QCOMPARE(row.data(DuplicateDetectionModel::VisitedRole).toBool(), false);
        model.openGroup(0);
        // Opening a group marks its row as visited, and the role shows it without another load.
        QCOMPARE(row.data(DuplicateDetectionModel::VisitedRole).toBool(), true);
        // The ids are joined with a comma, which is written as %2C inside the query value.
        QCOMPARE(Router::instance().location(), u"/duplicate_detail?songIds=s1%2Cs2"_s);
    }

    void detectionPageWithoutDatabase()
    {
        // Drops the database before the load, so that reading it fails. The page has to stay empty
        // and log the failure. cleanup() resets the pointer again, which does nothing on an empty
        // one.
        m_db.reset();
        LogCapture log;
        DuplicateDetectionModel model;
        model.setRouteArgs(artistArgs(u"ar1"_s, u"Mira Vale"_s));
        awaitTask(model.loadArtistDuplicates());
        QVERIFY(model.empty());
        QVERIFY(log.contains(u"加载重复歌曲失败"_s));
    }

    void detailPage()
    {
        LibrarySong a = artistSong(u"a"_s, u"Blue"_s, {u"ar1"_s}, u"/m/Album One/blue.mp3"_s, 1);
        a.bitRate = 320;
        LibrarySong b = artistSong(u"b"_s, u"Blue"_s, {u"ar1"_s}, u"/m/Album Two/blue.mp3"_s, 2);
        b.bitRate = 128;
        LibrarySong c = artistSong(u"c"_s, u"Blue"_s, {u"ar1"_s}, QString(), 3);
        // The helper stored an empty string as the path; this removes the value, so that c has no
        // path at all.
        c.path.reset();
        awaitTask(saveLibrarySongs({a, b, c}));

        DuplicateDetailModel model;
        // The empty part and the unknown id are skipped, leaving two rows. a comes first for its
        // 320 bit rate although b is named first.
        model.setRouteArgs({{u"songIds"_s, u"b,,a,unknown"_s}});
        awaitTask(model.loadDuplicateDetail());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data(DuplicateDetailModel::SongIdRole).toString(), u"a"_s);
        QCOMPARE(model.index(0).data(DuplicateDetailModel::HeadingRole).toString(),
                 u"Blue - Album"_s);
        QCOMPARE(model.index(0).data(DuplicateDetailModel::ReasonsRole).toStringList(),
                 QStringList{u"Higher bitrate"_s});
        QCOMPARE(model.index(0).data(DuplicateDetailModel::AddTimeRole).toString(),
                 duplicateAddTimeText(*a.createTime));
        const QString first = model.index(0).data(DuplicateDetailModel::CommandRole).toString();
        QCOMPARE(first, u"rm -f -- '/m/Album One/blue.mp3'"_s);
        const int start = model.index(0).data(DuplicateDetailModel::HighlightStartRole).toInt();
        const int end = model.index(0).data(DuplicateDetailModel::HighlightEndRole).toInt();
        // The two roles are a start and an exclusive end, so their difference is the length. "One"
        // is what sets Album One apart from Album Two.
        QCOMPARE(first.mid(start, end - start), u"One"_s);

        // Copying marks the card; a reload after the playlist sheet keeps the
        // mark and shows the new playlist.
        model.copyCommand(1);
        QVERIFY(model.index(1).data(DuplicateDetailModel::CopiedRole).toBool());
        // Takes the place of the real sheet: it saves the song to playlist p1 as a user's choice
        // would. value(0) gives an empty string for an empty list, where an index would be out of
        // range.
        model.setSheetOpener([](QStringList ids) -> QCoro::Task<> {
            SongListRelation r;
            r.songListId = u"p1"_s;
            r.songListName = u"Mine"_s;
            r.songId = ids.value(0);
            r.songTitle = u"Blue"_s;
            const QList<SongListRelation> relations{r};
            co_await saveSongListRelations(relations);
        });
        // Awaits the opener and then loads again, so the new relation can be read from the rows
        // right after it.
        awaitTask(model.addSongToPlaylist(u"b"_s));
        QCOMPARE(model.rowCount(), 2);
        // b now has a reason of its own but still ranks below a, so it is found at row 1 as
        // before.
        QVERIFY(model.index(1).data(DuplicateDetailModel::CopiedRole).toBool());
        QCOMPARE(model.index(1).data(DuplicateDetailModel::ReasonsRole).toStringList(),
                 QStringList{u"Added to 1 playlists"_s});

        // With the copy that has no path, the others are highlighted whole.
        model.setRouteArgs({{u"songIds"_s, u"a,b,c"_s}});
        awaitTask(model.loadDuplicateDetail());
        QCOMPARE(model.rowCount(), 3);
        // The three rows need no fixed order here: each mark starts at 0 and ends at its own
        // command's length, which is 0 for the copy without a path.
        for (int row = 0; row < 3; ++row) {
            const QString text =
                model.index(row).data(DuplicateDetailModel::CommandRole).toString();
            QCOMPARE(model.index(row).data(DuplicateDetailModel::HighlightStartRole).toInt(), 0);
            QCOMPARE(model.index(row).data(DuplicateDetailModel::HighlightEndRole).toInt(),
                     text.isEmpty() ? 0 : int(text.size()));
        }
    }

    void detailPageWithoutIds_data()
    {
        QTest::addColumn<QVariantMap>("args");
        QTest::newRow("no songIds") << QVariantMap();
        // The database is new and holds no songs, so neither id is found.
        QTest::newRow("only unknown ids") << QVariantMap{{u"songIds"_s, u"x,y"_s}};
        QTest::newRow("only empty ids") << QVariantMap{{u"songIds"_s, u",,"_s}};
    }

    void detailPageWithoutIds()
    {
        QFETCH(QVariantMap, args);
        DuplicateDetailModel model;
        model.setRouteArgs(args);
        awaitTask(model.loadDuplicateDetail());
        QCOMPARE(model.rowCount(), 0);
    }

    void unorganizedPage()
    {
        QList<LibrarySong> songs;
        // Seven of the ten songs lie straight in the album folder and set the usual layout for
        // this artist.
        for (int i = 0; i < 7; ++i)
            songs << artistSong(u"r%1"_s.arg(i), u"Regular %1"_s.arg(i), {u"ar1"_s},
                                u"/m/Mira/Album/%1.mp3"_s.arg(i), i);
        // The other three lie one folder deeper, in CD1, with backslashes in their paths. Their
        // ages start at 10 minutes, so "Odd 0" is the newest of them.
        for (int i = 0; i < 3; ++i)
            songs << artistSong(u"o%1"_s.arg(i), u"Odd %1"_s.arg(i), {u"ar1"_s},
                                u"\\m\\Mira\\Album\\CD1\\%1.mp3"_s.arg(i), 10 + i);
        awaitTask(saveLibrarySongs(songs));
        UnorganizedDetailModel model;
        model.setRouteArgs(artistArgs(u"ar1"_s, u"Mira Vale"_s));
        awaitTask(model.loadUnorganizedSongs());
        // Just the three odd songs are listed; the regular ones are left out.
        QCOMPARE(model.rowCount(), 3);
        // The path is shown as it was stored, with its backslashes.
        QCOMPARE(model.index(0).data(UnorganizedDetailModel::PathRole).toString(),
                 u"\\m\\Mira\\Album\\CD1\\0.mp3"_s);
        QCOMPARE(model.index(0).data(UnorganizedDetailModel::HeadingRole).toString(),
                 u"Odd 0 - Album"_s);
        model.openDetails(0);
        QCOMPARE(Router::instance().location(), u"/song_info?id=o0"_s);
    }
};

VELLORIA_TEST_GUI_MAIN(TestLibraryTools)
#include "tst_librarytools.moc"
