#pragma once

#include "core/eventbus.h"
#include "songsourcemodel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// Fills the artist page's song list with the artist's songs from the
// library, again after each library change, and patches a single song whose
// record changed elsewhere.
class ArtistSongsLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SongSourceModel *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString artistId MEMBER m_artistId NOTIFY artistChanged)
    Q_PROPERTY(QString queryId MEMBER m_queryId NOTIFY artistChanged)
    Q_PROPERTY(QString artistName MEMBER m_artistName NOTIFY artistChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    explicit ArtistSongsLoader(QObject *parent = nullptr);

    SongSourceModel *source() const { return m_source; }
    void setSource(SongSourceModel *source);
    bool loading() const { return m_loading; }

    // The first load starts following the library's changes.
    Q_INVOKABLE void load();
    QCoro::Task<> loadArtistSongs();

Q_SIGNALS:
    void sourceChanged();
    void artistChanged();
    void loadingChanged();

private:
    QPointer<SongSourceModel> m_source;
    QString m_artistId;
    QString m_queryId;
    QString m_artistName;
    bool m_loading = false;
    quint64 m_generation = 0;
    Subscription m_libraryChanged;
    Subscription m_itemUpdated;
    Subscription m_songPlayed;
};
