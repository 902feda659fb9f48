/*
 * Drives the slide-in panel from the player's events and the global open flag. A song event runs
 * through setItem, which stores the item in the base class, moves the disc, backdrop and offset
 * along, and emits songChanged last. Opening and closing come in through onNowPlayingOpenChanged,
 * which works the screen switch and puts the left pane back. The song dialogs run as coroutines
 * that are started and not waited for.
 */
#include "nowplayingpanelmodel.h"

#include "backdropimageprovider.h"
#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "data/songqueries.h"
#include "desktop/screenwake.h"
#include "nowplayingmodel.h"
#include "playback/playermanager.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/appstate/engineplayerstatesource.h"
#include "ui/appstate/globalflags.h"
#include "ui/components/coverimageprovider.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/songmenu/songfiledialogs.h"

#include <QPointer>

using namespace Qt::StringLiterals;

NowPlayingPanelModel::NowPlayingPanelModel(QObject *parent)
    : NowPlayingPanelModel(PlayerManager::instance(), &setKeepScreenOn, parent)
{
}

// The base class takes the current item first, so lyricOffset() in the body already reads that
// song when the adjuster is made.
NowPlayingPanelModel::NowPlayingPanelModel(PlayerManager &manager,
                                           std::function<void(bool)> keepScreenOn, QObject *parent)
    : NowPlayingSongState(manager.currentQueueItem(), parent), m_manager(manager),
      m_keepScreenOn(std::move(keepScreenOn)), m_backdrop(new CoverImageNotifier(this)),
      m_rotation(new DiscRotation(this))
{
    connect(&GlobalFlags::instance(), &GlobalFlags::nowPlayingOpenChanged, this,
            &NowPlayingPanelModel::onNowPlayingOpenChanged);
    connect(&manager.events(), &PlayerEvents::audioInfo, this, &NowPlayingPanelModel::setItem);
    connect(&manager.events(), &PlayerEvents::playing, this, &NowPlayingPanelModel::updateRotation);
    m_settings = AppRuntime::eventBus().listen<SettingsChangedEvent>(
        this, [this](const SettingsChangedEvent &) {
            updateRotation();
            readCoverStyle();
        });
    // No backdrop is loaded now: the default background shows until the next song event.
    m_adjuster = new LyricOffsetAdjuster(manager, lyricOffset(), this);
    // The rule first applies once the panel has been drawn.
    QMetaObject::invokeMethod(this, &NowPlayingPanelModel::updateRotation, Qt::QueuedConnection);
}

void NowPlayingPanelModel::updateRotation()
{
    if (AppSettings::isLoaded())
        updateDiscRotation(*m_rotation, currentOutputPlaying(m_manager), AppSettings::theme());
}

void NowPlayingPanelModel::setShownPane(int pane)
{
    // Anything but 1 becomes 0, so 2 or -1 written from QML shows the disc.
    pane = pane == 1 ? 1 : 0;
    if (pane == m_shownPane)
        return;
    m_shownPane = pane;
    Q_EMIT shownPaneChanged();
}

void NowPlayingPanelModel::toggleSuggestions()
{
    setShownPane(m_shownPane == 0 ? 1 : 0);
}

void NowPlayingPanelModel::close()
{
    // Only lowers the flag; the screen switch and the pane follow from its change signal, so a
    // closing from elsewhere takes the same path.
    GlobalFlags::instance().setNowPlayingOpen(false);
}

void NowPlayingPanelModel::onNowPlayingOpenChanged()
{
    if (!GlobalFlags::instance().nowPlayingOpen()) {
        m_keepScreenOn(false);
        // The next opening shows the disc again.
        setShownPane(0);
        return;
    }
    // Until the settings are loaded, opening keeps the screen awake. The setting is read at
    // opening only, so a change to it while the panel is open counts from the next opening.
    if (AppSettings::isLoaded() ? AppSettings::display().autoWakeScreen : true)
        m_keepScreenOn(true);
}

void NowPlayingPanelModel::setItem(const std::optional<QueueItem> &item)
{
    // Stored before songChanged, because the bindings it wakes read the song through item().
    storeItem(item);
    updateRotation();
    if (item && (*item)->details().coverImage && !(*item)->details().coverImage->isEmpty())
        m_backdrop->updateCoverImage(*(*item)->details().coverImage);
    m_adjuster->setOffset(item ? (*item)->details().lyricOffset : 0);
    Q_EMIT songChanged();
}

bool NowPlayingPanelModel::hasLocalFile() const
{
    return item() && !isBlank((*item())->details().cachedFilePath);
}

int NowPlayingPanelModel::lyricOffset() const
{
    return item() ? (*item())->details().lyricOffset : 0;
}

void NowPlayingPanelModel::openDownloadSongDialog(const QString &songId)
{
    fireAndForget(openSongDialog(songId, false), u"打开下载对话框失败："_s);
}

void NowPlayingPanelModel::openDeleteSongDialog(const QString &songId)
{
    fireAndForget(openSongDialog(songId, true), u"打开删除对话框失败："_s);
}

// The id is taken by value, since the coroutine may still be waiting when the caller's string is
// gone.
QCoro::Task<> NowPlayingPanelModel::openSongDialog(QString songId, bool forDelete)
{
    // The leading :: picks the free functions, which the members of the same names would otherwise
    // hide.
    if (forDelete)
        co_await ::openDeleteSongDialog(this, songId);
    else
        co_await ::openDownloadSongDialog(this, songId);
}

void NowPlayingPanelModel::componentComplete()
{
    BackdropImageProvider::ensureInstalled(qmlEngine(this));
}
