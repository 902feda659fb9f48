#pragma once

#include "playback/mpvclient.h"
#include "playback/playertypes.h"
#include "playback/proxy/cachingsource.h"
#include "playback/queueitem.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <stdexcept>

struct mpv_event;

// One entry of the player's playlist: the source it plays and the queue item it carries.
struct PlaylistEntry {
    CachingSource source;
    QueueItem item;
};

// The audio player of this computer, on libmpv. It keeps a playlist of caching
// sources that mirrors libmpv's own, so the indices it hands out are those of
// its entries, and it turns libmpv's events into state and signals.
//
// It starts paused, loads the first entry it is given (ready, not playing),
// stays on the last entry when it has played to its end (completed, paused),
// and a seek asked before the file has loaded is carried out once it has.
class MpvPlayer : public QObject {
    Q_OBJECT
public:
    using Options = MpvClient::Options;

    // What the player always runs with; `overrides` given to the constructor
    // are applied after these (tests choose the null or file output there).
    static Options defaultOptions();

    explicit MpvPlayer(const Options &overrides = {}, QObject *parent = nullptr);
    ~MpvPlayer() override;

    // False once libmpv could not be started (with the first command); every
    // command then fails.
    bool isValid() const { return m_client.isValid(); }

    int entryCount() const { return int(m_entries.size()); }
    // After a stop: makes the entry at `index` the one the next play opens.
    void selectStoppedEntry(int index);
    const PlaylistEntry &entryAt(int index) const { return m_entries.at(index).entry; }
    QStringList entryItemIds() const;
    // `firstStart` opens the first of them at that position rather than at
    // its beginning, with no seek after the file has loaded.
    QCoro::Task<> append(QList<PlaylistEntry> entries,
                         std::optional<PlayerDuration> firstStart = std::nullopt);
    QCoro::Task<> removeAt(int index);
    // Entries start to end - 1.
    QCoro::Task<> removeRange(int start, int end);

    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> stop();
    QCoro::Task<> seek(PlayerDuration position);
    QCoro::Task<> setSpeed(double speed);
    // libmpv's volume in percent; its amplitude is the cube of volume / 100.
    QCoro::Task<> setVolume(double percent);
    QCoro::Task<> setLoopOne(bool loop);

    bool playing() const { return m_playing; }
    PlayerProcessingState processingState() const;
    // None while the playlist is empty.
    std::optional<PlayerDuration> position() const;
    PlayerDuration bufferedPosition() const;
    // The current entry's duration; none until its file has told it.
    std::optional<PlayerDuration> duration() const;
    double speed() const { return m_speed; }
    double volume() const { return m_volume; }
    // The entry playing or last played; none with an empty playlist.
    std::optional<int> currentIndex() const;

    // Positions are coalesced to at most one each 100 ms: the views and
    // trackers need no more. The first past zero goes out at once.
    static constexpr int positionIntervalMs = 100;

Q_SIGNALS:
    void positionChanged(PlayerDuration position);
    void durationChanged(std::optional<PlayerDuration> duration);
    void processingStateChanged(PlayerProcessingState state);
    // `byPlayback`: libmpv went on to another entry by itself (the one
    // before ended or failed); otherwise the list changed around it.
    void currentIndexChanged(std::optional<int> index, bool byPlayback);
    void playingChanged(bool playing);
    // A file that could not be played; libmpv goes on to the next entry itself.
    // `outputFailed`: the audio output could not be opened, so the file is not
    // to blame and the next one fails alike.
    void playbackError(const QString &message, bool outputFailed);

private:
    struct Slot {
        quint64 key = 0;
        qint64 mpvId = 0; // libmpv's entry id, known once the load is confirmed
        std::optional<PlayerDuration> start;
        PlaylistEntry entry;
    };

    void handleEvent(const mpv_event &event);
    void handlePropertyChange(const mpv_event &event);
    // Emits what changed since the last call.
    void publish();
    void notePosition();
    void emitPosition();
    void setPlayingFlag(bool playing);
    void loadReplied(quint64 key, int error, qint64 entryId);

    QCoro::Task<> setPause(bool pause);
    // Asks libmpv to play the entry at `index` from its start.
    QFuture<int> startEntry(int index);
    QCoro::Task<> seekLoaded(PlayerDuration position);

    int indexOfKey(quint64 key) const;
    int indexOfMpvId(qint64 id) const;
    bool currentFileIsOpen() const;
    bool pendingSeekApplies() const;

    MpvClient m_client;

    QList<Slot> m_entries;
    quint64 m_nextKey = 0;
    quint64 m_currentKey = 0;

    bool m_playing = false;
    int m_pauseSetsInFlight = 0;
    bool m_mpvPaused = true;
    qint64 m_activeMpvId = 0;      // the file libmpv has started and not ended
    bool m_startRequested = false; // a file is asked for and has not started
    // The last entry failed while playing: libmpv would have gone on to a
    // next one, so an entry added now is started.
    bool m_failedAtEnd = false;
    bool m_fileLoaded = false;
    bool m_pausedForCache = false;
    bool m_eofReached = false;
    std::optional<double> m_timePos;
    std::optional<double> m_duration;
    std::optional<double> m_cacheTime;
    double m_speed = 1.0;
    double m_volume = 100.0;

    std::optional<PlayerDuration> m_pendingSeek; // waits for its entry's file to load
    quint64 m_pendingSeekKey = 0;
    std::optional<PlayerDuration> m_seekTarget; // sent, not yet played from

    QTimer m_positionTimer;
    bool m_positionDirty = false;
    PlayerDuration m_shownPosition{0};

    PlayerProcessingState m_shownState = PlayerProcessingState::idle;
    std::optional<int> m_shownIndex;
    bool m_movedOn = false; // since the last publish
    std::optional<PlayerDuration> m_shownDuration;
};
