#pragma once

#include "core/enums.h"
#include "playlistediting.h"
#include "songsourcemodel.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// The batch actions of a list in multi-select mode. Each acts on the
// selected rows that are still visible, in the order they were selected;
// with none it shows "Please select" and stays in the mode, else it leaves
// the mode once its panel or question has ended.
QCoro::Task<> removeSelectedFromFavorites(QPointer<SongSourceModel> source, EditView view);
QCoro::Task<> addSelectedToPlaylist(QPointer<SongSourceModel> source, EditView view);
QCoro::Task<> deleteSelectedSongs(QPointer<SongSourceModel> source, EditView view);
QCoro::Task<> downloadSelectedSongs(QPointer<SongSourceModel> source, EditView view);
QCoro::Task<> removeSelectedFromPlaylist(QPointer<SongSourceModel> source, EditView view);

// A song row's menu result. The row is named by the song id the menu was
// opened for: the list may have changed while the menu was open. Always
// false, so that no caller rebuilds on its account.
QCoro::Task<bool> handleSongRowMenuAction(QPointer<SongSourceModel> source, EditView view,
                                          PopupMenuType action, QString songId);

// The same for the views, in the window of the engine that made it.
class PlaylistActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit PlaylistActions(QQmlEngine *engine, QObject *parent = nullptr);
    static PlaylistActions *create(QQmlEngine *engine, QJSEngine *);

    // The rows of the add-to-playlist sheet and its "Create Playlist".
    Q_INVOKABLE void addToFavorites(const QStringList &songIds);
    Q_INVOKABLE void addToPlaylist(const QStringList &songIds, const QString &playlistId);
    Q_INVOKABLE void createPlaylistWith(const QStringList &songIds);
    // A new empty playlist (the sidebar), a renamed or a deleted one.
    Q_INVOKABLE void createPlaylist();
    Q_INVOKABLE void renamePlaylist(const QString &playlistId, const QString &name);
    Q_INVOKABLE QCoro::QmlTask deletePlaylist(const QString &playlistId);

    // The bar's buttons.
    Q_INVOKABLE void downloadSelected(SongSourceModel *source);
    Q_INVOKABLE void deleteSelected(SongSourceModel *source);
    Q_INVOKABLE void addSelectedToPlaylist(SongSourceModel *source);
    Q_INVOKABLE void removeSelectedFromPlaylist(SongSourceModel *source);
    Q_INVOKABLE void removeSelectedFromFavorites(SongSourceModel *source);
    // A row menu's "Remove".
    Q_INVOKABLE void removeFromPlaylist(SongSourceModel *source, const QString &songId);

private:
    EditView view() const;

    QPointer<QQmlEngine> m_engine;
};
