#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// Pictures of the home page: the first frame of a restart, before its
// sections are read; then over the synced library with every section filled
// (some songs are given plays first): its top, the played sections and its
// end scrolled into view. Gives the number written, or -1 when one could not be written.
QCoro::Task<int> takeHomePictures(QQmlEngine *engine, QQuickWindow *window, QDir dir);
