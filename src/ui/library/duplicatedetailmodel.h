#pragma once

#include "ui/overlay/modaloverlaynotifier.h"
#include "duplicateranking.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <optional>

// The copies of one duplicate group, ranked by the reasons to keep each: one
// card per copy with its reasons, its remove command (the part that differs
// from the others highlighted) and its actions. Loads when made and again
// after the add-to-playlist sheet closes; the cards whose command was copied
// stay marked for as long as the page lives.
class DuplicateDetailModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The route's query: "songIds" joined with ",".
    Q_PROPERTY(QVariantMap routeArgs READ routeArgs WRITE setRouteArgs NOTIFY routeArgsChanged)
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
public:
    enum Role {
        SongIdRole = Qt::UserRole + 1,
        HeadingRole,
        AddTimeRole, // "" without an add time
        ReasonsRole, // the reasons' texts, in order
        CommandRole, // "" without a path
        HighlightStartRole,
        HighlightEndRole,
        CopiedRole,
        ScoreRole,
    };

    explicit DuplicateDetailModel(QObject *parent = nullptr);
    ~DuplicateDetailModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

    QVariantMap routeArgs() const { return m_routeArgs; }
    void setRouteArgs(const QVariantMap &args);
    ModalOverlayNotifier *overlay() const;
    void setOverlay(ModalOverlayNotifier *overlay);
    const QList<DuplicateCandidate> &candidates() const { return m_candidates; }

    // Where the add-to-playlist sheet comes from; the window's own by default.
    using SheetOpener = std::function<QCoro::Task<>(QStringList songIds)>;
    void setSheetOpener(SheetOpener opener);

    Q_INVOKABLE void copyCommand(int row);
    Q_INVOKABLE void play(int row);
    Q_INVOKABLE void addToPlaylist(int row);
    Q_INVOKABLE void openDetails(int row);

    QCoro::Task<> loadDuplicateDetail();
    QCoro::Task<> addSongToPlaylist(QString songId);

Q_SIGNALS:
    void routeArgsChanged();
    void overlayChanged();

private:
    void apply(QList<DuplicateCandidate> candidates);
    QString songIdAt(int row) const;

    QVariantMap m_routeArgs;
    QPointer<ModalOverlayNotifier> m_overlay;
    QList<DuplicateCandidate> m_candidates;
    QStringList m_commands;
    QList<CommandHighlight> m_highlights;
    QSet<int> m_copied;
    quint64 m_generation = 0;
    SheetOpener m_sheetOpener;
};
