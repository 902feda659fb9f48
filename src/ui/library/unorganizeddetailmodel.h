#pragma once

#include "ui/overlay/modaloverlaynotifier.h"
#include "data/entities.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantMap>

// The songs of one artist whose file lies at an unusual folder depth, one
// card each with the path to copy. Loads once, when made.
class UnorganizedDetailModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The route's query: the artist's route parameters.
    Q_PROPERTY(QVariantMap routeArgs READ routeArgs WRITE setRouteArgs NOTIFY routeArgsChanged)
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    // True once the songs have been read.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
public:
    enum Role { SongIdRole = Qt::UserRole + 1, HeadingRole, AddTimeRole, PathRole };

    explicit UnorganizedDetailModel(QObject *parent = nullptr);
    ~UnorganizedDetailModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

    QVariantMap routeArgs() const { return m_routeArgs; }
    void setRouteArgs(const QVariantMap &args);
    ModalOverlayNotifier *overlay() const;
    void setOverlay(ModalOverlayNotifier *overlay);
    const QList<LibrarySong> &songs() const { return m_songs; }
    bool loaded() const { return m_loaded; }

    Q_INVOKABLE void copyPath(int row);
    Q_INVOKABLE void play(int row);
    Q_INVOKABLE void openDetails(int row);

    QCoro::Task<> loadUnorganizedSongs();

Q_SIGNALS:
    void routeArgsChanged();
    void overlayChanged();
    void loadedChanged();

private:
    QVariantMap m_routeArgs;
    QPointer<ModalOverlayNotifier> m_overlay;
    QList<LibrarySong> m_songs;
    bool m_loaded = false;
};
