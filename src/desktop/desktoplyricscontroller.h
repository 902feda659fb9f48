#pragma once

#include "core/eventbus.h"
#include "lyrics/desktoplyricmessage.h"
#include "overlaywindowhost.h"
#include "playback/playertypes.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class PlayerManager;

// Decides when the desktop-lyrics overlay is open and feeds it: it opens when
// the app goes to the background while music plays, closes 3 s after playback
// pauses there, and stays open while the lyric settings page is shown.
class DesktopLyricsController : public QObject {
    Q_OBJECT
public:
    DesktopLyricsController(PlayerManager &manager, OverlayWindowHost &host,
                            QObject *parent = nullptr);
    ~DesktopLyricsController() override;

    // The one the app made at start-up, or null.
    static DesktopLyricsController *instance();
    static void setInstance(DesktopLyricsController *controller);

    // Attaches the lyric, playing and lifecycle feeders; once.
    void initDesktopLyrics();

    // False when the overlay may not be shown or did not start. A call while
    // another is opening waits for that one instead of opening a second window.
    QCoro::Task<bool> openDesktopLyrics();
    // Dropped while the overlay is closed.
    QCoro::Task<> sendDesktopLyricMessage(DesktopLyricMessage message);
    // While the lyric settings page is shown only a forced close closes.
    QCoro::Task<> closeDesktopLyrics(bool force = false);
    void onPlayingChangedForDesktopLyrics();

    bool desktopLyricsOpen() const { return m_open; }
    bool inLyricSettingsPage() const { return m_inLyricSettingsPage; }
    void setInLyricSettingsPage(bool shown) { m_inLyricSettingsPage = shown; }

    // What the lyric settings page calls when it is shown, when it ends, and
    // after each change of an overlay setting.
    QCoro::Task<> enterLyricSettingsPage();
    QCoro::Task<> leaveLyricSettingsPage();
    QCoro::Task<> sendSettingsUpdate();

    // The wait between a pause in the background and the close (3 s).
    void setCloseDelay(std::chrono::milliseconds delay) { m_closeTimer.setInterval(delay); }
    bool closePending() const { return m_closeTimer.isActive(); }

Q_SIGNALS:
    void openSettled(bool opened);

private:
    bool enabled() const;
    bool playing() const;
    void onLyricLine(const std::optional<CurrentLyricLine> &line);
    void onLifecycle(Qt::ApplicationState state);
    void onCloseTimer();
    QCoro::Task<bool> openNow();
    // Opens for a feeder, which has no use for the answer.
    void startOpen();
    QCoro::Task<> openQuietly();
    void send(DesktopLyricMessage message);

    PlayerManager &m_manager;
    OverlayWindowHost &m_host;
    bool m_initialized = false;
    bool m_open = false;
    bool m_opening = false;
    // A close asked for while the window was still opening, done once it is open.
    bool m_closeAfterOpen = false;
    bool m_inLyricSettingsPage = false;
    bool m_lastPlaying = false;
    // One timer, restarted by each pause, so pauses in a row close once.
    QTimer m_closeTimer;
    Subscription m_lifecycle;
};
