#pragma once

#include "core/eventbus.h"
#include "data/entities.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>

// The rows of the list inside the add-to-playlist sheet: row 0 is the
// Favorites row with the starred-song count, then one row per stored song
// list, newest first. It loads once its first frame is up and again each
// time a song-list load has ended; when the list ends its subscription goes.
class PlaylistPickerModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QStringList songIds READ songIds WRITE setSongIds NOTIFY songIdsChanged)
    Q_PROPERTY(int starredCount READ starredCount NOTIFY loaded)
public:
    enum Role { TitleRole = Qt::UserRole + 1, CountTextRole, FavoritesRole, SongListIdRole };

    explicit PlaylistPickerModel(QObject *parent = nullptr);
    ~PlaylistPickerModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override { start(); }
    // Subscribes to the background tasks and loads after the first frame;
    // a second call does nothing.
    void start();

    QStringList songIds() const { return m_songIds; }
    void setSongIds(const QStringList &ids);
    const QList<SongList> &songLists() const { return m_songLists; }
    int starredCount() const { return m_starredCount; }
    // The rebuild after a load.
    void showLoaded(QList<SongList> songLists, int starredCount);

    // A tap: the sheet adds the songs to the favourites or to the song list.
    Q_INVOKABLE void choose(int row);

Q_SIGNALS:
    void songIdsChanged();
    void loaded();
    void favoritesChosen(const QStringList &songIds);
    void songListChosen(const QString &songListId, const QStringList &songIds);

private:
    QStringList m_songIds;
    QList<SongList> m_songLists;
    int m_starredCount = 0;
    bool m_started = false;
    Subscription m_taskEvents;
};

// Reads every stored song list and the starred-song count into the picker,
// then rebuilds it, unless it has ended meanwhile.
QCoro::Task<> loadSongListsAndStarredCount(QPointer<PlaylistPickerModel> picker);

// "12 首歌曲" / "12 songs".
QString songCountText(int count, bool chinese);
