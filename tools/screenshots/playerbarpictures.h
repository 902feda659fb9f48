#pragma once

#include <QCoroTask>
#include <QDir>

class QQuickWindow;

// The player bar while a library song plays and the now-playing panel over
// the window; -1 when a picture cannot be written.
QCoro::Task<int> takePlayerBarPictures(QQuickWindow *window, QDir dir);
