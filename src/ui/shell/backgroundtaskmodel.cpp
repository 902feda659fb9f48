/*
 * Presents the running background tasks as list rows and as a short indicator text. The model
 * keeps its own snapshot of the task list; each task event leads to refresh(), which compares the
 * snapshot with the list row by row, reports the differences to the view and then emits changed()
 * for the properties. The free functions work only from their arguments, and the model supplies
 * its snapshot and the current language.
 */
#include "backgroundtaskmodel.h"

#include "core/appruntime.h"
#include "core/backgroundtasklist.h"
#include "core/localization.h"
#include "router.h"

using namespace Qt::StringLiterals;

QString backgroundTaskTitle(BackgroundTaskType type, bool chinese)
{
    return backgroundTaskStandardText(type, chinese);
}

std::optional<QString> backgroundTaskSubtitle(const BackgroundTaskEvent &task, bool chinese)
{
    if (task.type != BackgroundTaskType::downloadAudio)
        return std::nullopt;
    // The count is left out until the download has started; after that a count of 3 gives
    // "Downloading 3 songs".
    if (!task.started)
        return chinese ? u"等待下载"_s : u"Not started downloading"_s;
    const QString count = QString::number(task.count);
    return chinese ? u"正在下载 "_s + count + u" 首歌曲"_s
                   : u"Downloading "_s + count + u" songs"_s;
}

std::optional<QString> backgroundTaskIndicatorText(const QList<BackgroundTaskEvent> &tasks,
                                                   bool chinese)
{
    for (const BackgroundTaskEvent &task : tasks)
        if (task.type != BackgroundTaskType::downloadAudio)
            return task.text ? *task.text : backgroundTaskTitle(task.type, chinese);
    return std::nullopt;
}

bool canOpenBackgroundTaskPanel(const QList<BackgroundTaskEvent> &tasks)
{
    return std::any_of(tasks.cbegin(), tasks.cend(),
                       [](const BackgroundTaskEvent &task) { return task.showInPanel; });
}

BackgroundTaskModel::BackgroundTaskModel(QObject *parent)
    : BackgroundTaskModel(BackgroundTaskList::instance(), AppRuntime::eventBus(), parent)
{
}

// The snapshot starts with the tasks already running, so they show without waiting for an event.
BackgroundTaskModel::BackgroundTaskModel(BackgroundTaskList &list, EventBus &bus, QObject *parent)
    : QAbstractListModel(parent), m_list(list), m_tasks(list.tasks())
{
    // Listens after the list did (it exists already), so every event is in
    // the list by the time it arrives here.
    m_subscription =
        bus.listen<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent &) { refresh(); });
}

void BackgroundTaskModel::refresh()
{
    // Rows are matched by position, not by task. With A held and B, A arriving, row 0 is changed
    // to B and row 1 is inserted for A, although B is the new task.
    const QList<BackgroundTaskEvent> next = m_list.tasks();
    const int common = int(std::min(next.size(), m_tasks.size()));
    if (m_tasks.size() > next.size()) {
        // Surplus rows go from the end: from three tasks to one, rows 1 to 2 are removed. The
        // snapshot must shrink between the begin and end calls, as Qt's model contract demands.
        beginRemoveRows({}, int(next.size()), int(m_tasks.size()) - 1);
        m_tasks.resize(next.size());
        endRemoveRows();
    }
    for (int i = 0; i < common; ++i) {
        if (!(m_tasks[i] == next[i])) {
            m_tasks[i] = next[i];
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
    // The shared rows are already equal to the new ones here, so taking the whole list adds just
    // the announced rows at the end.
    if (next.size() > m_tasks.size()) {
        beginInsertRows({}, int(m_tasks.size()), int(next.size()) - 1);
        m_tasks = next;
        endInsertRows();
    }
    // Emitted on every refresh, once the rows are settled, so the property getters read the new
    // snapshot.
    Q_EMIT changed();
}

int BackgroundTaskModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant BackgroundTaskModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_tasks.size())
        return {};
    const BackgroundTaskEvent &task = m_tasks[index.row()];
    const bool chinese = isChineseLocale();
    switch (role) {
    case TitleRole:
        // The number is the position, not an identity: row 0 is "Task 1", whichever task is there.
        return QString((chinese ? u"任务 "_s : u"Task "_s) + QString::number(index.row() + 1));
    case SubtitleRole:
        // A download shows its own subtitle even when it carries a text; other tasks fall back to
        // their text, then to their title.
        if (const std::optional<QString> subtitle = backgroundTaskSubtitle(task, chinese))
            return *subtitle;
        return task.text ? *task.text : backgroundTaskTitle(task.type, chinese);
    case StartedRole:
        return task.started;
    case RouteRole:
        return task.route.value_or(QString());
    }
    return {};
}

QHash<int, QByteArray> BackgroundTaskModel::roleNames() const
{
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {StartedRole, "started"},
            {RouteRole, "route"}};
}

QString BackgroundTaskModel::indicatorText() const
{
    return backgroundTaskIndicatorText(m_tasks, isChineseLocale()).value_or(QString());
}

bool BackgroundTaskModel::indicatorVisible() const
{
    // Asks for presence and not for a non-empty text, since a task's own text may be empty.
    return backgroundTaskIndicatorText(m_tasks, isChineseLocale()).has_value();
}

bool BackgroundTaskModel::canOpenPanel() const
{
    return canOpenBackgroundTaskPanel(m_tasks);
}

bool BackgroundTaskModel::openTask(int row)
{
    if (row < 0 || row >= m_tasks.size() || !m_tasks[row].route)
        return false;
    // Every task route leads to the download manager.
    Router::instance().go(u"/downloads"_s);
    return true;
}
