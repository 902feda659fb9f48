#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// Pictures of the home shell itself: the sidebar with the playlists, the
// download badge and a running library sync, the background-task panel open
// over it, and (with `defaultTheme`) the default theme's background picture.
// Gives the number written, or -1 when one could not be written.
QCoro::Task<int> takeShellPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir,
                                   bool defaultTheme);
