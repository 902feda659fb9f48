#pragma once

#include "core/eventbus.h"
#include "data/entities.h"
#include "nowplayingsongstate.h"
#include "playback/playertypes.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include <functional>
#include <optional>

class PlayerManager;

// What the controls of the now-playing page show beyond the player bar's
// model: the neighbours in the queue, the current lyric line, the status
// badge under the progress bar, and the song's local file; and the actions
// of the title, the favourite and more buttons and the play/pause pager.
class NowPlayingControlsModel : public NowPlayingSongState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool starred READ starred NOTIFY songChanged)
    // The song has a downloaded or cached file.
    Q_PROPERTY(bool downloaded READ downloaded NOTIFY songChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY queueChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY queueChanged)
    // The line in effect, "" before the first line event or without one.
    Q_PROPERTY(QString lyricLine READ lyricLine NOTIFY lyricLineChanged)
    Q_PROPERTY(bool hasLyricLine READ hasLyricLine NOTIFY lyricLineChanged)
    // The badge: shown while transcoding or while the sleep timer runs.
    Q_PROPERTY(bool badgeVisible READ badgeVisible NOTIFY badgeChanged)
    Q_PROPERTY(bool transcoding READ transcoding NOTIFY badgeChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY badgeChanged)
public:
    explicit NowPlayingControlsModel(QObject *parent = nullptr);
    // Tests give their own engine and bus.
    NowPlayingControlsModel(PlayerManager &manager, EventBus &bus, QObject *parent = nullptr);

    bool starred() const;
    bool downloaded() const;
    bool hasPrevious() const { return m_hasPrevious; }
    bool hasNext() const { return m_hasNext; }
    QString lyricLine() const { return m_lyricLine.value_or(QString()); }
    bool hasLyricLine() const { return m_lyricLine.has_value(); }
    bool badgeVisible() const { return m_transcoding || m_sleepTimerRuns; }
    bool transcoding() const { return m_transcoding; }
    QString badgeText() const { return m_badgeText; }

    // "mm:ss" of a time in milliseconds, as the progress labels show it.
    Q_INVOKABLE QString clock(double milliseconds) const;
    // Stars or unstars the song; nothing without an id.
    Q_INVOKABLE void setSongFavorite(const QString &songId, bool starred);
    // The current song's page, and the panel closes; nothing without a song.
    Q_INVOKABLE void openCurrentSongInfo();
    // The action menu for the song the view shows, once it is found in the
    // library; nothing without a song or when it is not there.
    Q_INVOKABLE void openCurrentSongActions(const QString &songId);
    // The pager settled on `page`: 0 steps the volume down, 2 up; then,
    // 300 ms later, the pager is asked back to the middle page.
    Q_INVOKABLE void onVolumePagerSwiped(int page);

    // The delay before the pager returns to the play/pause page.
    static constexpr int pagerReturnDelayMs = 300;

Q_SIGNALS:
    void queueChanged();
    void lyricLineChanged();
    void badgeChanged();
    void returnToMiddlePage();

private:
    void setItem(const std::optional<QueueItem> &item);
    void updateQueue();
    void updateBadge();
    QCoro::Task<> stepVolume(int page);
    QCoro::Task<> showSongActions(QString songId);

    PlayerManager &m_manager;
    std::optional<QString> m_lyricLine;
    bool m_hasPrevious = false;
    bool m_hasNext = false;
    bool m_transcoding = false;
    bool m_sleepTimerRuns = false;
    QString m_badgeText;
    Subscription m_transcode;
    Subscription m_sleep;
    Subscription m_settings;
};
