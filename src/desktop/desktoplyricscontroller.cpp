/*
 * Opens, feeds and closes the desktop-lyrics overlay in answer to lyric lines, play state, the
 * app's lifecycle and the lyric settings page. m_open means the window is up and m_opening that an
 * open is under way; a close requested in between is noted in m_closeAfterOpen and carried out by
 * openDesktopLyrics. Messages go through sendDesktopLyricMessage, which drops them unless m_open
 * is set. The feeders are connected by initDesktopLyrics and do nothing while the setting is off.
 */
#include "desktoplyricscontroller.h"

#include "core/appruntime.h"
#include "core/appsettings.h"
#include "core/events.h"
#include "core/localization.h"
#include "core/tasks.h"
#include "core/utils.h"
#include "playback/player.h"
#include "playback/playermanager.h"

#include <QCoroSignal>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Not owned; the destructor clears it only if it still points to the controller being destroyed,
// so a newer one stays registered.
DesktopLyricsController *g_instance = nullptr;

QString currentSongText(PlayerManager &manager)
{
    const std::optional<QueueItem> item = manager.currentQueueItem();
    return item ? joinWithDash((*item)->title, (*item)->artist) : QString();
}

} // namespace

DesktopLyricsController::DesktopLyricsController(PlayerManager &manager, OverlayWindowHost &host,
                                                 QObject *parent)
    : QObject(parent), m_manager(manager), m_host(host)
{
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(3s);
    connect(&m_closeTimer, &QTimer::timeout, this, &DesktopLyricsController::onCloseTimer);
    // The host may close the window by itself. Clearing m_open then stops the messages and lets
    // the next open create a window again.
    QPointer<DesktopLyricsController> self = this;
    m_host.setClosedHandler([self] {
        if (self)
            self->m_open = false;
    });
}

// The host is held by reference and must outlive the controller, as it is still called here.
DesktopLyricsController::~DesktopLyricsController()
{
    m_lifecycle.cancel();
    m_host.setClosedHandler(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

DesktopLyricsController *DesktopLyricsController::instance()
{
    return g_instance;
}

void DesktopLyricsController::setInstance(DesktopLyricsController *controller)
{
    g_instance = controller;
}

void DesktopLyricsController::initDesktopLyrics()
{
    // A second round of connections would send each lyric line twice.
    if (m_initialized)
        return;
    m_initialized = true;
    PlayerEvents &events = m_manager.events();
    connect(&events, &PlayerEvents::lyricLine, this, &DesktopLyricsController::onLyricLine);
    connect(&events, &PlayerEvents::playing, this,
            [this](bool) { onPlayingChangedForDesktopLyrics(); });
    m_lifecycle = AppRuntime::eventBus().listen<AppLifecycleEvent>(
        this, [this](const AppLifecycleEvent &event) { onLifecycle(event.state); });
}

bool DesktopLyricsController::enabled() const
{
    return AppSettings::isLoaded() && AppSettings::player().enableDesktopLyric;
}

bool DesktopLyricsController::playing() const
{
    const Player *output = m_manager.playerFor();
    return output && output->playing();
}

void DesktopLyricsController::send(DesktopLyricMessage message)
{
    fireAndForget(sendDesktopLyricMessage(std::move(message)), u"发送桌面歌词失败："_s);
}

void DesktopLyricsController::onLyricLine(const std::optional<CurrentLyricLine> &line)
{
    if (!enabled() || !m_open)
        return;
    // The second line is the next lyric for doubleLine, the translation for
    // singleLineWithTranslation and unset for singleLine. The first line falls back to the song's
    // title and artist when there is no lyric text.
    std::optional<QString> second;
    if (line) {
        switch (AppSettings::player().desktopLyricDisplayType) {
        case DesktopLyricDisplayType::doubleLine:
            second = line->nextLine;
            break;
        case DesktopLyricDisplayType::singleLineWithTranslation:
            second = line->currentTranslation;
            break;
        case DesktopLyricDisplayType::singleLine:
            break;
        }
    }
    DesktopLyricMessage message;
    message.isPlaying = playing();
    message.inSettingPage = m_inLyricSettingsPage;
    message.inBackground = AppRuntime::appInBackground();
    message.firstLine = line && line->currentLine ? *line->currentLine : currentSongText(m_manager);
    message.secondLine = second;
    message.useLastLyric = false;
    send(std::move(message));
}

void DesktopLyricsController::onPlayingChangedForDesktopLyrics()
{
    if (!enabled())
        return;
    // Asks the output instead of using the signal's value, and reacts only to a change.
    // m_lastPlaying starts false, so a pause reported before anything has played does nothing.
    const bool now = playing();
    if (now == m_lastPlaying)
        return;
    m_lastPlaying = now;
    if (!now) {
        DesktopLyricMessage message;
        message.isPlaying = false;
        message.inSettingPage = m_inLyricSettingsPage;
        message.inBackground = AppRuntime::appInBackground();
        message.useLastLyric = true;
        send(std::move(message));
        // Started in the foreground too; onCloseTimer decides when the wait is over.
        m_closeTimer.start();
        return;
    }
    m_closeTimer.stop();
    if (AppRuntime::appInBackground())
        startOpen();
}

void DesktopLyricsController::startOpen()
{
    fireAndForget(openQuietly(), u"打开桌面歌词失败："_s);
}

QCoro::Task<> DesktopLyricsController::openQuietly()
{
    co_await openDesktopLyrics();
}

// Both conditions are read again because playback may have resumed or the app come to the front
// during the wait. The close is not forced, so the settings page still holds the window open.
void DesktopLyricsController::onCloseTimer()
{
    if (!playing() && AppRuntime::appInBackground())
        fireAndForget(closeDesktopLyrics(), u"关闭桌面歌词失败："_s);
}

// Acts on active and hidden alone; in other states, such as inactive, the overlay stays as it is.
void DesktopLyricsController::onLifecycle(Qt::ApplicationState state)
{
    if (!enabled())
        return;
    if (state == Qt::ApplicationActive) {
        if (m_inLyricSettingsPage)
            startOpen();
        else
            fireAndForget(closeDesktopLyrics(), u"关闭桌面歌词失败："_s);
    } else if (state == Qt::ApplicationHidden) {
        // The close below is forced because the app can be hidden with the settings page still
        // marked as shown, which would refuse an ordinary close.
        if (playing())
            startOpen();
        else
            fireAndForget(closeDesktopLyrics(true), u"关闭桌面歌词失败："_s);
    }
}

// The first caller does the work in openNow, and callers that arrive meanwhile wait for
// openSettled and get the same answer. The answer tells whether the open worked; a close that was
// waiting may already have followed.
QCoro::Task<bool> DesktopLyricsController::openDesktopLyrics()
{
    QPointer<DesktopLyricsController> self = this;
    if (m_opening) {
        const bool opened = co_await qCoro(this, &DesktopLyricsController::openSettled);
        co_return opened;
    }
    m_opening = true;
    m_closeAfterOpen = false;
    const bool opened = co_await openNow();
    if (!self)
        co_return false;
    // Cleared before the close below, which would otherwise just set m_closeAfterOpen again and
    // return.
    m_opening = false;
    Q_EMIT openSettled(opened);
    // Forced, since whether the close was allowed was settled when it was asked for.
    if (m_closeAfterOpen) {
        m_closeAfterOpen = false;
        co_await closeDesktopLyrics(true);
    }
    co_return opened;
}

// Exceptions from the host count as a refusal. If one escaped, openDesktopLyrics would never clear
// m_opening, and later calls would wait for a signal that doesn't come.
QCoro::Task<bool> DesktopLyricsController::openNow()
{
    QPointer<DesktopLyricsController> self = this;
    bool granted = false;
    try {
        granted = co_await m_host.checkPermission();
    } catch (const std::exception &) {
        granted = false;
    }
    if (!self || !granted)
        co_return false;
    // A window already up counts as success, with no second window and no new first message.
    if (m_open)
        co_return true;
    bool shown = false;
    try {
        shown = co_await m_host.showOverlay(
            isChineseForBackground() ? u"桌面歌词已开启"_s : u"Desktop lyrics are turned on"_s);
    } catch (const std::exception &) {
        shown = false;
    }
    if (!self || !shown)
        co_return false;
    // Must be set before the message is sent, or the message would be dropped.
    m_open = true;
    DesktopLyricMessage message;
    message.isPlaying = playing();
    message.inSettingPage = m_inLyricSettingsPage;
    message.inBackground = AppRuntime::appInBackground();
    if (message.isPlaying)
        message.firstLine = currentSongText(m_manager);
    message.useLastLyric = false;
    if (AppSettings::isLoaded())
        message.playerSettings = AppSettings::player();
    co_await sendDesktopLyricMessage(std::move(message));
    co_return true;
}

QCoro::Task<> DesktopLyricsController::sendDesktopLyricMessage(DesktopLyricMessage message)
{
    if (m_open)
        m_host.shareData(desktopLyricMessageToJson(message));
    co_return;
}

QCoro::Task<> DesktopLyricsController::closeDesktopLyrics(bool force)
{
    const bool allowed = !m_inLyricSettingsPage || force;
    if (m_opening) {
        // Once an allowed close is noted, a later refused one can't undo it: a forced close
        // followed by an ordinary one on the settings page still closes.
        m_closeAfterOpen = m_closeAfterOpen || allowed;
        co_return;
    }
    if (!m_open || !allowed)
        co_return;
    // Closed first: nothing more is sent to a window on its way out.
    m_open = false;
    // Otherwise a leftover timer could close a window opened again in the meantime.
    m_closeTimer.stop();
    co_await m_host.closeOverlay();
}

QCoro::Task<> DesktopLyricsController::enterLyricSettingsPage()
{
    // Set before the open, so that the overlay's first message already says
    // the page is shown, and a leave during the open clears it for good.
    m_inLyricSettingsPage = true;
    if (enabled())
        co_await openDesktopLyrics();
}

QCoro::Task<> DesktopLyricsController::leaveLyricSettingsPage()
{
    // Cleared first, because closeDesktopLyrics refuses an ordinary close while this flag is set.
    m_inLyricSettingsPage = false;
    co_await closeDesktopLyrics();
}

// Sends the current settings without lyric text and sets useLastLyric instead, so a settings
// change needs no new line from the player.
QCoro::Task<> DesktopLyricsController::sendSettingsUpdate()
{
    DesktopLyricMessage message;
    message.isPlaying = playing();
    message.inSettingPage = m_inLyricSettingsPage;
    message.inBackground = AppRuntime::appInBackground();
    message.useLastLyric = true;
    if (AppSettings::isLoaded())
        message.playerSettings = AppSettings::player();
    co_await sendDesktopLyricMessage(std::move(message));
}
