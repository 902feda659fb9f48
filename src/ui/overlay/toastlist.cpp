/*
 * Holds the process-wide list of toasts and serves it to QML as a flat list model. A new toast
 * goes in at row 0 and gets a timer that later calls dismiss() with its id, the same path a close
 * button takes. Changes to m_toasts run between the model's begin and end calls and are followed
 * by countChanged, so views and the count stay in step.
 */
#include "toastlist.h"

#include "shelltimers.h"

using namespace Qt::StringLiterals;

QString toastKindName(ToastKind kind)
{
    switch (kind) {
    case ToastKind::success:
        return u"success"_s;
    case ToastKind::error:
        return u"error"_s;
    case ToastKind::info:
        break;
    }
    return u"info"_s;
}

ToastList &ToastList::instance()
{
    static ToastList *list = new ToastList();
    return *list;
}

ToastList *ToastList::create(QQmlEngine *, QJSEngine *)
{
    // An object handed out by create() would otherwise belong to the engine and be deleted with
    // it, while C++ callers still use instance().
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

int ToastList::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a toast row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : int(m_toasts.size());
}

QVariant ToastList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_toasts.size())
        return {};
    const Toast &toast = m_toasts.at(index.row());
    switch (role) {
    case ToastIdRole:
        return toast.id;
    case KindRole:
        return toastKindName(toast.kind);
    case TextRole:
        return toast.text;
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastList::roleNames() const
{
    return {{ToastIdRole, "toastId"}, {KindRole, "kind"}, {TextRole, "text"}};
}

int ToastList::show(ToastKind kind, const QString &text)
{
    const int id = m_nextId++;
    beginInsertRows({}, 0, 0);
    m_toasts.prepend({id, kind, text});
    endInsertRows();
    Q_EMIT countChanged();
    // The timer keeps the id because rows shift: after two more toasts this one sits at row 2. If
    // it was dismissed or cleared earlier, dismiss() finds no match and does nothing.
    shellTimers().runAfter(lifetime, this, [this, id] { dismiss(id); });
    return id;
}

void ToastList::dismiss(int toastId)
{
    for (int row = 0; row < m_toasts.size(); ++row) {
        if (m_toasts.at(row).id != toastId)
            continue;
        beginRemoveRows({}, row, row);
        m_toasts.removeAt(row);
        endRemoveRows();
        Q_EMIT countChanged();
        return;
    }
}

QList<std::pair<ToastKind, QString>> ToastList::toasts() const
{
    QList<std::pair<ToastKind, QString>> out;
    for (const Toast &toast : m_toasts)
        out.append({toast.kind, toast.text});
    return out;
}

void ToastList::clear()
{
    if (m_toasts.isEmpty())
        return;
    beginResetModel();
    m_toasts.clear();
    endResetModel();
    Q_EMIT countChanged();
}

void showSuccessToast(const QString &text)
{
    ToastList::instance().show(ToastKind::success, text);
}

void showErrorToast(const std::optional<QString> &text)
{
    ToastList::instance().show(ToastKind::error, text.value_or(QString()));
}

void showInfoToast(const QString &text)
{
    ToastList::instance().show(ToastKind::info, text);
}
