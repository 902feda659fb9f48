/*
 * Tests the dialogs that act on the application-wide settings, toasts and shell timers, without
 * building any QML. Each case drives a state object or a coroutine directly, then reads back what
 * reached the settings, the toast list, the log or the database. Because those are shared across
 * the process, every case starts from fresh settings and an empty toast list and hands them back
 * afterwards. Queueing and dialog answers may finish in a later turn of the event loop, so they
 * are polled for, while the countdown moves only when its hand-driven timers are advanced.
 */
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "librarytestdatabase.h"
#include "logcapture.h"
#include "playback/playermanager.h"
#include "servers/musicserversettings.h"
#include "servers/serverconfig.h"
#include "servers/serverconnectionstate.h"
#include "servers/serverruntime.h"
#include "storage/storagepaths.h"
#include "testenvironment.h"
#include "ui/overlay/dialogroutes.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/overlay/shelltimers.h"
#include "ui/overlay/toastlist.h"
#include "ui/settings/aboutpagemodel.h"
#include "ui/settings/audioquality.h"
#include "ui/settings/autoplaydialogstate.h"
#include "ui/settings/downloadsettingsdialogstate.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Qt Test carries data columns in QVariant, so these types must be registered before addColumn and
// QFETCH can use them.
Q_DECLARE_METATYPE(QList<AudioQuality>)
Q_DECLARE_METATYPE(std::optional<MusicServerType>)

namespace {

// Runs the task and keeps its answer once it ends.
template <typename T> struct Watched {
    // Kept apart from the value because an empty optional is itself a valid answer: a cancelled
    // dialog and one still open would otherwise look alike.
    bool done = false;
    T value{};
};
// The shared pointer is taken by value, so the coroutine frame keeps the result alive even if the
// caller has already returned. The value is written before the flag, so whoever sees done can read
// it.
template <typename T> QCoro::Task<> watch(QCoro::Task<T> task, std::shared_ptr<Watched<T>> into)
{
    into->value = co_await std::move(task);
    into->done = true;
}

// The id also ends the title, which keeps songs apart. Only a given file fills in localSong, and
// that is what makes a song count as already downloaded.
LibrarySong songNamed(const QString &id, const std::optional<QString> &file = std::nullopt)
{
    Song s;
    s.id = id;
    s.title = u"Harbour Lights "_s + id;
    s.artists = {u"Mira Vale"_s};
    s.suffix = u"flac"_s;
    LibrarySong song(s);
    if (file) {
        song.localSong = LocalSong(id);
        song.localSong->cachedFilePath = *file;
    }
    return song;
}

// Texts come in the list's own order, newest first, and the kind of each toast is dropped.
QStringList toastTexts()
{
    QStringList texts;
    for (const auto &[kind, text] : ToastList::instance().toasts())
        texts << text;
    return texts;
}

} // namespace

// The download settings dialog's folder, quality and queueing, and the
// auto-play countdown on the shell's timers.
class TestSettingsDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        AppSettings::useFreshDefaultsForTests();
        ToastList::instance().clear();
    }
    // Qt Test runs this even when a check has ended the case early. The timers installed by the
    // countdown case are a local of that case, so the global pointer to them must not reach the
    // next one.
    void cleanup()
    {
        setShellTimers(nullptr);
        ToastList::instance().clear();
        AppSettings::resetForTests();
        AppLog::resetForTests();
    }

    // Through the current server as the dialogs ask: every kind but Audio
    // Station, and no server at all, gets the five bit-rate choices.
    void qualityLists_data()
    {
        QTest::addColumn<std::optional<MusicServerType>>("kind");
        QTest::addColumn<QList<AudioQuality>>("offered");
        // Order matters to the comparison. It runs from the highest bit rate down, and high (320K)
        // stands before higher (256K) despite the names.
        const QList<AudioQuality> full{AudioQuality::origin, AudioQuality::high,
                                       AudioQuality::higher, AudioQuality::standard,
                                       AudioQuality::low};
        QTest::newRow("no server") << std::optional<MusicServerType>() << full;
        QTest::newRow("subsonic") << std::optional(MusicServerType::subsonic) << full;
        QTest::newRow("navidrome") << std::optional(MusicServerType::navidrome) << full;
        QTest::newRow("jellyfin") << std::optional(MusicServerType::jellyfin) << full;
        QTest::newRow("emby") << std::optional(MusicServerType::emby) << full;
        QTest::newRow("plex") << std::optional(MusicServerType::plex) << full;
        QTest::newRow("audio station")
            << std::optional(MusicServerType::audioStation)
            << QList<AudioQuality>{AudioQuality::origin, AudioQuality::unknown};
    }

    void qualityLists()
    {
        QFETCH(std::optional<MusicServerType>, kind);
        QFETCH(QList<AudioQuality>, offered);
        // The row without a server adds nothing, so the overload without an argument meets an
        // empty registry. The other rows check the list by kind first, then the same list through
        // the registered server.
        if (kind) {
            AppSettings::musicServer().addServerConfig(
                ServerConfig::create(QList{ServerCredential(u"u"_s, u"pw"_s)},
                                     QStringList{u"http://127.0.0.1:1/"_s}, *kind));
            QCOMPARE(audioQualityMenuItems(*kind), offered);
        }
        QCOMPARE(audioQualityMenuItems(), offered);
        ModalOverlayNotifier overlay;
        QList<AudioQuality> shown;
        for (const QVariant &entry : DownloadSettingsDialogState({}, &overlay).qualities())
            shown << AudioQuality(entry.toMap().value(u"quality"_s).toInt());
        QCOMPARE(shown, offered);
    }

    void qualityLabels()
    {
        QCOMPARE(audioQualityLabel(AudioQuality::origin, false), u"Lossless (No transcoding)"_s);
        QCOMPARE(audioQualityLabel(AudioQuality::higher, false), u"High (256K)"_s);
        QCOMPARE(audioQualityLabel(AudioQuality::high, true), u"极高（320K）"_s);
        // The unknown value has no bit rate to show and reads as plain "Standard"; the second
        // argument picks Chinese over English.
        QCOMPARE(audioQualityLabel(AudioQuality::unknown, false), u"Standard"_s);
        QCOMPARE(audioQualityLabel(AudioQuality::unknown, true), u"标准"_s);
    }

    // Unset, the folder is the music folder; a chosen one is shown and kept;
    // a cancelled choice keeps it and closes with the error toast.
    void theFolderIsKeptUnlessTheChoiceIsCancelled()
    {
        LogCapture log;
        ModalOverlayNotifier overlay;
        DownloadSettingsDialogState state({}, &overlay);
        QCOMPARE(state.folder(), StoragePaths::musicDir());

        QTemporaryDir chosen;
        state.folderChosen(QUrl::fromLocalFile(chosen.path()));
        QCOMPARE(state.folder(), chosen.path());
        QCOMPARE(AppSettings::transform().lastDownloadPath, std::optional<QString>(chosen.path()));
        QVERIFY(log.contains(u"新的下载位置："_s + chosen.path()));
        // The next dialog opens there.
        QCOMPARE(DownloadSettingsDialogState({}, &overlay).folder(), chosen.path());

        // Both ways of giving nothing, a cancel and an empty URL, must leave the stored path alone
        // and add one toast each, hence two equal texts below.
        state.folderChoiceCancelled();
        state.folderChosen(QUrl()); // a picker that gave nothing
        QCOMPARE(state.folder(), chosen.path());
        QCOMPARE(AppSettings::transform().lastDownloadPath, std::optional<QString>(chosen.path()));
        const QString none =
            isChineseLocale() ? u"未选择下载位置"_s : u"No download location selected"_s;
        QCOMPARE(toastTexts(), (QStringList{none, none}));
    }

    void aChipStoresItsQualityAndTheSelectedOneChangesNothing()
    {
        ModalOverlayNotifier overlay;
        DownloadSettingsDialogState state({}, &overlay);
        QSignalSpy changed(&state, &DownloadSettingsDialogState::qualityChanged);
        // With fresh settings origin is already the selected quality, so choosing it must not emit
        // the signal.
        state.selectQuality(int(AudioQuality::origin));
        QCOMPARE(changed.size(), 0);
        state.selectQuality(int(AudioQuality::low));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(AppSettings::transform().lastDownloadAudioQuality, AudioQuality::low);
        // The number comes in as a plain int, so a value outside the enum has to be turned away
        // before it is stored.
        state.selectQuality(99); // not a quality
        QCOMPARE(AppSettings::transform().lastDownloadAudioQuality, AudioQuality::low);
        QStringList selected;
        for (const QVariant &entry : state.qualities())
            if (entry.toMap().value(u"selected"_s).toBool())
                selected << entry.toMap().value(u"label"_s).toString();
        QCOMPARE(selected, QStringList{audioQualityLabel(AudioQuality::low, isChineseLocale())});
    }

    // "Start Download" queues the songs without a local file at the chosen
    // quality and toasts their count; all downloaded already gives 0.
    void startingQueuesTheSongsAndToastsTheCount()
    {
        LibraryTestDatabase db;
        AppRuntime::connectionState().setOffline(true); // the runner stays idle
        QTemporaryDir music;
        QFile kept(QDir(music.path()).filePath(u"kept.flac"_s));
        // Creates an empty file on disk, so the cached path of song c points at something that
        // exists.
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        // Differs from the default origin, so the quality column shows that the stored choice
        // reached the tasks.
        AppSettings::transform().lastDownloadAudioQuality = AudioQuality::higher;
        ModalOverlayNotifier overlay;

        DownloadSettingsDialogState state(
            {songNamed(u"a"_s), songNamed(u"b"_s), songNamed(u"c"_s, kept.fileName())}, &overlay);
        // Of a, b and c only c has a local file, so two tasks are stored and the toast counts 2.
        state.queueSongsForDownload();
        QTRY_COMPARE(toastTexts(), QStringList{downloadQueuedToastText(2, isChineseLocale())});
        const QList<SqlRow> rows =
            db.select(u"SELECT _id, quality FROM download_task ORDER BY _id"_s);
        QCOMPARE(rows.size(), 2);
        for (const SqlRow &row : rows)
            QCOMPARE(row.value(u"quality").toInt(), int(AudioQuality::higher));
        QTRY_VERIFY(!overlay.visible());

        ToastList::instance().clear();
        // This state is a temporary that dies at the end of the statement. The toast may come
        // later, so the queueing must not depend on the dialog still being there.
        DownloadSettingsDialogState({songNamed(u"c"_s, kept.fileName())}, &overlay)
            .queueSongsForDownload();
        QTRY_COMPARE(toastTexts(), QStringList{downloadQueuedToastText(0, isChineseLocale())});
        QCOMPARE(downloadQueuedToastText(3, false), u"Added 3 songs to download queue"_s);
        QCOMPARE(downloadQueuedToastText(3, true), u"共添加 3 首歌曲到下载队列"_s);
        AppRuntime::connectionState().setOffline(false);
    }

    // 3, 2, 1, then true at 3 s; a cancel or a barrier tap gives none, and
    // no later tick changes anything.
    void theCountdownAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("runs out") << u"wait"_s;
        QTest::newRow("cancel after 1 s") << u"cancel"_s;
        QTest::newRow("barrier tap after 1 s") << u"barrier"_s;
    }

    void theCountdownAnswers()
    {
        QFETCH(QString, how);
        ManualShellTimers timers;
        // Must come before the dialog is shown, so that its countdown is scheduled on these timers
        // and not on real time.
        setShellTimers(&timers);
        DialogRoutes routes(nullptr);
        auto answer = std::make_shared<Watched<std::optional<bool>>>();
        // A QCoro task starts running at once, up to its first suspension, which is why the route
        // can be counted on the next line without spinning the event loop.
        auto watching = watch(showAutoPlayDialog(routes), answer);
        QCOMPARE(routes.count(), 1);
        auto *state = qobject_cast<AutoPlayDialogState *>(routes.topDialogState());
        QVERIFY(state);
        QCOMPARE(state->secondsLeft(), 3);
        timers.advance(1000ms);
        QCOMPARE(state->secondsLeft(), 2);

        if (how == u"wait"_s) {
            timers.advance(1000ms);
            QCOMPARE(state->secondsLeft(), 1);
            // The total is now 1000 + 1000 + 999 = 2999 ms, one short of the end, so there must be
            // no answer yet; the next 1 ms completes it.
            timers.advance(999ms);
            QVERIFY(!answer->done);
            timers.advance(1ms);
            QTRY_VERIFY(answer->done);
            QCOMPARE(answer->value, std::optional<bool>(true));
        } else {
            // Cancel goes through the state, the barrier tap through the route's id. Both must end
            // in an empty optional, which differs from an answer of false.
            if (how == u"cancel"_s)
                state->cancel();
            else
                routes.dismiss(routes.data(routes.index(0), DialogRoutes::RouteIdRole).toInt());
            QTRY_VERIFY(answer->done);
            QCOMPARE(answer->value, std::optional<bool>());
            // A short step, so the route is still in its transition and its state can still be
            // read.
            timers.advance(150ms);
            QCOMPARE(state->secondsLeft(), 2);
        }
        // The route leaves after its transition, with its state.
        timers.advance(5000ms);
        QCOMPARE(routes.count(), 0);
        // A timer left over here could fire for a dialog that no longer exists.
        QCOMPARE(timers.pendingCount(), 0);
    }

    // Each tap of the version row toasts the count so far; a new page counts from 0.
    void theVersionRowCountsTapsPerPage()
    {
        AppRuntime::setPackageInfo({u"1.0.0"_s, u"7"_s});
        {
            AboutPageModel page;
            // Called by hand because no QML engine is there to do it.
            page.componentComplete();
            QCOMPARE(page.versionText(), u"1.0.0 (7)"_s);
            for (int i = 0; i < 3; ++i)
                page.tapVersion();
        }
        AboutPageModel again;
        again.componentComplete();
        again.tapVersion();
        const bool zh = isChineseLocale();
        // Newest first: the second page's single tap leads with 1, followed by the first page's
        // taps 3, 2, 1.
        QCOMPARE(toastTexts(),
                 (QStringList{versionTapToastText(1, zh), versionTapToastText(3, zh),
                              versionTapToastText(2, zh), versionTapToastText(1, zh)}));
        QCOMPARE(versionTapToastText(2, false),
                 u"You have tapped 2 times in a row, are you trying to do something?"_s);
        QCOMPARE(versionTapToastText(2, true), u"你已经连续点击2次了，你是不是想干点什么？"_s);
        // Without a check's record the page says it is the latest.
        QVERIFY(!again.updateAvailable() && !again.canShowUpdate());
        QCOMPARE(updateStatusText(false, false), u"Already the latest version"_s);
        QCOMPARE(updateStatusText(true, true), u"有新版本"_s);
    }

    void noOfferWithTheSettingOff()
    {
        QObject view;
        AppSettings::player().autoPlayOnStart = false;
        // Ends at once, without a window or a queue.
        QVERIFY(QCoro::waitFor(autoPlayOnStartEnds(&view)));
    }

private:
    // Declared outside the slots section so that Qt Test does not run it as a case of its own.
    static QCoro::Task<bool> autoPlayOnStartEnds(QObject *view);
};

// Turns a task without a result into one that gives true, so QVERIFY has a value to check. It is
// reached only once the awaited task has ended.
QCoro::Task<bool> TestSettingsDialogs::autoPlayOnStartEnds(QObject *view)
{
    co_await autoPlayOnStart(view, PlayerManager::instance());
    co_return true;
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not a header.
VELLORIA_TEST_MAIN(TestSettingsDialogs)
#include "tst_settingsdialogs.moc"
