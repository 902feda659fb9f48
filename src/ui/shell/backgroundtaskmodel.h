#pragma once

#include "core/eventbus.h"
#include "core/events.h"

#include <QAbstractListModel>
#include <QQmlEngine>

class BackgroundTaskList;

// The type's title in the task views (the standard text of the type).
QString backgroundTaskTitle(BackgroundTaskType type, bool chinese);
// None unless a download: "等待下载" / "Not started downloading" while the
// runner has not started, else "正在下载 N 首歌曲" / "Downloading N songs".
std::optional<QString> backgroundTaskSubtitle(const BackgroundTaskEvent &task, bool chinese);
// What the sidebar's indicator shows: the newest task that is not a
// download, by its progress text or its title; none when there is none.
std::optional<QString> backgroundTaskIndicatorText(const QList<BackgroundTaskEvent> &tasks,
                                                   bool chinese);
// The panel opens only when some running task is worth listing.
bool canOpenBackgroundTaskPanel(const QList<BackgroundTaskEvent> &tasks);

// The running background tasks for the sidebar's indicator and the task
// panel: one row per task of the app's task list, newest first. It follows
// every task event itself, since the list does not say when it changed.
class BackgroundTaskModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString indicatorText READ indicatorText NOTIFY changed)
    Q_PROPERTY(bool indicatorVisible READ indicatorVisible NOTIFY changed)
    Q_PROPERTY(bool canOpenPanel READ canOpenPanel NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // "任务 N" / "Task N"
        SubtitleRole,
        StartedRole,
        RouteRole, // "" for none
    };

    explicit BackgroundTaskModel(QObject *parent = nullptr);
    BackgroundTaskModel(BackgroundTaskList &list, EventBus &bus, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString indicatorText() const;
    bool indicatorVisible() const;
    bool canOpenPanel() const;
    int count() const { return int(m_tasks.size()); }

    // A row was tapped: true (and the app goes to its route, replacing the
    // stack) when the task has a route; the caller then closes the panel.
    Q_INVOKABLE bool openTask(int row);

Q_SIGNALS:
    void changed();

private:
    void refresh();

    BackgroundTaskList &m_list;
    QList<BackgroundTaskEvent> m_tasks;
    Subscription m_subscription;
};
