#pragma once

#include "core/eventbus.h"
#include "data/entities.h"
#include "playback/playertypes.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QSet>

#include <functional>
#include <optional>

class PlayerManager;

// The rows of one suggestion section.
class SuggestedSongsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by NowPlayingSuggestions")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        SongIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        CoverKeyRole,
        InQueueRole,
    };

    SuggestedSongsModel(int limit, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The rows shown: the first `limit` songs (all for a limit of 0).
    int count() const;

    void setSongs(QList<LibrarySong> songs);
    // Replaces the first row of the song's id; false when none has it.
    bool replaceSong(const LibrarySong &song);
    void setQueuedIds(const QSet<QString> &ids);
    const QList<LibrarySong> &songs() const { return m_songs; }

Q_SIGNALS:
    void countChanged();

private:
    int m_limit;
    QList<LibrarySong> m_songs;
    QSet<QString> m_queued;
};

// Songs to play next for the playing song: up to 3 similar songs from the
// server and the artist's popular songs (10 rows shown). Reloads whenever the
// playing song changes; what comes back for a song that is no longer playing
// is dropped.
class NowPlayingSuggestions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(SuggestedSongsModel *similarSongs READ similarModel CONSTANT)
    Q_PROPERTY(SuggestedSongsModel *hotSongs READ hotModel CONSTANT)
    // Audio Station has no similar songs: the section is left out.
    Q_PROPERTY(bool showSimilar READ showSimilar NOTIFY changed)
public:
    using SimilarSource = std::function<QCoro::Task<std::optional<QList<LibrarySong>>>(QString)>;
    using HotSource = std::function<QCoro::Task<QList<LibrarySong>>(QString, QString)>;

    explicit NowPlayingSuggestions(QObject *parent = nullptr);
    // Tests give their own engine, bus and sources.
    NowPlayingSuggestions(PlayerManager &manager, EventBus &bus, SimilarSource similar,
                          HotSource hot, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    SuggestedSongsModel *similarModel() const { return m_similar; }
    SuggestedSongsModel *hotModel() const { return m_hot; }
    bool showSimilar() const;
    const QList<LibrarySong> &similarSongs() const { return m_similar->songs(); }
    const QList<LibrarySong> &hotSongs() const { return m_hot->songs(); }

    QCoro::Task<> loadSimilarAndHotSongs();
    // Queues the song right after the playing one.
    Q_INVOKABLE void insertSongAfterCurrent(const QString &songId);
    // Plays the song, queueing it after the current one first when needed.
    Q_INVOKABLE void playSuggestedSong(const QString &songId);
    QCoro::Task<> playSuggested(LibrarySong song);

Q_SIGNALS:
    void changed();

private:
    void onAudioInfo(const std::optional<QueueItem> &item);
    void onLibraryItemUpdated(const LibrarySong &song);
    void updateQueuedIds();
    std::optional<LibrarySong> findSong(const QString &songId) const;
    QString currentSongId() const;

    PlayerManager &m_manager;
    SimilarSource m_similarSource;
    HotSource m_hotSource;
    std::optional<QueueItem> m_item;
    bool m_loading = false;
    SuggestedSongsModel *m_similar;
    SuggestedSongsModel *m_hot;
    Subscription m_updated;
};

// Queues `song` right after the playing song (the only song of a new queue
// when there is none), unless it is already the song there; gives a song
// without a local record one first.
void insertSongAfterCurrent(PlayerManager &manager, LibrarySong song);
