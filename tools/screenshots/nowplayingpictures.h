#pragma once

#include <QCoroTask>
#include <QDir>

class QQuickWindow;

// The "/now_playing" page lying (the large landscape window) and standing
// (a narrow and a large portrait one), idle and while a library song plays;
// -1 when a picture cannot be written.
QCoro::Task<int> takeNowPlayingPictures(QQuickWindow *window, QDir dir);
