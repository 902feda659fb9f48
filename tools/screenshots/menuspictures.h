#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// The menu bar's menus opened as a click opens them, and the lyric search
// dialog over the playing song with results from a lyric service on
// loopback; -1 when a picture cannot be written.
QCoro::Task<int> takeMenuPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir);
