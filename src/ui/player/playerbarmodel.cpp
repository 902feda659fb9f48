/*
 * Backs one player bar with the state it draws and the actions it triggers. Events from the
 * player, the queue and the event bus update cached members, and a signal goes out when a cached
 * value really differs. The constructor connects first and then reads the current state through
 * the same helpers, so a late-made bar starts filled. Actions go to the player manager, the router
 * or the global flags and mostly run unawaited, with results coming back as events. Status text is
 * rebuilt from position, transcoding flag and sleep timer together, whichever of them changed.
 */
#include "playerbarmodel.h"

#include "core/appruntime.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/songfavourites.h"
#include "playerbarrules.h"
#include "ui/appstate/globalflags.h"
#include "ui/components/coverimageprovider.h"
#include "ui/overlay/errortoast.h"
#include "ui/library/artistopening.h"
#include "ui/shell/router.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// One slot shared by the setter, the getter and the status text. Being a function-local static, it
// is built on first use, so the source can be installed at any point of start-up.
std::function<std::optional<QString>()> &sleepTimerRemaining()
{
    static std::function<std::optional<QString>()> source;
    return source;
}

// The id is taken by value so the coroutine owns it across the co_await; a reference into m_item
// could dangle once the song changes.
QCoro::Task<> setStar(PlayerManager *manager, bool star, QString id)
{
    QStringList ids;
    ids.append(id);
    const bool done = co_await setSongsStarred(*manager, star, ids, true, nullptr);
    Q_UNUSED(done);
}

// A failed change is told to the user; the favourite stays as it was.
QCoro::Task<> changeStar(PlayerManager *manager, bool star, QString id)
{
    co_await runWithErrorToast(setStar(manager, star, std::move(id)));
}
} // namespace

void setSleepTimerRemainingSource(std::function<std::optional<QString>()> source)
{
    sleepTimerRemaining() = std::move(source);
}

std::optional<QString> sleepTimerRemainingFromSource()
{
    // Calling an empty std::function throws, so a missing source is answered here.
    if (!sleepTimerRemaining())
        return std::nullopt;
    return sleepTimerRemaining()();
}

PlayerBarModel::PlayerBarModel(QObject *parent)
    : PlayerBarModel(PlayerManager::instance(), AppRuntime::eventBus(), parent)
{
}

PlayerBarModel::PlayerBarModel(PlayerManager &manager, EventBus &bus, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    PlayerEvents &events = manager.events();
    connect(&events, &PlayerEvents::audioInfo, this, [this](const std::optional<QueueItem> &item) {
        setItem(item);
        animatePlayerBarColor();
        updateQueue();
    });
    connect(&events, &PlayerEvents::position, this, &PlayerBarModel::setPosition);
    connect(&events, &PlayerEvents::playing, this, [this](bool playing) {
        // Repeated reports of the same state stop here and do not re-evaluate bindings.
        if (playing == m_playing)
            return;
        m_playing = playing;
        Q_EMIT playingChanged();
    });
    connect(&manager.queueManager().events(), &PlayerEvents::queue, this,
            [this] { updateQueue(); });
    m_transcodeSubscription =
        bus.listen<TranscodeWaitEvent>(this, [this](const TranscodeWaitEvent &e) {
            // The transcoding property has no signal of its own. It notifies through
            // statusTextChanged, which follows because the flag changes the text's suffix.
            m_transcoding = e.waiting;
            updateStatusText();
        });
    // The event is only a prompt; the remaining time itself is read from the installed source.
    m_sleepSubscription =
        bus.listen<SleepTimerEvent>(this, [this](const SleepTimerEvent &) { updateStatusText(); });

    // A bar made while a song plays shows it at once.
    setItem(manager.currentQueueItem());
    if (const Player *output = manager.playerFor()) {
        m_playing = output->playing();
        if (const std::optional<PlayerDuration> at = output->position()) {
            m_position.position = *at;
            m_position.bufferedPosition = output->bufferedPosition();
            // From here on a report equal to these values is dropped by setPosition().
            m_hasPosition = true;
        }
    }
    updateQueue();
    updateStatusText();
}

void PlayerBarModel::setInShell(bool inShell)
{
    if (inShell == m_inShell)
        return;
    m_inShell = inShell;
    Q_EMIT inShellChanged();
}

QString PlayerBarModel::songId() const
{
    return m_item ? (*m_item)->id : QString();
}

QString PlayerBarModel::title() const
{
    return m_item ? (*m_item)->title : u"Velloria"_s;
}

QString PlayerBarModel::artist() const
{
    return m_item ? (*m_item)->artist : QString();
}

QString PlayerBarModel::album() const
{
    return m_item ? (*m_item)->album : QString();
}

QString PlayerBarModel::coverSource() const
{
    if (!m_item || !(*m_item)->details().coverImage || (*m_item)->details().coverImage->isEmpty())
        return {};
    return CoverImageProvider::sourceForFile(*(*m_item)->details().coverImage, 4.0 / 44.0);
}

int PlayerBarModel::playMode() const
{
    return m_playMode;
}

int PlayerBarModel::queueLength() const
{
    return m_queueLength;
}

double PlayerBarModel::position() const
{
    // The stored count is a thousand times finer than the milliseconds QML gets: a count of
    // 1500500 reads as 1500.5.
    return double(m_position.position.count()) / 1000.0;
}

double PlayerBarModel::bufferedPosition() const
{
    return double(m_position.bufferedPosition.count()) / 1000.0;
}

double PlayerBarModel::duration() const
{
    return double(m_position.duration.count()) / 1000.0;
}

bool PlayerBarModel::canSeek() const
{
    // An output alone is not enough: seekTo() scales by the duration, so a zero duration has
    // nothing to seek in.
    return m_manager.playerFor() != nullptr && m_position.duration > PlayerDuration(0);
}

void PlayerBarModel::setItem(const std::optional<QueueItem> &item)
{
    // These comparisons read the old m_item, partly through coverSource() and starred(), so they
    // must come before the assignment. The signals come after it, so that handlers read the new
    // song. If both sides are empty, the songs count as the same.
    const bool sameSong =
        item.has_value() == m_item.has_value() &&
        (!item || ((*item)->id == (*m_item)->id && (*item)->title == (*m_item)->title &&
                   (*item)->artist == (*m_item)->artist && (*item)->album == (*m_item)->album));
    // The ratio must stay equal to the one in coverSource(); otherwise the two strings would
    // differ and the same cover would be signalled as changed.
    const bool sameCover =
        coverSource() ==
        (item && (*item)->details().coverImage
             ? CoverImageProvider::sourceForFile(*(*item)->details().coverImage, 4.0 / 44.0)
             : QString());
    const bool sameStar = starred() == (item && (*item)->starred);
    m_item = item;
    if (!sameSong)
        Q_EMIT songChanged();
    if (!sameCover)
        Q_EMIT coverChanged();
    if (!sameStar)
        Q_EMIT starredChanged();
}

void PlayerBarModel::setPosition(const PositionInfo &position)
{
    // Until a position is known, even a report equal to the default value goes through, so the
    // first one is always announced.
    if (m_hasPosition && position == m_position)
        return;
    m_position = position;
    m_hasPosition = true;
    Q_EMIT positionChanged();
    updateStatusText();
}

void PlayerBarModel::updateStatusText()
{
    std::optional<QString> sleepText;
    if (sleepTimerRemaining())
        sleepText = sleepTimerRemaining()();
    QString text = playerBarStatusText(m_position.position, m_position.duration, m_transcoding,
                                       sleepText, isChineseLocale());
    // Position reports can come several times a second while the clock shows whole seconds, so
    // most of them end here.
    if (text == m_statusText)
        return;
    m_statusText = std::move(text);
    Q_EMIT statusTextChanged();
}

void PlayerBarModel::updateQueue()
{
    // Without a queue state the bar falls back to mode all and length 0. Both values are compared
    // separately, so adding a song does not signal a mode change.
    const std::optional<QueueState> &state = m_manager.queueManager().state();
    const int mode = state ? int(state->playMode) : int(PlayMode::all);
    const int length = state ? int(state->items.size()) : 0;
    if (mode != m_playMode) {
        m_playMode = mode;
        Q_EMIT playModeChanged();
    }
    if (length != m_queueLength) {
        m_queueLength = length;
        Q_EMIT queueLengthChanged();
    }
}

void PlayerBarModel::animatePlayerBarColor()
{
    // The colour comes from the queue manager's current item, not from m_item; without an item or
    // palette the rules give the default tint.
    const std::optional<QueueItem> item = m_manager.queueManager().currentItem();
    const QColor next = playerBarTintTarget(item ? (*item)->details().palette : std::nullopt);
    if (next == m_targetColor)
        return;
    // The old target is kept for the animation request, since m_targetColor must already hold the
    // new colour when handlers of the first signal read it.
    const QColor from = m_targetColor;
    m_targetColor = next;
    Q_EMIT targetColorChanged();
    Q_EMIT tintAnimationRequested(from, next);
}

QColor PlayerBarModel::withLightness(const QColor &color, double lightness) const
{
    return colorWithLightness(color, lightness);
}

QColor PlayerBarModel::withAlpha(QColor color, double alpha) const
{
    // Scales the colour's own alpha instead of replacing it: 0.5 on a half-transparent colour
    // gives 0.25.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

void PlayerBarModel::seekTo(double fraction)
{
    Player *output = m_manager.playerFor();
    if (!output || m_position.duration <= PlayerDuration(0))
        return;
    // The clamp keeps a drag past either end inside the song. A fraction of 0.25 with a duration
    // count of 200000000 seeks to 50000000.
    const auto target = PlayerDuration(
        qint64(std::clamp(fraction, 0.0, 1.0) * double(m_position.duration.count())));
    fireAndForget(output->seek(target), u"跳转播放位置失败："_s);
}

void PlayerBarModel::togglePlayPause()
{
    fireAndForget(togglePlayPauseOfCurrentOutput(m_manager), u"切换播放状态失败："_s);
}

void PlayerBarModel::next()
{
    fireAndForget(m_manager.playerManagerNext(), u"播放下一首失败："_s);
}

void PlayerBarModel::previous()
{
    fireAndForget(m_manager.playerManagerPrevious(), u"播放上一首失败："_s);
}

void PlayerBarModel::cyclePlayMode()
{
    m_manager.queueManager().setPlayMode();
    // Reads the new mode back at once. If the queue event has already done so, the values match
    // and nothing is signalled twice.
    updateQueue();
}

void PlayerBarModel::toggleCurrentSongStar()
{
    if (!m_item)
        return;
    // Asks for the opposite of the flag shown now. m_item is left alone, so the star changes only
    // when an audioInfo event brings an item with the new flag.
    fireAndForget(changeStar(&m_manager, !(*m_item)->starred, (*m_item)->id), u"收藏歌曲失败："_s);
}

void PlayerBarModel::openSongInfoFromBar()
{
    GlobalFlags &flags = GlobalFlags::instance();
    if (!flags.nowPlayingOpen()) {
        flags.setNowPlayingOpen(true);
        return;
    }
    flags.setNowPlayingOpen(false);
    // The page opens once the panel has begun to slide away.
    QTimer::singleShot(songInfoDelayMs, this, [this] {
        // The song is read when the timer fires, so a change during the delay opens the new song,
        // and an emptied queue opens nothing. With this as the timer's context, a destroyed bar
        // cancels the call.
        if (const std::optional<QueueItem> item = m_manager.currentQueueItem())
            Router::instance().push(buildLocation(u"/song_info"_s, {{u"id"_s, (*item)->id}}));
    });
}

void PlayerBarModel::openAlbumOfCurrentSong()
{
    const std::optional<QueueItem> item = m_manager.currentQueueItem();
    if (!item)
        return;
    // Pushed before the panel closes, so the album page is already underneath when the panel
    // slides away.
    Router::instance().push(albumLocationOfItem(*item, isChineseLocale()));
    GlobalFlags::instance().setNowPlayingOpen(false);
}

void PlayerBarModel::openArtistDetailOfSong()
{
    // The leading :: is needed: inside the class, the member of the same name hides the free
    // function.
    fireAndForget(::openArtistDetailOfSong(artistOpenView(qmlEngine(this))), u"打开歌手失败："_s);
}

void PlayerBarModel::componentComplete()
{
    // The engine is known only once QML has set up the object, which is why this cannot be done in
    // the constructor.
    CoverImageProvider::ensureInstalled(qmlEngine(this));
    // After the first frame, as the bar's own first colour.
    QTimer::singleShot(0, this, &PlayerBarModel::animatePlayerBarColor);
}
