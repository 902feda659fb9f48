/*
 * Checks the entries, sheet rows and actions of the song list menu with scripted answers instead
 * of windows. An action goes through run(), which starts runSongListMenuAction on a page from
 * openPage(), moves the manual clock past the sheet delay and waits for the coroutine to end. What
 * the action did is then read from m_journal, m_sheets, m_pops and the fake server's writes, which
 * init() empties or makes new before a test. Scripted answers such as m_sheetAnswer and
 * m_journal.confirm must be set before run() is called.
 */
#include "core/appsettings.h"
#include "core/localization.h"
#include "data/songlistqueries.h"
#include "data/songqueries.h"
#include "fakefilepicker.h"
#include "fakeserverapi.h"
#include "librarytestdatabase.h"
#include "recordingeditview.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "taskrunner.h"
#include "testenvironment.h"
#include "ui/library/songlistmenu.h"
#include "ui/library/songlistpagemodel.h"
#include "ui/library/songsourcemodel.h"
#include "ui/overlay/shelltimers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// "title" for an enabled entry, "(title)" for a disabled one, "!title" for
// a destructive one.
QStringList entryTexts(const QList<SongListMenuEntry> &entries)
{
    QStringList texts;
    for (const SongListMenuEntry &e : entries)
        texts << (e.destructive ? u"!"_s : QString()) +
                     (e.enabled ? e.title : u'(' + e.title + u')');
    return texts;
}

QStringList rowTexts(const QList<FilterSheetRow> &rows)
{
    QStringList texts;
    for (const FilterSheetRow &row : rows)
        texts << row.title + (row.ticked ? u" *"_s : QString());
    return texts;
}

// The id also ends the title, so id a gives "Song a", which the download test searches for to hide
// song b. The other fields are the same for every song.
LibrarySong song(const QString &id)
{
    Song s;
    s.id = id;
    s.title = u"Song "_s + id;
    s.album = u"Album"_s;
    s.albumId = u"al"_s;
    s.artists = {u"Amy"_s};
    s.type = u"music"_s;
    s.size = 100;
    return LibrarySong(s);
}

QCoro::Task<> noSync()
{
    co_return;
}

} // namespace

// The "More" menu of the song list page: its entries by page, server and
// album, the sheets' rows, and what its actions run against a recording
// window and server.
class TestSongListMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryTestDatabase> m_db;
    ManualShellTimers m_timers;
    std::shared_ptr<FakeServerApi> m_api;
    EditJournal m_journal;
    // Row value that sheets answer with until a test changes it; no value means that the sheet was
    // closed without a choice.
    std::optional<int> m_sheetAnswer;
    QStringList m_sheets;
    int m_pops = 0;

    // Members are destroyed in reverse order, so the model, which is given a pointer to source,
    // goes before the source it points to.
    struct Page {
        SongSourceModel source;
        SongListPageModel model;
    };
    // Returns a page whose load has ended: the source is set first, the route arguments follow,
    // and the clock is moved past the load delay. The work after that runs in real time, so the
    // event loop is spun for up to 5 seconds. A timeout is only logged, and the test goes on with
    // the page as it is.
    std::unique_ptr<Page> openPage(const QString &type, const QString &id = QString())
    {
        auto page = std::make_unique<Page>();
        page->model.setSource(&page->source);
        page->model.setRouteArgs({{u"type"_s, type}, {u"pageTitle"_s, u"Road"_s}, {u"id"_s, id}});
        m_timers.advance(std::chrono::milliseconds(SongListPageModel::loadDelayMs));
        if (!QTest::qWaitFor([&] { return !page->model.loading(); }, 5000))
            qWarning("the page did not load");
        return page;
    }

    // Builds a new context per run whose callbacks write into this test's members. chooseRow logs
    // the sheet as "title: row, row *" and answers from m_sheetAnswer; closePage only counts.
    SongListMenuContext context()
    {
        SongListMenuContext c;
        c.view = std::make_shared<RecordingEditView>(m_journal);
        c.picker = std::make_shared<FakeFilePicker>();
        c.chooseRow = [this](QString title, QList<FilterSheetRow> rows) {
            m_sheets << title + u": "_s + rowTexts(rows).join(u", "_s);
            return answer(m_sheetAnswer);
        };
        c.reloadPlaylists = [] { return noSync(); };
        c.closePage = [this] { ++m_pops; };
        return c;
    }
    static QCoro::Task<std::optional<int>> answer(std::optional<int> value) { co_return value; }

    // Runs one action to its end. The coroutine is started before the clock moves, so the
    // comparison in between proves that it waits out the sheet delay before it asks or shows
    // anything.
    void run(Page &page, PopupMenuType action)
    {
        bool done = false;
        // All inputs come as parameters because coroutine parameters are copied into its frame,
        // while captures would stay in the lambda object. The QPointer turns null if the model is
        // destroyed during the wait.
        const auto task = [](QPointer<SongListPageModel> model, SongListMenuContext c,
                             PopupMenuType a, bool *finished) -> QCoro::Task<> {
            co_await runSongListMenuAction(model, std::move(c), a);
            *finished = true;
        };
        const qsizetype steps = m_journal.steps.size();
        const qsizetype sheets = m_sheets.size();
        QCoro::Task<> running = task(&page.model, context(), action, &done);
        // Nothing runs before the menu has closed.
        QCOMPARE(m_journal.steps.size() + m_sheets.size(), steps + sheets);
        m_timers.advance(std::chrono::milliseconds(SongListPageModel::sheetDelayMs));
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        setAppLanguage(u"en"_s);
        // The page and menu delays go through the installed timers, so this has to come before a
        // page is opened; cleanupTestCase() takes the pointer back before m_timers is destroyed.
        setShellTimers(&m_timers);
    }
    void cleanupTestCase() { setShellTimers(nullptr); }

    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        m_db = std::make_unique<LibraryTestDatabase>();
        m_api = std::make_shared<FakeServerApi>(
            MusicServerType::navidrome,
            ServerConfig::create(QList<ServerCredential>{ServerCredential(u"me"_s, u"pw"_s)},
                                 QStringList{u"http://127.0.0.1:9/"_s}, MusicServerType::navidrome),
            nullptr);
        // The first lambda reads m_api through this at each call, so it returns the server that
        // init() made for the current test and not the one of an earlier test.
        SongListPageModel::setServerAccess(SongListPageModel::ServerAccess{
            [this] { return std::static_pointer_cast<MusicServerApi>(m_api); },
            [] { return true; }});
        PlaylistEditAccess access;
        access.api = [this] { return m_api; };
        access.online = [] { return true; };
        access.syncPlaylistSongs = [](QString) { return noSync(); };
        access.syncPlaylists = [](QString) { return noSync(); };
        setPlaylistEditAccess(access);
        m_journal = EditJournal();
        m_sheetAnswer.reset();
        m_sheets.clear();
        m_pops = 0;
    }
    void cleanup()
    {
        // The installed accessors capture this, so they are removed before the database and, after
        // the last test, the test object go away.
        setPlaylistEditAccess(std::nullopt);
        SongListPageModel::setServerAccess(std::nullopt);
        m_db.reset();
    }

    // compact and entries use the notation of entryTexts(), so "(Add to Favorites)" is listed but
    // disabled. An album that is already starred expects the remove text instead, and Audio
    // Station expects no favourite entry at all.
    void entriesByPageServerAndAlbum_data()
    {
        QTest::addColumn<SongSourceType>("page");
        QTest::addColumn<MusicServerType>("server");
        QTest::addColumn<bool>("starred");
        QTest::addColumn<bool>("refreshes");
        QTest::addColumn<QStringList>("compact");
        QTest::addColumn<QStringList>("entries");
        const QStringList common{u"Export Playlist"_s, u"!Delete File"_s};
        QTest::newRow("album") << SongSourceType::album << MusicServerType::navidrome << false
                               << false
                               << QStringList{u"Add to Favorites"_s, u"Download All"_s,
                                              u"Sort Method"_s}
                               << common;
        QTest::newRow("starred album")
            << SongSourceType::album << MusicServerType::jellyfin << true << false
            << QStringList{u"Remove from Favorites"_s, u"Download All"_s, u"Sort Method"_s}
            << common;
        QTest::newRow("no favourite on audio station")
            << SongSourceType::album << MusicServerType::audioStation << false << false
            << QStringList{u"Download All"_s, u"Sort Method"_s} << common;
        // A playlist adds rename, import and its own delete to the common entries, and its header
        // refreshes. The favourite entry is listed but disabled, as in the rows below.
        QTest::newRow("playlist") << SongSourceType::songList << MusicServerType::subsonic << false
                                  << true
                                  << QStringList{u"(Add to Favorites)"_s, u"Download All"_s,
                                                 u"Sort Method"_s}
                                  << QStringList{u"Rename Playlist"_s, u"Import Playlist"_s,
                                                 u"Export Playlist"_s, u"!Delete Playlist"_s,
                                                 u"!Delete File"_s};
        QTest::newRow("suggestions")
            << SongSourceType::suggest << MusicServerType::plex << false << true
            << QStringList{u"(Add to Favorites)"_s, u"Download All"_s, u"Sort Method"_s}
            << QStringList{u"Adjust Recommendation Count"_s} + common;
        QTest::newRow("favourites")
            << SongSourceType::starredMusic << MusicServerType::emby << false << true
            << QStringList{u"(Add to Favorites)"_s, u"Download All"_s, u"Sort Method"_s} << common;
        QTest::newRow("folder") << SongSourceType::folder << MusicServerType::navidrome << false
                                << false
                                << QStringList{u"(Add to Favorites)"_s, u"Download All"_s,
                                               u"Sort Method"_s}
                                << common;
    }
    void entriesByPageServerAndAlbum()
    {
        QFETCH(SongSourceType, page);
        QFETCH(MusicServerType, server);
        QFETCH(bool, starred);
        const SongListMenuEntries menu = songListMenuEntries(page, server, starred);
        QTEST(menu.headerRefreshes, "refreshes");
        QTEST(entryTexts(menu.compact), "compact");
        QTEST(entryTexts(menu.entries), "entries");
    }

    void sheetRows()
    {
        QCOMPARE(songListSortRows(SongSourceType::album, SortType::albumAsc).size(), 5);
        QCOMPARE(songListSortRows(SongSourceType::starredMusic, std::nullopt).size(), 10);
        QCOMPARE(songListSortRows(SongSourceType::songList, std::nullopt).size(), 8);
        QCOMPARE(rowTexts(songListSortRows(SongSourceType::album, SortType::nameDesc)),
                 (QStringList{u"Sort by Add Time"_s, u"Sort by Add Time Descending"_s,
                              u"Sort by Song Name"_s, u"Sort by Song Name Descending *"_s,
                              u"Sort by Album Name"_s}));
        QCOMPARE(rowTexts(suggestionSizeRows(100)),
                 (QStringList{u"50 "_s, u"100  *"_s, u"150 "_s, u"200 "_s}));
        // The unit after the number is empty in English, which leaves the trailing space in "50 ",
        // and is a character in Chinese. The language goes back to English because the other tests
        // compare English texts.
        setAppLanguage(u"zh"_s);
        QCOMPARE(rowTexts(suggestionSizeRows(200)).last(), u"200 首 *"_s);
        setAppLanguage(u"en"_s);
    }

    void sortChangesOnlyForANewChoice()
    {
        awaitTask(saveLibrarySongs({song(u"a"_s)}));
        auto page = openPage(u"all_music"_s);
        const SortType before = AppSettings::sortType().allSongSortType;
        // Answers the sheet with the sort already in force, which must count as no change.
        m_sheetAnswer = int(before);
        run(*page, PopupMenuType::sort);
        QCOMPARE(m_sheets.size(), 1);
        QVERIFY(m_sheets.first().startsWith(u"Please Select Sorting Method: "_s));
        // The current choice starts no load.
        QVERIFY(!page->model.loading());
        m_sheetAnswer = int(SortType::nameAsc);
        run(*page, PopupMenuType::sort);
        QCOMPARE(AppSettings::sortType().allSongSortType, SortType::nameAsc);
        // No answer stands for a closed sheet and leaves the sort chosen just before, nameAsc, in
        // place.
        m_sheetAnswer.reset();
        run(*page, PopupMenuType::sort);
        QCOMPARE(AppSettings::sortType().allSongSortType, SortType::nameAsc);
    }

    void suggestionCountChangesOnlyForANewChoice()
    {
        auto page = openPage(u"suggest"_s);
        // Set after the page has loaded: the sheet takes the setting at the time it opens, so 100
        // is the ticked row.
        AppSettings::dataFetch().suggestionSize = 100;
        m_sheetAnswer = 100;
        run(*page, PopupMenuType::suggestionSize);
        QCOMPARE(m_sheets, QStringList{u"Daily Recommended Quantity: 50 , 100  *, 150 , 200 "_s});
        QCOMPARE(AppSettings::dataFetch().suggestionSize, 100);
        m_sheetAnswer = 150;
        run(*page, PopupMenuType::suggestionSize);
        QCOMPARE(AppSettings::dataFetch().suggestionSize, 150);
    }

    void downloadAllAndDeleteFilesTakeEverySong()
    {
        // No song is stored yet and the playlist does not exist, so the download goes straight to
        // the toast with 0 songs and opens no dialog.
        auto empty = openPage(u"song_list"_s, u"none"_s);
        run(*empty, PopupMenuType::downloadAll);
        QCOMPARE(m_journal.steps, QStringList{u"success: Added 0 songs to the download queue"_s});

        awaitTask(saveLibrarySongs({song(u"a"_s), song(u"b"_s)}));
        auto page = openPage(u"all_music"_s);
        // The search hides one; all songs means the source's, not the visible ones.
        page->source.setSearchText(u"Song a"_s);
        m_journal.steps.clear();
        run(*page, PopupMenuType::downloadAll);
        run(*page, PopupMenuType::deleteAll);
        // Both get every song: the second asks the source again.
        QStringList dialogs;
        // The order of the ids is not under test here, so they are sorted before comparing: in
        // "download dialog: b,a" the colon is at index 15, the ids start at 17, and the result is
        // "download dialog: a,b".
        for (const QString &step : std::as_const(m_journal.steps)) {
            const qsizetype colon = step.indexOf(u": "_s);
            QStringList ids = step.mid(colon + 2).split(u',');
            ids.sort();
            dialogs << step.left(colon) + u": "_s + ids.join(u',');
        }
        QCOMPARE(dialogs, (QStringList{u"download dialog: a,b"_s, u"delete dialog: a,b"_s}));
    }

    void deleteClosesThePageWhateverTheAnswer_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("serverAnswer");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("pops");
        // A confirmed delete closes the page once even if the server refuses it; only the toast
        // differs. Without confirmation nothing is written and the page stays.
        QTest::newRow("deleted") << true << true << QStringList{u"delete pl"_s}
                                 << u"success: Delete Success"_s << 1;
        QTest::newRow("refused") << true << false << QStringList{u"delete pl"_s}
                                 << u"error: Delete failed"_s << 1;
        QTest::newRow("cancelled") << false << true << QStringList() << QString() << 0;
    }
    void deleteClosesThePageWhateverTheAnswer()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, serverAnswer);
        auto page = openPage(u"song_list"_s, u"pl"_s);
        m_journal.confirm = confirm;
        m_api->deleteAnswer = serverAnswer;
        run(*page, PopupMenuType::delete_);
        QCOMPARE(m_journal.steps.first(),
                 u"ask: Are you sure you want to delete the playlist Road?"_s);
        QTEST(m_api->writes, "writes");
        QFETCH(QString, toast);
        if (!toast.isEmpty())
            QCOMPARE(m_journal.steps.last(), toast);
        QTEST(m_pops, "pops");
    }

    void playlistActionsUseThePageArguments()
    {
        // No playlist is stored, so the name Road in the dialog can only come from the page title,
        // and pl from the route's id. The new name Trip is what the scripted dialog returns.
        auto page = openPage(u"song_list"_s, u"pl"_s);
        m_journal.name = u"Trip"_s;
        m_api->updateAnswer = true;
        run(*page, PopupMenuType::rename);
        QCOMPARE(m_journal.steps.first(), u"name: Rename Playlist|Road"_s);
        QCOMPARE(m_api->writes, QStringList{u"update pl name=Trip"_s});
    }
};

VELLORIA_TEST_MAIN(TestSongListMenu)
#include "tst_songlistmenu.moc"
