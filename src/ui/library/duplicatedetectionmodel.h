#pragma once

#include "duplicaterules.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSet>
#include <QVariantMap>

// The duplicate groups of one artist: one row per group, largest first, with
// whether the user has opened it from this page. Loads once, when made.
class DuplicateDetectionModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The route's query: the artist's route parameters.
    Q_PROPERTY(QVariantMap routeArgs READ routeArgs WRITE setRouteArgs NOTIFY routeArgsChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    enum Role { TitleRole = Qt::UserRole + 1, CoverKeyRole, BadgeRole, VisitedRole, SongIdsRole };

    explicit DuplicateDetectionModel(QObject *parent = nullptr);
    ~DuplicateDetectionModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

    QVariantMap routeArgs() const { return m_routeArgs; }
    void setRouteArgs(const QVariantMap &args);
    bool empty() const { return m_groups.isEmpty(); }
    bool loading() const { return m_loading; }
    const QList<DuplicateGroup> &groups() const { return m_groups; }

    // Marks the group visited and opens its details.
    Q_INVOKABLE void openGroup(int row);

    QCoro::Task<> loadArtistDuplicates();

Q_SIGNALS:
    void routeArgsChanged();
    void countChanged();
    void loadingChanged();

private:
    void setLoading(bool loading);

    QVariantMap m_routeArgs;
    QList<DuplicateGroup> m_groups;
    QSet<int> m_visited;
    bool m_loading = false;
};
