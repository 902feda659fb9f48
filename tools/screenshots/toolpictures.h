#pragma once

#include <QCoroTask>
#include <QDir>

class QQuickWindow;

// Pictures of the library tools over an artist of its own, written into the
// library for the pictures and removed after them: the duplicate groups, one
// group's ranked copies and the unorganised songs. Gives the number written,
// or -1 when one could not be written.
QCoro::Task<int> takeLibraryToolPictures(QQuickWindow *window, QDir dir);
