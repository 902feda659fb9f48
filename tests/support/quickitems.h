#pragma once

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QString>

// The items under a page by object name, a repeater's delegates included
// (they hang in the item tree, not always among the QObject children); the
// QObject children when the item tree has none (toolbar actions are held in
// a list, not shown as children).
inline void collectQuickItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (!item)
        return;
    if (item->objectName() == name)
        found << item;
    for (QQuickItem *child : item->childItems())
        collectQuickItems(child, name, found);
}

inline QList<QQuickItem *> quickItemsNamed(QObject *root, const QString &name)
{
    QList<QQuickItem *> found;
    collectQuickItems(qobject_cast<QQuickItem *>(root), name, found);
    if (found.isEmpty())
        found = root->findChildren<QQuickItem *>(name);
    return found;
}

inline QQuickItem *quickItemNamed(QObject *root, const QString &name)
{
    return quickItemsNamed(root, name).value(0);
}
