/*
 * Drives each edit as the window would and reads the outcome from separate records: the writes
 * kept by FakeServerApi, the steps the view puts in the journal, the star calls and the rows left
 * in the database. init() builds these anew for each test and data row and points the edit code at
 * them through PlaylistEditAccess; cleanup() takes that access away before the fakes go. The edits
 * are coroutines, so awaitTask runs one to its end before the checks, while library change events
 * may come later and are polled for.
 */
#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "data/songlistqueries.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "recordingeditview.h"
#include "servers/serverconfig.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/library/playlistbatchactions.h"
#include "ui/library/playlistediting.h"
#include "ui/library/songsourcemodel.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Journal = EditJournal;
using RecordingView = RecordingEditView;

LibrarySong song(const QString &id, bool starred = false)
{
    Song s;
    s.id = id;
    s.title = u"Song "_s + id;
    // The star is kept as a date, so any fixed time marks the song as starred, and leaving it
    // unset means not starred.
    if (starred)
        s.starred = QDateTime::fromSecsSinceEpoch(1700000000);
    return LibrarySong(s);
}

// starred names the ids in the list that carry a star; an id found only there adds no song.
QList<LibrarySong> songs(const QStringList &ids, const QStringList &starred = {})
{
    QList<LibrarySong> list;
    for (const QString &id : ids)
        list << song(id, starred.contains(id));
    return list;
}

// Entries of playlist "pl": the songs at positions 0.., each with the
// remove id given (its position when none is).
void seedPlaylist(const QStringList &songIds, const QStringList &removeIds = {})
{
    Playlist playlist;
    playlist.id = u"pl"_s;
    playlist.name = u"Road"_s;
    playlist.songCount = int(songIds.size());
    awaitTask(saveSongList(SongList(playlist)));
    QList<SongListRelation> relations;
    // Without remove ids, the entry at position 2 gets the remove id "2". When they are given
    // there must be one for each song, as at(i) does not accept an index past the end.
    for (int i = 0; i < songIds.size(); ++i)
        relations.append({u"pl"_s, u"Road"_s, songIds.at(i), u"Song "_s + songIds.at(i), i,
                          removeIds.isEmpty() ? QString::number(i) : removeIds.at(i)});
    awaitTask(saveSongListRelations(relations));
}

// The ids are sorted as text so that comparisons do not depend on the order of the query. The
// result says which songs are left, not where they stand.
QStringList listSongIds()
{
    QStringList ids = awaitTask(getSongIdsOfSongList(u"pl"_s));
    ids.sort();
    return ids;
}

// A song's number is its position and, through seedPlaylist, also its default remove id: s3 sits
// at 3 and is removed as "3".
QStringList positionSongs(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << u"s"_s + QString::number(i);
    return ids;
}

} // namespace

// The playlist and favourite edits against a recording fake server and a
// real library file: what the server is sent, what the window shows, and
// that the library follows only what the server accepted.
class TestPlaylistEditing : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_db;
    std::shared_ptr<ServerConfig> m_config;
    // The access lambda reads this member at each call, so a fake put here after init() is used
    // without setting the access again.
    std::shared_ptr<FakeServerApi> m_api;
    Journal m_journal;
    EditView m_view;
    // Read at the time of the call, as m_hasServer is, so a test can change either after init().
    bool m_online = true;
    bool m_hasServer = true;
    // One entry for each call, in order, such as "unstar a,b".
    QStringList m_starCalls;
    bool m_starAnswer = true;
    int m_libraryChanged = 0;
    Subscription m_changes;

    // Makes a new fake, so the answers and writes of the previous one are gone. Call it before
    // setting any answer.
    void useServer(MusicServerType kind)
    {
        m_api = std::make_shared<FakeServerApi>(kind, m_config, nullptr);
    }

    static QCoro::Task<> noSync() { co_return; }
    // The answer is passed by value and so lives in the coroutine's own frame, however late it is
    // awaited.
    static QCoro::Task<bool> starAnswer(bool answer) { co_return answer; }

private Q_SLOTS:
    void init()
    {
        // The toasts and questions expected below are the English ones.
        setAppLanguage(u"en"_s);
        m_db = std::make_unique<LibraryTestDatabase>();
        m_config =
            ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s, u"pw"_s)},
                                 QStringList{u"http://127.0.0.1:9/"_s}, MusicServerType::navidrome);
        useServer(MusicServerType::navidrome);
        // Assigned before the view is made: the view writes into this same member, and no steps of
        // the previous row may remain.
        m_journal = Journal();
        m_view = std::make_shared<RecordingView>(m_journal);
        m_online = true;
        m_hasServer = true;
        m_starCalls.clear();
        m_starAnswer = true;
        m_libraryChanged = 0;
        // The counter is already zero here, so it holds only the events of the running row.
        m_changes = AppRuntime::eventBus().listen<LibraryChangedEvent>(
            this, [this](const LibraryChangedEvent &) { ++m_libraryChanged; });
        PlaylistEditAccess access;
        access.api = [this] { return m_hasServer ? m_api : nullptr; };
        access.online = [this] { return m_online; };
        // No sync takes place. The step in the journal is enough to check when it was asked for,
        // relative to the toasts.
        access.syncPlaylistSongs = [this](QString id) {
            m_journal.steps << u"sync "_s + id;
            return noSync();
        };
        // The journal gets the length of the run id and not the id itself, hence the expected
        // "sync lists 6".
        access.syncPlaylists = [this](QString runId) {
            m_journal.steps << u"sync lists "_s + QString::number(runId.size());
            return noSync();
        };
        // Answers as the test wants without touching the library, so the checks look at the call
        // and its outcome, not at stored stars.
        access.setSongsStarred = [this](bool star, QStringList ids,
                                        std::shared_ptr<PlayViewContext>) {
            m_starCalls << (star ? u"star "_s : u"unstar "_s) + ids.join(u',');
            return starAnswer(m_starAnswer);
        };
        setPlaylistEditAccess(access);
    }

    void cleanup()
    {
        m_changes.cancel();
        // The access lambdas capture this object, so they are withdrawn before the members they
        // read are reset.
        setPlaylistEditAccess(std::nullopt);
        m_api.reset();
        m_db.reset();
    }

    void addSkipsHeldSongsAndFollowsTheAnswer_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("events");
        const QStringList added{u"loading"_s, u"success: Added successfully"_s, u"sync pl"_s};
        // The playlist is seeded with a and b, so of b, c, a, d only c and d are sent, in the
        // order given.
        QTest::newRow("held ones skipped, order kept")
            << QStringList{u"b"_s, u"c"_s, u"a"_s, u"d"_s} << true << QString()
            << QStringList{u"update pl add=c,d"_s} << added << 1;
        // An empty update renames or is refused on some servers: none is sent.
        QTest::newRow("all held: nothing sent, accepted")
            << QStringList{u"a"_s} << false << QString() << QStringList() << added << 1;
        // A refusal and an exception end alike for the user: one write attempted, the error toast,
        // then no sync and no change event.
        QTest::newRow("refused") << QStringList{u"c"_s} << false << QString()
                                 << QStringList{u"update pl add=c"_s}
                                 << QStringList{u"loading"_s, u"error: Add failed"_s} << 0;
        // The answer is true here, so the exception alone makes the edit fail.
        QTest::newRow("throws") << QStringList{u"c"_s} << true << u"update"_s
                                << QStringList{u"update pl add=c"_s}
                                << QStringList{u"loading"_s, u"error: Add failed"_s} << 0;
    }
    void addSkipsHeldSongsAndFollowsTheAnswer()
    {
        QFETCH(QStringList, given);
        QFETCH(bool, answer);
        QFETCH(QString, failOn);
        seedPlaylist({u"a"_s, u"b"_s});
        // The false answer in the row where all songs are held must have no effect, because no
        // update is sent that could receive it.
        m_api->updateAnswer = answer;
        m_api->failOn = failOn;
        LogCapture log;
        awaitTask(addSongsToPlaylist(m_view, given, u"pl"_s));
        QTEST(m_api->writes, "writes");
        QTEST(m_journal.steps, "steps");
        QFETCH(int, events);
        QTRY_COMPARE(m_libraryChanged, events);
        if (!failOn.isEmpty()) {
            QTRY_VERIFY(log.contains(u"添加到歌单失败"_s));
            QVERIFY(!log.text().contains(u"sesame"_s));
        }
    }

    void theGuardStopsBeforeAnyCall_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("server");
        // Each row switches off one condition and leaves the other on, so either is shown to be
        // enough to stop the edits.
        QTest::newRow("offline") << false << true;
        QTest::newRow("no server") << true << false;
    }
    void theGuardStopsBeforeAnyCall()
    {
        QFETCH(bool, online);
        QFETCH(bool, server);
        m_online = online;
        m_hasServer = server;
        seedPlaylist({u"a"_s});
        SongSourceModel source;
        source.setSourceId(u"pl"_s);
        // The song is listed and starred, so the removals have something to work on and it is the
        // guard that stops them.
        source.setSongs(songs({u"a"_s}, {u"a"_s}));
        const QStringList ids{u"a"_s};
        awaitTask(addSongsToPlaylist(m_view, ids, u"pl"_s));
        awaitTask(addSongsToFavorites(m_view, ids));
        awaitTask(unstarSongsWithConfirm(&source, m_view, ids));
        awaitTask(removeSongsFromPlaylist(&source, m_view, ids));
        awaitTask(createOrRenamePlaylist(m_view));
        awaitTask(deleteCurrentPlaylist(m_view, u"pl"_s));
        const QString toast = u"info: Currently in offline mode, operation not allowed"_s;
        // Six edits and six equal toasts: no loading step, question or sheet comes before the
        // guard.
        QCOMPARE(m_journal.steps, QStringList(6, toast));
        QVERIFY(m_api->writes.isEmpty());
        QVERIFY(m_starCalls.isEmpty());
        QCOMPARE(listSongIds(), QStringList{u"a"_s});
        QCOMPARE(m_libraryChanged, 0);
    }

    void createOrRename_data()
    {
        QTest::addColumn<QString>("playlistId");
        QTest::addColumn<QStringList>("songIds");
        QTest::addColumn<QString>("createdId");
        QTest::addColumn<bool>("updateAnswer");
        QTest::addColumn<bool>("nameGiven");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("steps");
        // The text after the bar is the name the dialog opens with: empty for a new playlist, Road
        // for a rename.
        const QString ask = u"name: Create Playlist|"_s;
        const QStringList done{ask, u"success: Operation successful"_s, u"sync lists 6"_s};
        const QStringList failed{ask, u"error: Operation failed"_s};
        QTest::newRow("from the sheet: create, then add")
            << QString() << QStringList{u"a"_s} << u"new"_s << true << true
            << QStringList{u"create Mix"_s, u"update new add=a"_s} << done;
        // An update would be refused in this row, yet the edit succeeds: with no songs to add, the
        // create is the only write.
        QTest::newRow("from the sidebar: create only")
            << QString() << QStringList() << u"new"_s << false << true
            << QStringList{u"create Mix"_s} << done;
        // With no id from the server there is no playlist to add to, so no update follows the
        // create.
        QTest::newRow("create refused") << QString() << QStringList{u"a"_s} << QString() << true
                                        << true << QStringList{u"create Mix"_s} << failed;
        // The playlist exists on the server by now, but the refused add makes the whole edit count
        // as failed and the lists are not synced.
        QTest::newRow("created, add refused")
            << QString() << QStringList{u"a"_s} << u"new"_s << false << true
            << QStringList{u"create Mix"_s, u"update new add=a"_s} << failed;
        QTest::newRow("rename") << u"pl"_s << QStringList() << QString() << true << true
                                << QStringList{u"update pl name=Mix"_s}
                                << QStringList{u"name: Rename Playlist|Road"_s,
                                               u"success: Operation successful"_s,
                                               u"sync lists 6"_s};
        // A dismissed dialog ends the edit after the question, with no write and no toast.
        QTest::newRow("dialog dismissed") << QString() << QStringList() << u"new"_s << true << false
                                          << QStringList() << QStringList{ask};
    }
    void createOrRename()
    {
        QFETCH(QString, playlistId);
        QFETCH(QStringList, songIds);
        QFETCH(QString, createdId);
        QFETCH(bool, updateAnswer);
        QFETCH(bool, nameGiven);
        if (!createdId.isEmpty())
            m_api->createdPlaylistId = createdId;
        m_api->updateAnswer = updateAnswer;
        // Without a name the view behaves like a dismissed dialog; otherwise it answers with the
        // journal's name, Mix in the expected writes.
        if (!nameGiven)
            m_journal.name.reset();
        // A rename passes both the old name and the id, a create passes neither; the id column
        // alone decides which.
        const bool rename = !playlistId.isEmpty();
        awaitTask(createOrRenamePlaylist(m_view, rename ? std::optional(u"Road"_s) : std::nullopt,
                                         rename ? std::optional(playlistId) : std::nullopt,
                                         songIds));
        QFETCH(QStringList, steps);
        QTEST(m_api->writes, "writes");
        // Polled because the list sync may be journaled after awaitTask has returned.
        QTRY_COMPARE(m_journal.steps, steps);
    }

    // A name of nothing but spaces or tabs is a problem; spaces around real text are not.
    void blankNamesAreRefusedByTheDialog()
    {
        QVERIFY(playlistNameProblem(u"   "_s).has_value());
        QVERIFY(playlistNameProblem(u"\t"_s).has_value());
        QVERIFY(!playlistNameProblem(u" Mix "_s).has_value());
    }

    void removeFromPlaylist_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("removeIds");
        QTest::addColumn<QStringList>("remove");
        QTest::addColumn<QString>("answer"); // "yes", "no" or "throw"
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<int>("left");
        const int navidrome = int(MusicServerType::navidrome);
        const int station = int(MusicServerType::audioStation);
        const QStringList five = positionSongs(5);
        // Remove ids equal positions here, so s1 and s3 are sent as 1,3 and three of the five
        // entries stay.
        QTest::newRow("accepted") << navidrome << five << QStringList()
                                  << QStringList{u"s1"_s, u"s3"_s} << u"yes"_s << true
                                  << QStringList{u"update pl remove=1,3"_s} << 3;
        QTest::newRow("refused: nothing deleted")
            << navidrome << five << QStringList() << QStringList{u"s1"_s} << u"no"_s << true
            << QStringList{u"update pl remove=1"_s} << 5;
        QTest::newRow("throws: nothing deleted")
            << navidrome << five << QStringList() << QStringList{u"s1"_s} << u"throw"_s << true
            << QStringList{u"update pl remove=1"_s} << 5;
        // The server would accept, so it is the dialog alone that prevents the write.
        QTest::newRow("cancelled") << navidrome << five << QStringList() << QStringList{u"s1"_s}
                                   << u"yes"_s << false << QStringList() << 5;
        // This server kind is sent a run as start and length. From s3 to s5 that is 3,3, which
        // also takes out s4, so the same update adds s4 again. Six entries less the two chosen
        // leaves four.
        QTest::newRow("station 3 and 5: run of 3, 4 back")
            << station << positionSongs(6) << QStringList() << QStringList{u"s3"_s, u"s5"_s}
            << u"yes"_s << true << QStringList{u"update pl add=s4 remove=3,3"_s} << 4;
        // Remove ids order as text: "10" before "9"; the songs go back in position order.
        QTest::newRow("station 8 and 11: 9, 10 back")
            << station << positionSongs(12) << QStringList() << QStringList{u"s8"_s, u"s11"_s}
            << u"yes"_s << true << QStringList{u"update pl add=s9,s10 remove=8,4"_s} << 10;
        // s1 has remove id 1 and s3 has 4, a run of four places, but only 1, 3 and 4 exist. The
        // hole at 2 means the length would not match the entries, so nothing is sent or deleted.
        QTest::newRow("station gap: nothing sent")
            << station << positionSongs(4) << QStringList{u"0"_s, u"1"_s, u"3"_s, u"4"_s}
            << QStringList{u"s1"_s, u"s3"_s} << u"yes"_s << true << QStringList() << 4;
        // The remove id of s1 is x, which is no number, so no run can be formed.
        QTest::newRow("station bad id: nothing sent")
            << station << positionSongs(4) << QStringList{u"0"_s, u"x"_s, u"2"_s, u"3"_s}
            << QStringList{u"s1"_s, u"s3"_s} << u"yes"_s << true << QStringList() << 4;
    }
    void removeFromPlaylist()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, removeIds);
        QFETCH(QStringList, remove);
        QFETCH(QString, answer);
        QFETCH(bool, confirm);
        QFETCH(int, left);
        // Must come before the answers are set, since they would be lost with the old fake.
        useServer(MusicServerType(kind));
        m_api->updateAnswer = answer == u"yes"_s;
        if (answer == u"throw"_s)
            m_api->failOn = u"update"_s;
        m_journal.confirm = confirm;
        seedPlaylist(entries, removeIds);
        SongSourceModel source;
        source.setSourceId(u"pl"_s);
        source.setSongs(songs(entries));
        awaitTask(removeSongsFromPlaylist(&source, m_view, remove));
        QTEST(m_api->writes, "writes");
        QCOMPARE(listSongIds().size(), left);
        // The question names the first song and counts all that go: s1 and s3 give "Song s1 and 2
        // more songs". No row removes more than two, so the 2 can be fixed.
        const QString ask = u"ask: Are you sure you want to remove Song "_s + remove.constFirst() +
                            (remove.size() > 1 ? u" and 2 more songs"_s : QString()) +
                            u" from the playlist?"_s;
        if (!confirm) {
            QCOMPARE(m_journal.steps, QStringList{ask});
            QCOMPARE(m_libraryChanged, 0);
            return;
        }
        // Acceptance is read from the row itself: 5 entries less 2 removed equals 3 left. A failed
        // removal leaves the full number and so does not match.
        const bool accepted = left == entries.size() - remove.size();
        // The playlist is synced before the outcome is shown, and after a failure too; only the
        // last step tells the two apart.
        QCOMPARE(m_journal.steps,
                 (QStringList{ask, u"loading"_s, u"sync pl"_s,
                              accepted ? u"close"_s : u"error: Operation failed"_s}));
        // One change event comes whether or not the server accepted.
        QTRY_COMPARE(m_libraryChanged, 1);
        for (const QString &id : remove)
            QCOMPARE(listSongIds().contains(id), !accepted);
    }

    void audioStationRun_data()
    {
        QTest::addColumn<QStringList>("removeIds");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        // The ids come highest first, and the run still goes from the lowest to the highest.
        QTest::newRow("3 and 5") << QStringList{u"5"_s, u"3"_s} << true << qint64(3) << qint64(5);
        QTest::newRow("one") << QStringList{u"7"_s} << true << qint64(7) << qint64(7);
        // As text "11" sorts before "8"; the run has to compare the ids as numbers to get 8 to 11.
        QTest::newRow("text order")
            << QStringList{u"11"_s, u"8"_s} << true << qint64(8) << qint64(11);
        // One unreadable id spoils the whole run, though 3 and 5 alone would form one.
        QTest::newRow("a bad id") << QStringList{u"3"_s, u"x"_s, u"5"_s} << false << qint64(0)
                                  << qint64(0);
        QTest::newRow("negative") << QStringList{u"-1"_s, u"5"_s} << false << qint64(0)
                                  << qint64(0);
        // No ids must give no run: a run from 0 to 0 would name the first entry.
        QTest::newRow("none") << QStringList() << false << qint64(0) << qint64(0);
    }
    void audioStationRun()
    {
        QFETCH(QStringList, removeIds);
        QFETCH(bool, found);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        const std::optional<PositionRun> run = audioStationRemovalRun(removeIds);
        // Rows without a run have zeros for start and end that only fill the columns and are not
        // compared.
        QCOMPARE(run.has_value(), found);
        if (found)
            QCOMPARE(*run, (PositionRun{start, end}));
    }

    void audioStationChanges()
    {
        // Makes entries whose remove id equals their position, in the order the positions are
        // listed.
        const auto entriesAt = [](const QList<int> &positions) {
            QList<SongListRelation> entries;
            for (int p : positions)
                entries.append({u"pl"_s, u"Road"_s, u"s"_s + QString::number(p), QString(), p,
                                QString::number(p)});
            return entries;
        };
        std::optional<PlaylistChanges> changes =
            audioStationRemovalChanges({3, 5}, entriesAt({3, 4, 5}), {u"3"_s, u"5"_s});
        QVERIFY(changes);
        // These are not two entry ids but the start 3 and the length 5 - 3 + 1 = 3.
        QCOMPARE(changes->entryIdsToRemove, (QStringList{u"3"_s, u"3"_s}));
        QCOMPARE(changes->songIdsToAdd, QStringList{u"s4"_s});
        // The entries come out of order, 10, 11, 8, 9, yet s9 has to go back before s10.
        changes = audioStationRemovalChanges({8, 11}, entriesAt({10, 11, 8, 9}), {u"8"_s, u"11"_s});
        QVERIFY(changes);
        // The start is 8 and the length 11 - 8 + 1 = 4.
        QCOMPARE(changes->entryIdsToRemove, (QStringList{u"8"_s, u"4"_s}));
        QCOMPARE(changes->songIdsToAdd, (QStringList{u"s9"_s, u"s10"_s}));
        // A gap, or a position twice, would shift the run on the server.
        QVERIFY(!audioStationRemovalChanges({3, 5}, entriesAt({3, 5}), {u"3"_s, u"5"_s}));
        // Three entries for a run of three places: counting them would not be enough, the repeated
        // 3 and the absent 4 have to be noticed.
        QVERIFY(!audioStationRemovalChanges({3, 5}, entriesAt({3, 3, 5}), {u"3"_s, u"5"_s}));
    }

    void unstarNamesAndCountsTheWholeList_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("subject");
        QTest::newRow("one") << u"en"_s << QStringList{u"b"_s} << u"Song b"_s;
        // The named song is part of the count, so three ids give "and 3 more songs". The name is
        // that of the first id given, b, although a comes first in the list.
        QTest::newRow("three count 3")
            << u"en"_s << QStringList{u"b"_s, u"a"_s, u"c"_s} << u"Song b and 3 more songs"_s;
        QTest::newRow("chinese") << u"zh"_s << QStringList{u"b"_s, u"a"_s}
                                 << u"Song b等 2 首歌曲"_s;
        // x is not among the loaded songs, so its name is empty, but it still counts.
        QTest::newRow("not visible: empty name")
            << u"en"_s << QStringList{u"x"_s, u"a"_s} << u" and 2 more songs"_s;
    }
    void unstarNamesAndCountsTheWholeList()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, ids);
        QFETCH(QString, subject);
        SongSourceModel source;
        source.setSongs(songs({u"a"_s, u"b"_s, u"c"_s}));
        // The wording follows the last argument; the application language stays English from
        // init().
        QCOMPARE(removalSubject(&source, ids, language == u"zh"_s), subject);
    }

    void favouritesFollowTheServer_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("events");
        // Two songs are unstarred and the question says 2, the named one included.
        const QString ask =
            u"ask: Are you sure you want to remove Song a and 2 more songs from favorites?"_s;
        QTest::newRow("unstar accepted") << true << true << QStringList{u"unstar a,b"_s}
                                         << QStringList{ask, u"loading"_s, u"close"_s} << 1;
        // Against the accepted row only the last step changes, from closing the view to the error
        // toast; the change event comes in both.
        QTest::newRow("unstar refused")
            << false << true << QStringList{u"unstar a,b"_s}
            << QStringList{ask, u"loading"_s, u"error: Operation failed"_s} << 1;
        // Cancelling leaves just the question: no star call, no loading step and no event.
        QTest::newRow("unstar cancelled")
            << true << false << QStringList() << QStringList{ask} << 0;
    }
    void favouritesFollowTheServer()
    {
        QFETCH(bool, answer);
        QFETCH(bool, confirm);
        m_starAnswer = answer;
        m_journal.confirm = confirm;
        SongSourceModel source;
        source.setSongs(songs({u"a"_s, u"b"_s}, {u"a"_s, u"b"_s}));
        awaitTask(unstarSongsWithConfirm(&source, m_view, {u"a"_s, u"b"_s}));
        QTEST(m_starCalls, "calls");
        QTEST(m_journal.steps, "steps");
        QFETCH(int, events);
        QTRY_COMPARE(m_libraryChanged, events);
    }

    // Starring asks no question and shows no loading step. Success closes the view, a refusal
    // shows the error, and each of the two calls brings a change event.
    void starringFromThePicker()
    {
        awaitTask(addSongsToFavorites(m_view, {u"a"_s, u"b"_s}));
        m_starAnswer = false;
        awaitTask(addSongsToFavorites(m_view, {u"c"_s}));
        QCOMPARE(m_starCalls, (QStringList{u"star a,b"_s, u"star c"_s}));
        QCOMPARE(m_journal.steps, (QStringList{u"close"_s, u"error: Operation failed"_s}));
        QTRY_COMPARE(m_libraryChanged, 2);
    }

    void deletePlaylist_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("left");
        QTest::newRow("accepted") << true << u"success: Delete Success"_s << 0;
        // After a refusal both seeded entries must still be there.
        QTest::newRow("refused") << false << u"error: Delete failed"_s << 2;
    }
    void deletePlaylist()
    {
        QFETCH(bool, answer);
        QFETCH(QString, toast);
        QFETCH(int, left);
        seedPlaylist({u"a"_s, u"b"_s});
        m_api->deleteAnswer = answer;
        int reloads = 0;
        // The last argument is a callback the edit runs afterwards; the counter shows that it runs
        // once on success and not after a refusal.
        awaitTask(deleteCurrentPlaylist(m_view, u"pl"_s, [&reloads] {
            ++reloads;
            return noSync();
        }));
        QCOMPARE(m_api->writes, QStringList{u"delete pl"_s});
        QCOMPARE(m_journal.steps, QStringList{toast});
        QCOMPARE(listSongIds().size(), left);
        // The playlist's own row goes together with its entries: gone when accepted, kept when
        // refused.
        QCOMPARE(awaitTask(getSongListById(u"pl"_s)).has_value(), answer == false);
        QCOMPARE(reloads, answer ? 1 : 0);
    }

    void batchActionsUseTheVisibleSelection()
    {
        seedPlaylist({u"a"_s, u"b"_s, u"c"_s});
        SongSourceModel source;
        source.setSourceId(u"pl"_s);
        // Only c is starred, which the favourites steps below depend on.
        source.setSongs(songs({u"a"_s, u"b"_s, u"c"_s}, {u"c"_s}));
        // Selects the rows in the order given. The mode is switched on only when it is off, since
        // another toggle would end it, and the rows are toggled too, so none of them may be
        // selected beforehand.
        const auto select = [&source](const QList<int> &rows) {
            if (!source.multiSelect())
                source.toggleMultiSelect();
            for (int row : rows)
                source.toggleSelected(row);
        };

        // Nothing selected: the toast, and the mode stays.
        select({});
        awaitTask(addSelectedToPlaylist(&source, m_view));
        QCOMPARE(m_journal.steps, QStringList{u"info: Please select"_s});
        QVERIFY(source.multiSelect());

        // In selection order; the mode ends once the sheet has.
        select({2, 0});
        awaitTask(addSelectedToPlaylist(&source, m_view));
        QCOMPARE(m_journal.steps.last(), u"sheet: c,a"_s);
        QVERIFY(!source.multiSelect());

        // Row 1 is picked before row 0, so the dialog gets b before a.
        select({1, 0});
        awaitTask(deleteSelectedSongs(&source, m_view));
        QCOMPARE(m_journal.steps.last(), u"delete dialog: b,a"_s);

        // No starred song selected: no question, only the mode ends.
        m_journal.steps.clear();
        // Rows 0 and 1 are a and b, neither of them starred.
        select({0, 1});
        awaitTask(removeSelectedFromFavorites(&source, m_view));
        QVERIFY(m_journal.steps.isEmpty());
        QVERIFY(m_starCalls.isEmpty());
        QVERIFY(!source.multiSelect());

        select({0, 2});
        awaitTask(removeSelectedFromFavorites(&source, m_view));
        // Rows 0 and 2 were selected, but a has no star, so only c is sent.
        QCOMPARE(m_starCalls, QStringList{u"unstar c"_s});

        m_api->updateAnswer = true;
        // Row 1 is b, stored at position 1, hence the remove id 1 in the write.
        select({1});
        awaitTask(removeSelectedFromPlaylist(&source, m_view));
        QCOMPARE(m_api->writes, QStringList{u"update pl remove=1"_s});
        QCOMPARE(listSongIds(), (QStringList{u"a"_s, u"c"_s}));
        QVERIFY(!source.multiSelect());
    }

    void aRowMenuRemovesItsOwnSong()
    {
        seedPlaylist({u"a"_s, u"b"_s});
        m_api->updateAnswer = true;
        SongSourceModel source;
        source.setSourceId(u"pl"_s);
        source.setSongs(songs({u"a"_s, u"b"_s}));
        // A menu entry such as refresh gives false here and must not lead to a write.
        QVERIFY(
            !awaitTask(handleSongRowMenuAction(&source, m_view, PopupMenuType::refresh, u"b"_s)));
        QVERIFY(m_api->writes.isEmpty());
        // The list changed while the menu was open: the menu's song goes.
        source.setSongs(songs({u"b"_s}));
        QVERIFY(!awaitTask(
            handleSongRowMenuAction(&source, m_view, PopupMenuType::removeFromSongList, u"b"_s)));
        // b is now the first row of the model, but the remove id is still 1, its place in the
        // stored playlist. Going by the row number would have removed a.
        QCOMPARE(m_api->writes, QStringList{u"update pl remove=1"_s});
        QCOMPARE(listSongIds(), QStringList{u"a"_s});
    }
};

VELLORIA_TEST_MAIN(TestPlaylistEditing)
#include "tst_playlistediting.moc"
