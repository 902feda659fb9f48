#pragma once

#include "data/entities.h"
#include "sidebarrules.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class CurrentRouteNotifier;
class DownloadCountNotifier;
class PlaylistsNotifier;

// The sidebar's rows: the fixed entries (two of them section labels), the
// playlists group and one row per listed playlist. It highlights the entry of
// the route on screen and follows the route, the playlists and the download
// count; the connection line, the scan status and the owner filter are read
// whenever it rebuilds.
class SidebarModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(CurrentRouteNotifier *currentRoute READ currentRoute WRITE setCurrentRoute NOTIFY
                   currentRouteChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY rebuilt)
    Q_PROPERTY(QString statusText READ statusText NOTIFY rebuilt)
    Q_PROPERTY(QVariantList playlistMenuItems READ playlistMenuItems NOTIFY rebuilt)
public:
    enum Role {
        SidebarIndexRole = Qt::UserRole + 1,
        LabelRole,
        KindRole, // "entry", "section", "group" or "playlist"
        IconRole,
        BadgeRole,
    };

    explicit SidebarModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    CurrentRouteNotifier *currentRoute() const { return m_currentRoute; }
    void setCurrentRoute(CurrentRouteNotifier *notifier);
    int selectedIndex() const;
    QString statusText() const { return m_statusText; }
    QVariantList playlistMenuItems() const;
    const QList<SongList> &playlists() const { return m_playlists; }

    // The navigation of a chosen row's sidebar index.
    Q_INVOKABLE void select(int sidebarIndex);
    // Runs a playlists-menu item by its action number.
    Q_INVOKABLE void runMenuAction(int action);

    void classBegin() override {}
    void componentComplete() override;

    // Reads the playlists, the badge and the status again.
    void rebuild();

Q_SIGNALS:
    void currentRouteChanged();
    void rebuilt();
    // The status button was pressed: the shell shows the server's status.
    void serverStatusRequested();

private:
    struct Row {
        int sidebarIndex = -1;
        QString label;
        QString kind;
        QString icon;
    };
    void rebuildPlaylists();
    QString badge() const;
    bool chinese() const;

    QPointer<CurrentRouteNotifier> m_currentRoute;
    QPointer<PlaylistsNotifier> m_playlistsNotifier;
    QPointer<DownloadCountNotifier> m_downloadCount;
    QList<Row> m_fixedRows;
    QList<SongList> m_playlists;
    QString m_statusText;
    int m_selectedIndex = 0;
    QString m_badge;
};
