#pragma once

#include <QCoroTask>
#include <QDir>

class QQuickWindow;

// Pictures of the storage page over caches it is given for them (removed
// after): the three shares in the window's shape, and with a section under
// the pointer. Gives the number written, or -1 when one could not be written.
QCoro::Task<int> takeStoragePictures(QQuickWindow *window, QDir dir);
