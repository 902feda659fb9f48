#pragma once

#include "core/eventbus.h"
#include "data/entities.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QQmlEngine>

// The library's song lists with the ids of their songs, for the sidebar and
// the pickers.
// Reloaded when a song-list task ends and on every library change; it loads
// nothing by itself when made.
class PlaylistsNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    explicit PlaylistsNotifier(EventBus &bus, QObject *parent = nullptr);
    static PlaylistsNotifier *create(QQmlEngine *, QJSEngine *);

    const QList<SongList> &songLists() const { return m_songLists; }
    int count() const { return int(m_songLists.size()); }

    // Every song list, newest first, each with the ids of its songs
    // (`SongList::songIds`) in the song-list order of the sort settings; a
    // stored count that differs from the songs found is corrected in the
    // database. Notifies at the end. Two runs may overlap: each replaces the
    // lists as soon as its query returns.
    QCoro::Task<> reloadSongLists();
    // The same, for QML and event handlers: a failure is logged.
    Q_INVOKABLE void reload();
    // Empties the lists and notifies (at logout).
    void clearPlaylistEntries();

Q_SIGNALS:
    void changed();

private:
    QList<SongList> m_songLists;
    Subscription m_taskSubscription;
    Subscription m_librarySubscription;
};
