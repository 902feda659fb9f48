/*
 * Joins the play queue and the outputs to one app-wide event stream. Initialisation wires the
 * queue's events, restores the saved queue, registers the outputs and then starts the parts that
 * depend on them. After that, output events pass through the connections made in registerPlayer,
 * which drop most kinds unless they come from the current type. Play requests go the other way,
 * through the throttle to the queue manager. The initialised flag gates both output lookup and
 * queue starts.
 */
#include "playermanager.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/logging.h"
#include "core/tasks.h"
#include "playback/playqueuemanager.h"
#include "playback/playviewcontext.h"

using namespace Qt::StringLiterals;

PlayerManager::PlayerManager(QObject *parent) : QObject(parent)
{
    // Every hook gets a callable here, because invoking an empty std::function throws;
    // initPlayerManager can therefore call them without checking.
    m_hooks.restoreLastQueue = [](PlayQueueManager &) -> QCoro::Task<> { co_return; };
    m_hooks.createPlayer = [](PlayerType, PlayQueueManager &) -> std::unique_ptr<Player> {
        return nullptr;
    };
    m_hooks.trackCurrentLyricLine = [this](PlayerType type, const PositionInfo &position) {
        if (type == currentType)
            m_events.post(PlayerEvent::ofPosition(position));
    };
    m_hooks.stopAtSongEnd = [] { return false; };
    m_hooks.stopForSleepTimer = [] {};
    m_hooks.createPlayTracker = [] {};
    m_hooks.startAudioHandler = []() -> QCoro::Task<> { co_return; };
    m_hooks.createVolumeController = [] {};
    m_hooks.createLongAudioTracker = [] {};
}

PlayerManager::~PlayerManager()
{
    // The outputs refer to the queue: they go first.
    m_players.clear();
    m_queueManager.reset();
}

PlayerManager &PlayerManager::instance()
{
    static PlayerManager *manager = new PlayerManager;
    return *manager;
}

PlayQueueManager &PlayerManager::queueManager()
{
    // The queue is made on first request, so the queue getters that do not test m_initialized also
    // work before initialisation.
    if (!m_queueManager)
        m_queueManager = std::make_unique<PlayQueueManager>(*this);
    return *m_queueManager;
}

QList<std::pair<PlayerType, Player *>> PlayerManager::players() const
{
    QList<std::pair<PlayerType, Player *>> list;
    for (const auto &[type, player] : m_players)
        list.append({type, player.get()});
    return list;
}

QCoro::Task<> PlayerManager::initPlayerManager()
{
    // Two flags are needed because the function suspends: m_initStarted turns away a second call
    // made while the first is still awaiting. That second call returns at once, so its completion
    // does not mean the engine is ready; initialized() tells that.
    if (m_initialized || m_initStarted)
        co_return;
    m_initStarted = true;
    PlayQueueManager &queue = queueManager();

    // Connected before the restore below, so an audioInfo event posted while the saved queue is
    // being installed is republished too.
    connect(&queue.events(), &PlayerEvents::audioInfo, this,
            [this](const std::optional<QueueItem> &item) {
                m_events.post(PlayerEvent::ofAudioInfo(item));
                // The sleep timer is consulted only when an item is present; an audioInfo event
                // without one is republished but cannot trigger the stop.
                if (item && m_hooks.stopAtSongEnd())
                    m_hooks.stopForSleepTimer();
            });

    // A saved queue that cannot be restored must not keep the player from starting.
    try {
        co_await m_hooks.restoreLastQueue(queue);
    } catch (const std::exception &e) {
        logError(u"恢复播放队列失败："_s + QString::fromUtf8(e.what()));
    }

    for (const PlayerType type : {PlayerType::local, PlayerType::dlna}) {
        // A null result skips that type, and playerFor then returns null for it. Local is
        // registered before DLNA, which also fixes the order of the combined device list.
        if (std::unique_ptr<Player> player = m_hooks.createPlayer(type, queue))
            registerPlayer(type, std::move(player));
    }
    // Set only once the outputs are registered, and before the hooks below run, so that those
    // hooks can already find an output through playerFor.
    m_initialized = true;

    m_hooks.createPlayTracker();
    try {
        co_await m_hooks.startAudioHandler();
    } catch (const std::exception &e) {
        logError(u"启动媒体会话失败："_s + QString::fromUtf8(e.what()));
    }
    m_hooks.createVolumeController();
    m_hooks.createLongAudioTracker();
}

void PlayerManager::registerPlayer(PlayerType type, std::unique_ptr<Player> owned)
{
    // Taken before the move, which leaves owned empty; the vector entry keeps the output alive
    // from here on.
    Player *player = owned.get();
    m_players.emplace_back(type, std::move(owned));
    PlayerEvents &own = player->events();
    // Not filtered by type: a change in either output republishes the merged list of all outputs,
    // so DLNA devices show up while local is the current type.
    connect(&own, &PlayerEvents::playableDevices, this, [this](const QList<PlayableDevice> &) {
        m_events.post(PlayerEvent::ofPlayableDevices(playableDevices()));
    });
    connect(&own, &PlayerEvents::playState, this, [this, type](PlayerProcessingState state) {
        if (type == currentType)
            m_events.post(PlayerEvent::ofPlayState(state));
    });
    connect(&own, &PlayerEvents::playing, this, [this, type](bool playing) {
        if (type != currentType)
            return;
        logDebug(u"播放状态: "_s + (playing ? u"true"_s : u"false"_s));
        m_events.post(PlayerEvent::ofPlaying(playing));
        // Each playing change of the current output asks for a queue save; the debounce merges
        // bursts of them.
        AppSettings::saveQueueDebounced().call();
    });
    connect(&own, &PlayerEvents::duration, this, [this, type](PlayerDuration duration) {
        if (type == currentType)
            m_events.post(PlayerEvent::ofDuration(duration));
    });
    connect(&own, &PlayerEvents::position, this, [this, type](const PositionInfo &position) {
        // Positions of every type are handed over, so the filter on the current type is the hook's
        // job, as in the default one.
        m_hooks.trackCurrentLyricLine(type, position);
    });
}

std::optional<QueueItem> PlayerManager::currentQueueItem()
{
    if (!m_initialized)
        return std::nullopt;
    return queueManager().currentItem();
}

std::optional<int> PlayerManager::currentQueueIndex()
{
    // None covers two cases: no queue state at all, or a state without a current index.
    const std::optional<QueueState> &state = queueManager().state();
    return state ? state->currentIndex : std::nullopt;
}

QList<QueueItem> PlayerManager::currentQueueItems()
{
    return queueManager().orderedItems();
}

Player *PlayerManager::playerFor(PlayerType type) const
{
    if (!m_initialized)
        return nullptr;
    for (const auto &[registered, player] : m_players) {
        if (registered == type)
            return player.get();
    }
    return nullptr;
}

QList<PlayableDevice> PlayerManager::playableDevices() const
{
    QList<PlayableDevice> devices;
    for (const auto &entry : m_players)
        devices.append(entry.second->playableDevices());
    return devices;
}

QCoro::Task<> PlayerManager::playerManagerNext()
{
    co_await queueManager().skipToNext();
}

QCoro::Task<> PlayerManager::playerManagerPrevious()
{
    co_await queueManager().skipToPrevious();
}

QCoro::Task<> PlayerManager::startQueue(std::shared_ptr<PlayViewContext> context, QueueState state)
{
    if (m_initialized) {
        // With requests at 0 ms and 300 ms, the second is dropped without a message. An accepted
        // one is started but not awaited, so this coroutine finishes before the queue has been
        // replaced, and a failure does not reach the caller.
        if (m_playThrottle.tryAcquire())
            fireAndForget(queueManager().replaceQueueAndPlay(std::move(context), std::move(state)),
                          u"播放队列失败："_s);
        co_return;
    }
    if (!context)
        co_return;
    // Without loaded localizations there is no language to pick by, so a fixed text is shown
    // instead.
    context->closeOverlayWithInfoToast(
        currentLocalizations() ? pickText(u"正在连接服务器"_s, u"Connecting to the server"_s)
                               : u"请等待播放器初始化完成"_s);
}

QCoro::Task<> togglePlayPauseOfCurrentOutput(PlayerManager &manager)
{
    if (Player *output = manager.playerFor())
        co_await output->togglePlayPause();
}
