#pragma once

#include "core/enums.h"
#include "core/eventbus.h"
#include "data/entities.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTimer>

#include <functional>
#include <optional>

class ModalOverlayNotifier;

// "Pending" / "待下载" and the other status names.
QString downloadStatusLabel(DownloadStatus status, bool chinese);
// The line under a task's title: its stored status, or, for the task the
// runner reports on, what the transfer is doing ("Downloading 42.50%").
QString downloadStatusLine(const DownloadTask &row, const std::optional<DownloadTask> &current,
                           bool chinese);

// The downloads page: the persistent queue as rows, the live state of the
// running transfer on its row, and the pause, resume, cancel and delete
// actions. Reloads read on the database worker and are applied as row
// changes matched by id, so the view keeps its place; the running task's
// reports repaint its one row at most ten times a second.
class DownloadsPageModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool empty READ empty NOTIFY tasksChanged)
    // A task waits or runs: the toolbar offers "Pause All", else "Start All".
    Q_PROPERTY(bool anyActive READ anyActive NOTIFY tasksChanged)
    // True once the first read has been applied.
    Q_PROPERTY(bool loaded READ loaded NOTIFY tasksChanged)
    Q_PROPERTY(ModalOverlayNotifier *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
public:
    enum Role { TaskIdRole = Qt::UserRole + 1, TitleRole, StatusRole, StatusLineRole };
    // Between two repaints of the running task's row.
    static constexpr int kRepaintIntervalMs = 100;

    explicit DownloadsPageModel(QObject *parent = nullptr);
    ~DownloadsPageModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The read starts as the model is made, so the worker reads while the
    // rest of the page is still being created.
    void classBegin() override { start(); }
    void componentComplete() override {}
    // Subscribes and reads the queue; a second call does nothing.
    void start();

    bool empty() const { return m_tasks.isEmpty(); }
    bool anyActive() const;
    bool loaded() const { return m_loaded; }
    const QList<DownloadTask> &tasks() const { return m_tasks; }
    const std::optional<DownloadTask> &currentTask() const { return m_current; }
    ModalOverlayNotifier *overlay() const;
    void setOverlay(ModalOverlayNotifier *overlay);

    // Reads the queue again; while a read runs, later asks make one more.
    void reloadDownloadTaskList();

    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void cancelAll();
    Q_INVOKABLE void toggleTask(int row);
    Q_INVOKABLE void deleteTask(int row);

    QCoro::Task<> toggleAllDownloads();
    QCoro::Task<> cancelAllDownloads();
    QCoro::Task<> toggleDownloadTask(QString id);
    QCoro::Task<> deleteDownloadTask(QString id);

Q_SIGNALS:
    void tasksChanged();
    void overlayChanged();
    // A finished read was applied (or dropped for a newer one).
    void reloaded();

private:
    QCoro::Task<> runReloads();
    void applyTasks(QList<DownloadTask> fresh);
    void postedTask(const DownloadTask &task);
    void applyPostedTask();
    void forgetCurrentTask();
    bool isLiveTask(const QString &id) const;
    void repaintTask(const QString &id);
    void rebuildRowIndex();
    // What an action has just written to the rows, shown before the reload
    // that follows it.
    void showStatus(const std::function<bool(const DownloadTask &)> &which, DownloadStatus status);
    void showRemoved(const std::function<bool(const DownloadTask &)> &which);
    void showEmptyToast();
    QString taskIdAt(int row) const;

    QList<DownloadTask> m_tasks;
    QHash<QString, int> m_rowOfId;
    std::optional<DownloadTask> m_current;
    std::optional<DownloadTask> m_posted;
    QTimer m_repaintTimer;
    Subscription m_taskEvents;
    Subscription m_queueEvents;
    QPointer<ModalOverlayNotifier> m_overlay;
    bool m_started = false;
    bool m_loaded = false;
    bool m_reading = false;
    bool m_readAgain = false;
};
