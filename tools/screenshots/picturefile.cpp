#include "picturefile.h"

#include <QImage>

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
