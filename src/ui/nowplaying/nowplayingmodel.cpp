/*
 * Ties the now-playing page to the player: song, play and settings events come in, and the disc's
 * turning, the backdrop and the lyric offset follow. The signals of both tab controllers and of
 * the global open flag all end in keepAwakeForLyricsTab, which works the screen switch out afresh
 * from the present state. While settings are not loaded the rotation rule is skipped, until a
 * later event finds them loaded.
 */
#include "nowplayingmodel.h"

#include "backdropimageprovider.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "coverimagenotifier.h"
#include "desktop/screenwake.h"
#include "discrotation.h"
#include "playback/playermanager.h"
#include "tabcontroller.h"
#include "ui/appstate/globalflags.h"
#include "ui/lyrics/lyricoffsetadjuster.h"

NowPlayingModel::NowPlayingModel(QObject *parent)
    : NowPlayingModel(PlayerManager::instance(), AppRuntime::eventBus(), &setKeepScreenOn,
                      new CoverImageNotifier, parent)
{
}

NowPlayingModel::NowPlayingModel(PlayerManager &manager, EventBus &bus,
                                 std::function<void(bool)> keepScreenOn,
                                 CoverImageNotifier *backdrop, QObject *parent)
    : QObject(parent), m_manager(manager), m_keepScreenOn(std::move(keepScreenOn)),
      m_backdrop(backdrop), m_threeTabs(new TabController(3, 1, this)),
      m_twoTabs(new TabController(2, 1, this)), m_rotation(new DiscRotation(this))
{
    // The delegating constructor makes the notifier without a parent; from here on it is deleted
    // with the model.
    m_backdrop->setParent(this);
    connect(m_threeTabs, &TabController::indexChanged, this,
            &NowPlayingModel::keepAwakeForLyricsTab);
    connect(m_twoTabs, &TabController::indexChanged, this, &NowPlayingModel::keepAwakeForLyricsTab);
    connect(&GlobalFlags::instance(), &GlobalFlags::nowPlayingOpenChanged, this,
            &NowPlayingModel::keepAwakeForLyricsTab);

    // A song that was current before the connections below were made may send no audioInfo, so its
    // offset and cover are taken from the queue here.
    const std::optional<QueueItem> current = manager.currentQueueItem();
    m_adjuster =
        new LyricOffsetAdjuster(manager, current ? (*current)->details().lyricOffset : 0, this);

    connect(&manager.events(), &PlayerEvents::audioInfo, this, &NowPlayingModel::onAudioInfo);
    connect(&manager.events(), &PlayerEvents::playing, this, &NowPlayingModel::updateRotation);
    m_settings = bus.listen<SettingsChangedEvent>(this, [this](const SettingsChangedEvent &) {
        updateRotation();
        Q_EMIT settingsChanged();
    });

    if (current && (*current)->details().coverImage && !(*current)->details().coverImage->isEmpty())
        m_backdrop->updateCoverImage(*(*current)->details().coverImage);
}

NowPlayingModel::~NowPlayingModel()
{
    m_settings.cancel();
    // The page ends: whatever its tab, the screen may sleep again.
    m_keepScreenOn(false);
}

void NowPlayingModel::setLargeLayout(bool large)
{
    if (large == m_largeLayout)
        return;
    m_largeLayout = large;
    Q_EMIT largeLayoutChanged();
}

void NowPlayingModel::setTabSwipeFromDrag(bool dragging)
{
    // The two flags are opposites, so unequal means nothing changes: dragging true with swiping
    // already off returns here, while dragging true with swiping on goes on and turns it off.
    if (dragging != m_tabSwipeEnabled)
        return;
    m_tabSwipeEnabled = !dragging;
    Q_EMIT tabSwipeEnabledChanged();
}

void NowPlayingModel::keepAwakeForLyricsTab()
{
    m_keepScreenOn(GlobalFlags::instance().nowPlayingOpen() && tabController()->onLastTab());
}

void NowPlayingModel::onAudioInfo(const std::optional<QueueItem> &item)
{
    updateRotation();
    // A song without a cover, or no song, leaves the former backdrop standing, while the offset
    // below falls back to 0.
    if (item && (*item)->details().coverImage && !(*item)->details().coverImage->isEmpty())
        m_backdrop->updateCoverImage(*(*item)->details().coverImage);
    m_adjuster->setOffset(item ? (*item)->details().lyricOffset : 0);
}

void NowPlayingModel::updateRotation()
{
    if (!AppSettings::isLoaded())
        return;
    updateModelDiscRotation(*m_rotation, currentOutputPlaying(m_manager), AppSettings::theme());
}

bool currentOutputPlaying(const PlayerManager &manager)
{
    const Player *player = manager.playerFor();
    return player && player->playing();
}

void NowPlayingModel::componentComplete()
{
    // QML ties the object to its engine only after the constructor has run, so the provider is
    // installed here.
    BackdropImageProvider::ensureInstalled(qmlEngine(this));
}
