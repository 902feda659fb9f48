/*
 * Feeds the now-playing controls with state gathered from player events, the queue and the event
 * bus, and carries out their actions. Events lead to update methods that recompute a value,
 * compare it with the stored one and emit a signal only on a difference; the song itself is
 * announced every time. Actions that have to wait run as coroutines started with fireAndForget.
 * Those that use the model after a wait check a QPointer first.
 */
#include "nowplayingcontrolsmodel.h"

#include "core/appruntime.h"
#include "core/clock.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/songqueries.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/sleeptimer.h"
#include "playback/songfavourites.h"
#include "ui/appstate/globalflags.h"
#include "ui/components/coverimageprovider.h"
#include "ui/overlay/errortoast.h"
#include "ui/overlay/shelltimers.h"
#include "ui/player/playerbarmodel.h"
#include "ui/player/playerbarrules.h"
#include "ui/shell/router.h"
#include "ui/shell/routetable.h"
#include "ui/songmenu/songmenus.h"

#include <QPointer>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {
// Takes the id by value, because the coroutine can outlive the caller's string. The result is
// dropped, so that changeFavorite has a task without a value to pass on.
QCoro::Task<> starSong(PlayerManager *manager, bool star, QString id)
{
    QStringList ids;
    ids.append(id);
    const bool done = co_await setSongsStarred(*manager, star, ids);
    Q_UNUSED(done);
}

// A failed change is told to the user; the favourite stays as it was.
QCoro::Task<> changeFavorite(PlayerManager *manager, bool star, QString id)
{
    co_await runWithErrorToast(starSong(manager, star, std::move(id)));
}
} // namespace

NowPlayingControlsModel::NowPlayingControlsModel(QObject *parent)
    : NowPlayingControlsModel(PlayerManager::instance(), AppRuntime::eventBus(), parent)
{
}

NowPlayingControlsModel::NowPlayingControlsModel(PlayerManager &manager, EventBus &bus,
                                                 QObject *parent)
    : NowPlayingSongState(manager.currentQueueItem(), parent), m_manager(manager)
{
    PlayerEvents &events = manager.events();
    // A new song also moves the position in the queue, so the neighbours are worked out again.
    connect(&events, &PlayerEvents::audioInfo, this, [this](const std::optional<QueueItem> &item) {
        setItem(item);
        updateQueue();
    });
    connect(&events, &PlayerEvents::lyricLine, this,
            [this](const std::optional<CurrentLyricLine> &line) {
                // No line event content and a line without text both become an empty optional,
                // which hasLyricLine reports as false; a line whose text is an empty string still
                // counts as a line.
                std::optional<QString> text = line ? line->currentLine : std::nullopt;
                if (text == m_lyricLine)
                    return;
                m_lyricLine = std::move(text);
                Q_EMIT lyricLineChanged();
            });
    connect(&manager.queueManager().events(), &PlayerEvents::queue, this,
            [this] { updateQueue(); });
    m_transcode = bus.listen<TranscodeWaitEvent>(this, [this](const TranscodeWaitEvent &e) {
        m_transcoding = e.waiting;
        updateBadge();
    });
    m_sleep = bus.listen<SleepTimerEvent>(this, [this](const SleepTimerEvent &) { updateBadge(); });
    // The loop mode decides whether the last song has a next one.
    m_settings = bus.listen<SettingsChangedEvent>(this, [this](const SettingsChangedEvent &) {
        updateQueue();
        readCoverStyle();
    });

    // Events tell only of later changes, so the current queue and sleep timer are read once here.
    updateQueue();
    updateBadge();
}

bool NowPlayingControlsModel::starred() const
{
    return item() && (*item())->starred;
}

bool NowPlayingControlsModel::downloaded() const
{
    // Tells whether a path is recorded for the song; the disk is not checked.
    return item() && (*item())->details().cachedFilePath.has_value();
}

void NowPlayingControlsModel::setItem(const std::optional<QueueItem> &item)
{
    // Stored before the signal, so that views reading starred or downloaded in response get the
    // new song's values.
    storeItem(item);
    Q_EMIT songChanged();
}

void NowPlayingControlsModel::updateQueue()
{
    // Without a queue state both neighbours are absent and both flags become false.
    const std::optional<QueueState> &state = m_manager.queueManager().state();
    bool previous = false;
    bool next = false;
    if (state) {
        // Read afresh on each call, so a changed loop mode takes effect with the next update.
        const NavigationRules rules = queueNavigationRules();
        previous = state->previousIndex(rules).has_value();
        next = state->nextIndex(rules).has_value();
    }
    if (previous == m_hasPrevious && next == m_hasNext)
        return;
    m_hasPrevious = previous;
    m_hasNext = next;
    Q_EMIT queueChanged();
}

void NowPlayingControlsModel::updateBadge()
{
    const std::optional<QDateTime> end = m_manager.sleepTimer().endTime();
    QString text;
    // Transcoding wins over the sleep timer: while both are active the badge shows the transcoding
    // text, and the timer's text returns when the wait ends.
    if (m_transcoding) {
        text = isChineseLocale() ? u"转码中"_s : u"Transcoding"_s;
    } else if (end) {
        // The sleep timer's own text once it is installed; the clock until then.
        const qint64 left = std::max<qint64>(0, appClock().now().msecsTo(*end));
        text = sleepTimerRemainingFromSource().value_or(
            playerBarClock(std::chrono::milliseconds(left - left % 1000)));
    }
    // Kept apart from the text because badgeVisible depends on it: the timer can start or end
    // during transcoding while the text stays the same.
    const bool runs = end.has_value();
    if (runs == m_sleepTimerRuns && text == m_badgeText)
        return;
    m_sleepTimerRuns = runs;
    m_badgeText = std::move(text);
    Q_EMIT badgeChanged();
}

QString NowPlayingControlsModel::clock(double milliseconds) const
{
    // Negative input becomes 0, and so does NaN, since std::max keeps its first argument when the
    // comparison is false. Fractions of a millisecond are cut off.
    return playerBarClock(std::chrono::milliseconds(qint64(std::max(0.0, milliseconds))));
}

void NowPlayingControlsModel::setSongFavorite(const QString &songId, bool starred)
{
    if (songId.isEmpty())
        return;
    // Only starts the change; the stored item is not touched here, so starred keeps its value for
    // now.
    fireAndForget(changeFavorite(&m_manager, starred, songId), u"收藏歌曲失败："_s);
}

void NowPlayingControlsModel::openCurrentSongInfo()
{
    // Asks the manager for the current song instead of using the item stored in this model.
    const std::optional<QueueItem> item = m_manager.currentQueueItem();
    if (!item)
        return;
    Router::instance().push(buildLocation(u"/song_info"_s, {{u"id"_s, (*item)->id}}));
    GlobalFlags::instance().setNowPlayingOpen(false);
}

void NowPlayingControlsModel::openCurrentSongActions(const QString &songId)
{
    if (songId.isEmpty())
        return;
    fireAndForget(showSongActions(songId), u"打开歌曲操作菜单失败："_s);
}

QCoro::Task<> NowPlayingControlsModel::showSongActions(QString songId)
{
    const QPointer<NowPlayingControlsModel> alive(this);
    const std::optional<LibrarySong> song = co_await getLibrarySongById(songId);
    // The model may have been destroyed during the lookup, so alive is tested before anything uses
    // this.
    if (!alive || !song)
        co_return;
    // An object created outside QML has no engine, and then no menu opens.
    if (QQmlEngine *engine = qmlEngine(this))
        co_await openSongActionMenu(engine, *song, false);
}

void NowPlayingControlsModel::onVolumePagerSwiped(int page)
{
    fireAndForget(stepVolume(page), u"调节音量失败："_s);
}

QCoro::Task<> NowPlayingControlsModel::stepVolume(int page)
{
    const QPointer<NowPlayingControlsModel> alive(this);
    // Without an output, or on the middle page 1, no volume step is made, but the pager is still
    // asked back below.
    if (Player *output = m_manager.playerFor()) {
        if (page == 0)
            co_await output->volumeDown();
        else if (page == 2)
            co_await output->volumeUp();
    }
    // The volume call may outlast the model, and the timer below needs a living this.
    if (!alive)
        co_return;
    shellTimers().runAfter(std::chrono::milliseconds(pagerReturnDelayMs), this,
                           [this] { Q_EMIT returnToMiddlePage(); });
}
