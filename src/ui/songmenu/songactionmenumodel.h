#pragma once

#include "core/eventbus.h"
#include "data/entities.h"
#include "songactionrules.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class PlayerManager;

// The song action menu of one library song: its header (cover, title, the
// rating bar or the artist line, the favourite) and its two grids of
// tiles. Every action works on the song's id as the menu was opened for it,
// never on a row position, so a list that changed under the menu cannot
// make it act on another song. The song follows LibraryItemUpdatedEvent.
class SongActionMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openSongActionMenu")
    Q_PROPERTY(QString songId READ songId CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    // The artists joined with "/" and the album, joined with a dash.
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY songChanged)
    Q_PROPERTY(QVariantMap coverKey READ coverKey NOTIFY songChanged)
    Q_PROPERTY(bool starred READ starred NOTIFY songChanged)
    Q_PROPERTY(bool showRating READ showRating CONSTANT)
    Q_PROPERTY(bool halfStars READ halfStars CONSTANT)
    // The stars the bar shows: 0 to 5, in halves on a ten-point server.
    Q_PROPERTY(double ratingStars READ ratingStars NOTIFY songChanged)
    Q_PROPERTY(bool ratingBusy READ ratingBusy NOTIFY ratingBusyChanged)
    // {key, label, icon, enabled} per tile.
    Q_PROPERTY(QVariantList actionTiles READ actionTiles NOTIFY tilesChanged)
    Q_PROPERTY(QVariantList navigationTiles READ navigationTiles CONSTANT)
public:
    SongActionMenuModel(QQmlEngine *engine, LibrarySong song, bool showRemove,
                        QObject *parent = nullptr);
    // Tests give their own engine and server kind.
    SongActionMenuModel(QQmlEngine *engine, PlayerManager &manager, LibrarySong song,
                        bool showRemove, std::optional<MusicServerType> server,
                        QObject *parent = nullptr);

    const LibrarySong &song() const { return m_song; }
    QString songId() const { return m_song.id; }
    QString title() const { return m_song.title; }
    QString infoLine() const;
    QVariantMap coverKey() const;
    bool starred() const { return m_song.starred.has_value(); }
    bool showRating() const { return songMenuShowsRatingBar(m_server); }
    bool halfStars() const { return songRatingScale(m_server) == 10; }
    double ratingStars() const;
    bool ratingBusy() const { return m_ratingBusy; }
    QVariantList actionTiles() const;
    QVariantList navigationTiles() const;
    QList<SongActionTile> tiles() const;

    Q_INVOKABLE void toggleStar();
    // A change of the rating bar to `stars`.
    Q_INVOKABLE void rate(double stars);
    // A tile tap, by the tile's key.
    Q_INVOKABLE void trigger(const QString &key);

    // What the actions do; public so tests can await them.
    QCoro::Task<> rateSongFromMenu(double stars);
    QCoro::Task<> playNext();

Q_SIGNALS:
    void songChanged();
    void ratingBusyChanged();
    void tilesChanged();

private:
    void setSong(LibrarySong song);
    void setRatingBusy(bool busy);
    QCoro::Task<> closeThenPush(QString location);

    QPointer<QQmlEngine> m_engine;
    PlayerManager &m_manager;
    LibrarySong m_song;
    bool m_showRemove = false;
    std::optional<MusicServerType> m_server;
    bool m_ratingBusy = false;
    bool m_current = false;
    Subscription m_itemUpdates;
    Subscription m_sleepTimer;
};
