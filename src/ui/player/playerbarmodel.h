#pragma once

#include "core/eventbus.h"
#include "playback/playertypes.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>

#include <functional>
#include <optional>

class PlayerManager;

// The sleep timer's remaining time as the bar shows it, none while no timer
// runs. The sleep timer installs its own; until then no timer runs.
void setSleepTimerRemainingSource(std::function<std::optional<QString>()> source);
// What the installed source answers now; none without a source.
std::optional<QString> sleepTimerRemainingFromSource();

// The state of one player bar: the playing song, its tint, the position and
// the status text, and the bar's actions. Each property notifies only when
// its own value changed, so a position event redraws the progress line and,
// once a second, the status text, and nothing else.
class PlayerBarModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // In the home shell (true) or at the bottom of the now-playing panel.
    Q_PROPERTY(bool inShell READ inShell WRITE setInShell NOTIFY inShellChanged)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString songId READ songId NOTIFY songChanged)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY songChanged)
    Q_PROPERTY(QString album READ album NOTIFY songChanged)
    // The cover picture for the 44-px box, "" for the application icon.
    Q_PROPERTY(QString coverSource READ coverSource NOTIFY coverChanged)
    Q_PROPERTY(bool starred READ starred NOTIFY starredChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // PlayMode as its index; all without a queue.
    Q_PROPERTY(int playMode READ playMode NOTIFY playModeChanged)
    Q_PROPERTY(int queueLength READ queueLength NOTIFY queueLengthChanged)
    // Milliseconds.
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double bufferedPosition READ bufferedPosition NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY positionChanged)
    Q_PROPERTY(bool canSeek READ canSeek NOTIFY positionChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool transcoding READ transcoding NOTIFY statusTextChanged)
    // The tint the bar was last animated to.
    Q_PROPERTY(QColor targetColor READ targetColor NOTIFY targetColorChanged)
public:
    explicit PlayerBarModel(QObject *parent = nullptr);
    // Tests give their own engine and bus.
    PlayerBarModel(PlayerManager &manager, EventBus &bus, QObject *parent = nullptr);

    bool inShell() const { return m_inShell; }
    void setInShell(bool inShell);
    bool hasSong() const { return m_item.has_value(); }
    QString songId() const;
    QString title() const;
    QString artist() const;
    QString album() const;
    QString coverSource() const;
    bool starred() const { return m_item && (*m_item)->starred; }
    bool playing() const { return m_playing; }
    int playMode() const;
    int queueLength() const;
    double position() const;
    double bufferedPosition() const;
    double duration() const;
    bool canSeek() const;
    QString statusText() const { return m_statusText; }
    bool transcoding() const { return m_transcoding; }
    QColor targetColor() const { return m_targetColor; }

    // Recomputes the tint for the current queue item; a new colour starts
    // the 500-ms tween from the last one, the same colour nothing.
    Q_INVOKABLE void animatePlayerBarColor();
    Q_INVOKABLE QColor withLightness(const QColor &color, double lightness) const;
    Q_INVOKABLE QColor withAlpha(QColor color, double alpha) const;
    Q_INVOKABLE void seekTo(double fraction);
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // The next play mode: all, shuffle, one, all.
    Q_INVOKABLE void cyclePlayMode();
    Q_INVOKABLE void toggleCurrentSongStar();
    // Opens the now-playing panel, or closes it and shows the song's page 200 ms later.
    Q_INVOKABLE void openSongInfoFromBar();
    Q_INVOKABLE void openAlbumOfCurrentSong();
    Q_INVOKABLE void openArtistDetailOfSong();

    void classBegin() override {}
    void componentComplete() override;

    // The delay before "/song_info" opens behind the closing panel.
    static constexpr int songInfoDelayMs = 200;

Q_SIGNALS:
    void inShellChanged();
    void songChanged();
    void coverChanged();
    void starredChanged();
    void playingChanged();
    void playModeChanged();
    void queueLengthChanged();
    void positionChanged();
    void statusTextChanged();
    void targetColorChanged();
    // The tint moves from `from` to `to` in 500 ms.
    void tintAnimationRequested(const QColor &from, const QColor &to);

private:
    void setItem(const std::optional<QueueItem> &item);
    void setPosition(const PositionInfo &position);
    void updateStatusText();
    void updateQueue();

    PlayerManager &m_manager;
    std::optional<QueueItem> m_item;
    PositionInfo m_position;
    bool m_hasPosition = false;
    bool m_playing = false;
    bool m_transcoding = false;
    bool m_inShell = true;
    int m_playMode = 0;
    int m_queueLength = 0;
    QString m_statusText;
    QColor m_targetColor = QColor::fromRgba(0xFF013C6B);
    Subscription m_transcodeSubscription;
    Subscription m_sleepSubscription;
};
