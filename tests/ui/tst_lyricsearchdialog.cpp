/*
 * Tests the lyric search dialog's state object by running real searches against fake servers and
 * then reading its result list, the library, the playing queue item and the toasts. A test first
 * sets what the fake services answer, then opens a state, runs the search to its end and looks at
 * what came out. The player manager, the world of fake servers and the overlay are built anew for
 * a test and shared by its steps. The toast list is a process-wide singleton, so it is emptied
 * before a test instead.
 */
#include "core/localization.h"
#include "core/utils.h"
#include "data/localsongqueries.h"
#include "lyricsearchworld.h"
#include "testenvironment.h"
#include "ui/lyrics/lyricsearchdialogstate.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/toastlist.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

// Builds the custom service's JSON answer with count rows; 0 gives an empty array. Rows differ in
// title, id and second lyric line, so a test can tell which one was taken: row 1 is titled T1 and
// its line at 2.5 s reads "two 1". The doubled backslash keeps the line break escaped inside the
// JSON string.
QByteArray customList(int count)
{
    QByteArray body = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += "{\"title\":\"T" + QByteArray::number(i) + "\",\"artist\":\"A\",\"id\":\"c" +
                QByteArray::number(i) + "\",\"lyrics\":\"[00:01.00]one\\n[00:02.50]two " +
                QByteArray::number(i) + "\\n[00:04.00]three\"}";
    }
    return body + "]";
}

// Runs a search to its end before returning, so results can be read right after it. A failed check
// returns from this helper, not from the calling test, which then runs on.
void searchAndWait(LyricSearchDialogState &state)
{
    QVERIFY(!runTask(state.runLyricSearch()).failed());
    QVERIFY(!state.loading());
}

// Reads the stored lyric back from the library, not from the dialog. nullopt stands both for a
// song without a local row and for a row without a saved lyric.
std::optional<QString> savedLyric()
{
    const auto stored = runTask(getLocalSong(u"s7"_s)).value.value();
    return stored ? stored->savedLyrics : std::nullopt;
}

} // namespace

// The lyric search dialog's state against a Subsonic server and a custom
// lyric service on loopback, over the real library file.
class TestLyricSearchDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<PlayerManager> m_manager;
    // Built from a reference to the manager, so it is created after the manager and destroyed
    // before it.
    std::unique_ptr<LyricSearchWorld> m_world;
    std::unique_ptr<ModalOverlayNotifier> m_overlay;

    LyricSearchWorld &world() { return *m_world; }
    std::unique_ptr<LyricSearchDialogState> open()
    {
        return std::make_unique<LyricSearchDialogState>(*m_manager, m_overlay.get());
    }

private Q_SLOTS:
    void init()
    {
        // The tests compare English toast and link texts, so the language is fixed before anything
        // is built.
        setAppLanguage(u"en"_s);
        m_manager = std::make_unique<PlayerManager>();
        m_world = std::make_unique<LyricSearchWorld>(*m_manager);
        m_overlay = std::make_unique<ModalOverlayNotifier>();
        ToastList::instance().clear();
    }

    void cleanup()
    {
        // Reverse of the order in init(). A dialog state is local to its test and so is already
        // gone here, before the overlay and manager it was given.
        m_overlay.reset();
        m_world.reset();
        m_manager.reset();
    }

    void opensWithThePlayingItemAndAsksForTen()
    {
        world().useCustom(false, customList(3));
        auto state = open();
        QCOMPARE(state->itemTitle(), u"Harbour Lights (live)"_s);
        QCOMPARE(state->titleText(), u"Harbour Lights (live)"_s);
        QCOMPARE(state->artistText(), u"Mira Vale/Ann"_s);
        searchAndWait(*state);
        // value(0) yields a default request when none arrived, so a missing request shows up as a
        // failed comparison and not as an out-of-range access.
        const FakeRequest request = world().customRequests().value(0);
        QCOMPARE(request.queryValue(u"title"_s), u"Harbour Lights (live)"_s);
        QCOMPARE(request.queryValue(u"artist"_s), u"Mira Vale/Ann"_s);
        QCOMPARE(request.queryValue(u"limit"_s), u"10"_s);
        QCOMPARE(state->resultCount(), 3);
        QCOMPARE(state->source(), DataSourceType::custom);
        QCOMPARE(state->data(state->index(1), LyricSearchDialogState::TitleRole),
                 QVariant(u"T1"_s));
    }

    void aBlankTitleIsFilledFromTheLibrary()
    {
        auto state = open();
        // Blank means whitespace too, not just an empty field. The library's title has no "(live)"
        // suffix, unlike the playing item's, which tells the two sources apart in the checks
        // below.
        state->setTitleText(u"  "_s);
        searchAndWait(*state);
        QCOMPARE(state->titleText(), u"Harbour Lights"_s);
        QCOMPARE(world().subsonic.fake.requestsTo(u"getLyrics"_s).value(0).queryValue(u"title"_s),
                 u"Harbour Lights"_s);
        // Without a custom address there is no other source to offer.
        QVERIFY(!state->showsSourceLink());
        QCOMPARE(state->source(), DataSourceType::server);
    }

    void aSecondSearchWhileOneRunsDoesNothing()
    {
        // Has to come before the search starts: the held answer keeps the first run in flight
        // while the second is tried.
        world().holdServerLyrics();
        auto state = open();
        // The task runs at once up to its first suspension, so loading() can be checked on the
        // next line without turning the event loop.
        QCoro::Task<> first = state->runLyricSearch();
        QVERIFY(state->loading());
        QTRY_COMPARE(world().serverLyricRequests(), 1);
        // Both ways in are tried, the plain call and the awaitable one. The latter has to finish
        // without failing although the first run is still held.
        state->search();
        QVERIFY(!runTask(state->runLyricSearch()).failed());
        // The first task can finish once its answer is let go, so this precedes the wait for it.
        world().release();
        QVERIFY(!runTask(std::move(first)).failed());
        QVERIFY(!state->loading());
        QCOMPARE(world().serverLyricRequests(), 1);
        QCOMPARE(state->resultCount(), 1);
    }

    void theSourceLinkSwitchesAndFollowsTheAnswer()
    {
        world().useCustom(true, "[]");
        auto state = open();
        searchAndWait(*state);
        QCOMPARE(state->source(), DataSourceType::server);
        QVERIFY(state->showsSourceLink());
        QCOMPARE(state->sourceLinkText(), u"Use custom lyrics source"_s);

        // Custom asked for, nothing there: the server's answer, and the link as before.
        state->toggleSource();
        // toggleSource() hands back no task to wait for, so the end of its search is seen through
        // loading().
        QTRY_VERIFY(!state->loading());
        QCOMPARE(world().customRequests().size(), 1);
        QCOMPARE(state->source(), DataSourceType::server);
        QCOMPARE(state->sourceLinkText(), u"Use custom lyrics source"_s);

        world().useCustom(true, customList(2));
        state->toggleSource();
        QTRY_VERIFY(!state->loading());
        QCOMPARE(state->source(), DataSourceType::custom);
        QCOMPARE(state->resultCount(), 2);
        QCOMPARE(state->sourceLinkText(), u"Use music service's lyrics interface"_s);
    }

    void theSelectedPageStaysWhileTheListHasIt()
    {
        world().useCustom(false, customList(3));
        auto state = open();
        searchAndWait(*state);
        // Index 2 is the last of three results and survives a repeated search. Once the list
        // shrinks to two it is out of range, and the selection goes to 0, not to the nearest
        // remaining index 1.
        state->setSelected(2);
        searchAndWait(*state);
        QCOMPARE(state->selected(), 2);
        world().useCustom(false, customList(2));
        searchAndWait(*state);
        QCOMPARE(state->selected(), 0);
    }

    void saveWithoutAResultSaysSo()
    {
        world().subsonic.serveLyrics(QString());
        auto state = open();
        // A result with a blank lyric is none to save either.
        state->useChosenLyricsResult();
        searchAndWait(*state);
        QVERIFY(isBlank(state->results().value(0).lyric));
        state->useChosenLyricsResult();
        // One toast for each of the two calls: the one before any search and the one on the blank
        // result.
        QCOMPARE(ToastList::instance().toasts().size(), 2);
        QCOMPARE(ToastList::instance().toasts().value(0).second, u"No lyrics found"_s);
        QCOMPARE(savedLyric(), std::nullopt);
    }

    void saveAppliesTheSelectedPage()
    {
        world().useCustom(false, customList(2));
        auto state = open();
        searchAndWait(*state);
        state->setSelected(1);
        state->useChosenLyricsResult();
        const QString chosen = u"[00:01.00]one\n[00:02.50]two 1\n[00:04.00]three"_s;
        // The save is not awaited by the call, so the library is polled until the text of row 1
        // appears.
        QTRY_COMPARE(savedLyric(), std::optional(chosen));
        const QueueItem current = *m_manager->queueManager().currentItem();
        QCOMPARE(current->details().lyrics, std::optional(chosen));
        QVERIFY(current->details().parsedLyrics.has_value());
        QVERIFY(current->details().parsedLyrics->value(0).contains(u"two 1"_s));
    }

    void disablingSavesNoLyrics()
    {
        auto state = open();
        state->disableLyrics();
        // Disabling stores this text as the saved lyric instead of clearing it, so the song stays
        // distinct from one with nothing saved, which reads back as nullopt.
        QTRY_COMPARE(savedLyric(), std::optional(u"No lyrics"_s));
        QCOMPARE((*m_manager->queueManager().currentItem())->details().lyrics,
                 std::optional(u"No lyrics"_s));
    }

    void previewsFollowThePlayingSongOnly()
    {
        world().useCustom(false, customList(1));
        auto state = open();
        searchAndWait(*state);
        PositionInfo at;
        at.position = std::chrono::milliseconds(4200);
        m_manager->events().post(PlayerEvent::ofPosition(at));
        // 4200 ms lies past the third line's stamp of 4000 ms, hence line index 2.
        QCOMPARE(state->previewPositionMs(), 4200.0);
        QCOMPARE(state->lineIndexAt(0, state->previewPositionMs()), 2);

        // Another song starts: the previews hold at 3 s, around the second line.
        QVERIFY(!runTask(m_manager->queueManager().skipToNext()).failed());
        m_manager->events().post(PlayerEvent::ofAudioInfo(m_manager->currentQueueItem()));
        // The same 4200 ms is posted again, now for the other song. A preview still following the
        // player would read 4200 here, not the fixed 3000, which lies between the stamps 2500 and
        // 4000 and so gives index 1.
        m_manager->events().post(PlayerEvent::ofPosition(at));
        QCOMPARE(state->previewPositionMs(), 3000.0);
        QCOMPARE(state->lineIndexAt(0, state->previewPositionMs()), 1);
        // There is one result, so index 5 has no lyric to look in, and -1 stands for no line.
        QCOMPARE(state->lineIndexAt(5, 3000), -1);
    }
};

VELLORIA_TEST_MAIN_WITH(QApplication, TestLyricSearchDialog)
#include "tst_lyricsearchdialog.moc"
