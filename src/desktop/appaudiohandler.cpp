/*
 * Mirrors the player into the system's media session and carries the session's commands back to
 * the player. Player events build a complete new state or item, which is compared with the one
 * held in m_state or m_item and signalled only when it differs. Commands look up the current
 * output when they run and skip the output call if there is none; stop and setSpeed also publish a
 * state themselves. A command that uses the handler after a co_await checks a QPointer first,
 * because the handler may be gone by then.
 */
#include "appaudiohandler.h"
#include "statusbarcontroller.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/songfavourites.h"

#include <QPointer>

using namespace Qt::StringLiterals;

MediaItem mediaItemFromQueueItem(const QueueItem &item)
{
    MediaItem media;
    media.id = item->id;
    media.title = item->title;
    media.album = item->album;
    media.artist = item->artist;
    // The queue item counts whole seconds; wrapping the number lets chrono scale it, so 200
    // becomes 200 seconds in PlayerDuration's own unit.
    media.duration = std::chrono::seconds(item->duration);
    media.artUri = item->details().artUri;
    // rewind reads this value back to decide which way to toggle. As part of the item's
    // comparison, a changed star also gets the item published again.
    media.extras.insert(u"starred"_s, item->starred ? 1 : 0);
    return media;
}

AppAudioHandler::AppAudioHandler(PlayerManager &manager, NowPlayingSurfaces *surfaces,
                                 QObject *parent)
    : QObject(parent), m_manager(manager), m_surfaces(surfaces)
{
    PlayerEvents &events = m_manager.events();
    const auto publish = [this] { fireAndForget(publishPlaybackState(), u"更新播放状态失败："_s); };
    connect(&events, &PlayerEvents::playState, this, publish);
    connect(&events, &PlayerEvents::playing, this, publish);
    connect(&events, &PlayerEvents::duration, this, [this](PlayerDuration duration) {
        if (!m_item)
            return;
        // A copy is changed, not m_item itself, since publishMediaItem compares the two and would
        // see no difference.
        MediaItem item = *m_item;
        item.duration = duration;
        publishMediaItem(std::move(item));
    });
    // The state goes out before the item, as publishPlaybackState runs to its end without
    // suspending. An event without an item leaves the last song shown.
    connect(&events, &PlayerEvents::audioInfo, this, [this](const std::optional<QueueItem> &item) {
        fireAndForget(publishPlaybackState(), u"更新播放状态失败："_s);
        if (item)
            publishMediaItem(mediaItemFromQueueItem(*item));
    });
}

// An empty m_item equals no item, so the first song is published in any case.
void AppAudioHandler::publishMediaItem(MediaItem item)
{
    if (m_item == item)
        return;
    m_item = std::move(item);
    Q_EMIT mediaItemChanged();
}

// The position is part of the comparison, so a state that differs only in updatePosition is still
// signalled.
void AppAudioHandler::publishState(MediaPlaybackState state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    Q_EMIT playbackStateChanged();
}

// Without an output the state is idle, not playing, at position zero and speed 1.0; without a
// queue the mode counts as PlayMode::all.
QCoro::Task<> AppAudioHandler::publishPlaybackState()
{
    const std::optional<QueueState> &queue = m_manager.queueManager().state();
    const PlayMode mode = queue ? queue->playMode : PlayMode::all;
    const Player *output = m_manager.playerFor();

    MediaPlaybackState state;
    state.processingState = output ? output->processingState() : PlayerProcessingState::idle;
    state.playing = output && output->playing();
    state.updatePosition =
        output ? output->position().value_or(PlayerDuration(0)) : PlayerDuration(0);
    state.speed = output ? output->speed() : 1.0;
    state.queueIndex = queue ? queue->currentIndex : std::nullopt;
    // Shuffle is reported through shuffleMode alone, with repeat set to none. Apart from one and
    // shuffle, a mode is shown as repeating the whole queue.
    state.repeatMode = mode == PlayMode::one       ? MediaRepeatMode::one
                       : mode == PlayMode::shuffle ? MediaRepeatMode::none
                                                   : MediaRepeatMode::all;
    state.shuffleMode = mode == PlayMode::shuffle ? MediaShuffleMode::all : MediaShuffleMode::none;
    state.systemActions = {MediaAction::seek};
    // The order of the appends is the display order. While playing, with a next song but no
    // previous one, the buttons are pause and skipToNext. An empty queue shows no buttons, though
    // seek stays a system action.
    if (queue && !queue->items.isEmpty()) {
        const NavigationRules rules = queueNavigationRules();
        if (queue->previousIndex(rules))
            state.controls.append(MediaAction::skipToPrevious);
        state.controls.append(state.playing ? MediaAction::pause : MediaAction::play);
        if (queue->nextIndex(rules))
            state.controls.append(MediaAction::skipToNext);
    }
    publishState(std::move(state));
    // Called even when publishState found nothing new, so the title and status bar don't depend on
    // that comparison.
    updateNowPlayingTitle();
    co_return;
}

void AppAudioHandler::updateNowPlayingTitle()
{
    const Player *output = m_manager.playerFor();
    const bool playing = output && output->playing();
    const bool chinese = isChineseForBackground();
    const QString status =
        playing ? (chinese ? u"正在播放"_s : u"Playing"_s) : (chinese ? u"已暂停"_s : u"Paused"_s);
    // With no song, or one without a title, the app's name stands in: "Paused - Velloria".
    const std::optional<QueueItem> item = m_manager.currentQueueItem();
    const QString name = item && !(*item)->title.isEmpty() ? (*item)->title : u"Velloria"_s;
    if (m_surfaces)
        m_surfaces->setWindowTitle(status + u" - "_s + name);

    // The window title is set above this check because it doesn't depend on the status-bar
    // setting.
    if (!AppSettings::isLoaded() || !AppSettings::player().enableStatusBarLyric)
        return;
    const bool statusBar = m_surfaces && m_surfaces->hasStatusBar();
    // The title is sent once per song, not with each publication of the state. When the song goes
    // away the id becomes empty, which differs from the last one, and an empty text clears the
    // title.
    const std::optional<QString> id = item ? std::optional((*item)->id) : std::nullopt;
    if (id != m_lastStatusSongId) {
        m_lastStatusSongId = id;
        if (statusBar)
            m_surfaces->updateStatusLyric(item ? joinWithDash((*item)->title, (*item)->artist)
                                               : QString());
    }
    if (statusBar)
        m_surfaces->showStatusButtons(statusBarButtons(m_manager));
}

QCoro::Task<> AppAudioHandler::play()
{
    logInfo(u"系统指令：播放"_s);
    if (Player *output = m_manager.playerFor())
        co_await output->play();
}

QCoro::Task<> AppAudioHandler::pause()
{
    logInfo(u"系统指令：暂停"_s);
    if (Player *output = m_manager.playerFor())
        co_await output->pause();
}

// The session is told idle and not playing in each case, also when there was no output or a cast
// was only paused.
QCoro::Task<> AppAudioHandler::stop()
{
    QPointer<AppAudioHandler> self = this;
    if (Player *output = m_manager.playerFor()) {
        // A renderer keeps its session on pause; stopping it would drop the cast.
        if (PlayerManager::currentType == PlayerType::dlna)
            co_await output->pause();
        else
            co_await output->stop();
    }
    if (!self)
        co_return;
    // Copied after the await, so that anything published while the output was stopping is kept and
    // just these two fields change.
    MediaPlaybackState stopped = m_state;
    stopped.processingState = PlayerProcessingState::idle;
    stopped.playing = false;
    publishState(std::move(stopped));
}

QCoro::Task<> AppAudioHandler::seek(PlayerDuration position)
{
    // The division turns the count into milliseconds for the log: 1500000 is written as 1500ms.
    logInfo(u"跳转到指定位置："_s + QString::number(position.count() / 1000) + u"ms"_s);
    Player *output = m_manager.playerFor();
    if (!output)
        co_return;
    QPointer<AppAudioHandler> self = this;
    co_await output->seek(position);
    if (self)
        Q_EMIT seeked(position);
}

QCoro::Task<> AppAudioHandler::setSpeed(double speed)
{
    logInfo(u"设置播放速度："_s + QString::number(speed));
    Player *output = m_manager.playerFor();
    if (!output)
        co_return;
    QPointer<AppAudioHandler> self = this;
    co_await output->setSpeed(speed);
    // The outputs post no event for a new speed; the session reads it again.
    if (self)
        co_await publishPlaybackState();
}

QCoro::Task<> AppAudioHandler::skipToNext()
{
    logInfo(u"切换到下一首歌曲"_s);
    co_await m_manager.queueManager().skipToNext();
}

QCoro::Task<> AppAudioHandler::skipToPrevious()
{
    logInfo(u"切换到上一首歌曲"_s);
    co_await m_manager.queueManager().skipToPrevious();
}

// Toggles from the star the session shows, not from the queue. A value of 1 removes the favourite;
// 0 or a missing value adds it. Both the direction and the id are taken before the await, so a
// song change meanwhile can't redirect the toggle.
QCoro::Task<> AppAudioHandler::rewind()
{
    if (!m_item)
        co_return;
    const bool star = m_item->extras.value(u"starred"_s).toInt() != 1;
    const QStringList ids(1, m_item->id);
    const bool done = co_await setSongsStarred(m_manager, star, ids);
    logInfo(u"通知栏切换收藏状态："_s + (done ? u"true"_s : u"false"_s));
}

// Decides by the published state, so the key does the opposite of what the session shows.
QCoro::Task<> AppAudioHandler::click()
{
    if (m_state.playing)
        co_await pause();
    else
        co_await play();
}
