#include "picturefile.h"

#include <QImage>
#include <QQuickItem>

#include <cstdio>

using namespace Qt::StringLiterals;

bool savePicture(QQuickWindow *window, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + u".png"_s);
    if (window->grabWindow().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

QQuickItem *visibleNamed(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleNamed(child, name))
            return found;
    return nullptr;
}
