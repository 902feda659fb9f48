/*
 * Runs the menu's commands on the player, the screen setting and the help links, and keeps the
 * labels that carry the check marks. The player commands start a coroutine and return without
 * waiting for it. The labels are written in rebuild alone, from the queue's play mode and the
 * display settings; it runs at construction, on queue events and after a choice made here, and
 * signals the menu if a text differs.
 */
#include "menubarstate.h"

#include "core/appsettings.h"
#include "core/localization.h"
#include "core/settingsstore.h"
#include "core/tasks.h"
#include "desktop/screenwake.h"
#include "linkopener.h"
#include "playback/player.h"
#include "playback/playermanager.h"
#include "playback/playqueuemanager.h"
#include "playback/songfavourites.h"
#include "router.h"
#include "ui/appstate/appnotifiers.h"
#include "ui/overlay/errortoast.h"
#include "ui/overlay/modaloverlaynotifier.h"
#include "ui/player/playqueuemodel.h"

#include <QPointer>

using namespace Qt::StringLiterals;

QString choiceMark(bool chosen)
{
    return chosen ? u"✓ "_s : u"\u3000 "_s;
}

PlayMode currentPlayModeOrAll(const PlayQueueManager &queue)
{
    return queue.state() ? queue.state()->playMode : PlayMode::all;
}

QString playModeMenuLabel(PlayMode mode, PlayMode current)
{
    return choiceMark(mode == current) + playModeName(mode);
}

void setAutoWakeScreen(bool on, const std::function<void()> &allowSleep)
{
    // The setting is changed and saved before the screen is released. Turning it on calls nothing
    // here, and an empty `allowSleep` is accepted.
    AppSettings::display().autoWakeScreen = on;
    saveDisplaySettings();
    if (!on && allowSleep)
        allowSleep();
}

namespace {

// The overlay is held weakly because it may be destroyed while the change is awaited. The manager
// is a plain pointer and must outlive the coroutine.
QCoro::Task<> flipFavorite(PlayerManager *manager, QPointer<ModalOverlayNotifier> overlay)
{
    const std::optional<QueueItem> item = manager->currentQueueItem();
    if (!item)
        co_return;
    // Read before the await, because the song's state may have changed afterwards. Both the
    // request and the toast follow from it: a starred song asks for false and reports a removal.
    const bool wasFavorite = (*item)->starred;
    QStringList ids;
    ids.append((*item)->id);
    const bool done = co_await setSongsStarred(*manager, !wasFavorite, ids, true, nullptr);
    if (!done || !overlay)
        co_return;
    overlay->closeOverlayWithSuccessToast(
        wasFavorite ? pickText(u"取消收藏成功"_s, u"Successfully removed"_s)
                    : pickText(u"收藏成功"_s, u"Collect Success"_s));
}

} // namespace

QCoro::Task<> toggleCurrentSongFavorite(PlayerManager &manager, ModalOverlayNotifier *overlay)
{
    co_await flipFavorite(&manager, overlay);
}

QString faqAddress()
{
    return websiteAddress() + u"/docs/problems"_s;
}

QString operationGuideAddress()
{
    return websiteAddress() + u"/docs/guides/operations"_s;
}

QString projectRepositoryAddress()
{
    return websiteAddress() + u"/feedback"_s;
}

void openFaqPage()
{
    openExternalLink(faqAddress());
}

void openProjectRepository()
{
    openExternalLink(projectRepositoryAddress());
}

MenuBarState::MenuBarState(QObject *parent)
    : MenuBarState(PlayerManager::instance(), &allowScreenSleep, parent)
{
}

MenuBarState::MenuBarState(PlayerManager &manager, std::function<void()> allowSleep,
                           QObject *parent)
    : QObject(parent), m_manager(manager), m_allowSleep(std::move(allowSleep))
{
    connect(&manager.queueManager().events(), &PlayerEvents::queue, this, &MenuBarState::rebuild);
    rebuild();
}

void MenuBarState::rebuild()
{
    const PlayMode current = currentPlayModeOrAll(m_manager.queueManager());
    QStringList modes;
    for (const PlayMode mode : {PlayMode::all, PlayMode::shuffle, PlayMode::one})
        modes.append(playModeMenuLabel(mode, current));
    // Until the settings are loaded, "Auto" carries the mark.
    const bool wake = AppSettings::isLoaded() ? AppSettings::display().autoWakeScreen : true;
    const QStringList screen{choiceMark(wake) + pickText(u"自动"_s, u"Auto"_s),
                             choiceMark(!wake) + pickText(u"关闭"_s, u"Off"_s)};
    // Queue events that leave the play mode alone end here, so the menu is not refreshed for them.
    if (modes == m_playModeLabels && screen == m_keepScreenOnLabels)
        return;
    m_playModeLabels = modes;
    m_keepScreenOnLabels = screen;
    Q_EMIT menuChanged();
}

void MenuBarState::togglePlayPause()
{
    fireAndForget(togglePlayPauseOfCurrentOutput(m_manager), u"切换播放状态失败："_s);
}

void MenuBarState::previous()
{
    fireAndForget(m_manager.playerManagerPrevious(), u"播放上一首失败："_s);
}

void MenuBarState::next()
{
    fireAndForget(m_manager.playerManagerNext(), u"播放下一首失败："_s);
}

void MenuBarState::volumeUp()
{
    // There may be no output to control; the command then does nothing.
    if (Player *output = m_manager.playerFor())
        fireAndForget(output->volumeUp(), u"调高音量失败："_s);
}

void MenuBarState::volumeDown()
{
    if (Player *output = m_manager.playerFor())
        fireAndForget(output->volumeDown(), u"调低音量失败："_s);
}

// The lambda takes the task as a parameter, which is moved into the coroutine's own frame. A
// capture would live in the temporary lambda object and be gone once the coroutine resumes after a
// suspension.
void MenuBarState::likeSong()
{
    // A failed change is told to the user; the favourite stays as it was.
    fireAndForget(
        [](QCoro::Task<> change) -> QCoro::Task<> {
            co_await runWithErrorToast(std::move(change));
        }(toggleCurrentSongFavorite(m_manager, appNotifier<ModalOverlayNotifier>(this))),
        u"收藏歌曲失败："_s);
}

void MenuBarState::choosePlayMode(int mode)
{
    // The index comes from QML and is cast below, so it is checked first. The check relies on
    // `all` having the lowest value of the enum and `one` the highest.
    if (mode < int(PlayMode::all) || mode > int(PlayMode::one))
        return;
    // The queue event that follows rebuilds the marks; without a queue there is none.
    m_manager.queueManager().setPlayMode(PlayMode(mode));
    rebuild();
}

void MenuBarState::chooseKeepScreenOn(bool on)
{
    // The setting has to change first, as rebuild reads the marks from it.
    setAutoWakeScreen(on, m_allowSleep);
    rebuild();
}

void MenuBarState::openFaq()
{
    openFaqPage();
}

void MenuBarState::openWebsite()
{
    ::openWebsite();
}

void MenuBarState::openFeedback()
{
    openProjectRepository();
}

void MenuBarState::openAbout()
{
    // Pushed rather than gone to, so that going back returns to the page the user was on.
    Router::instance().push(u"/settings/about"_s);
}
