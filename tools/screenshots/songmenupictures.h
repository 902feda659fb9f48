#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// The song action menu on a Plex and a Jellyfin server, the delete-local-files
// dialog, the sleep chooser, the speed panel and the unfolded volume bar;
// -1 when a picture cannot be written.
QCoro::Task<int> takeSongMenuPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir);
