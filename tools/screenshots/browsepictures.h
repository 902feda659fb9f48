#pragma once

#include <QCoroTask>
#include <QDir>

class QQuickWindow;

// Pictures of the albums grid and the artists index narrowed: a search and a
// filter on the albums (albums_searched, albums_filtered, albums_sort_menu),
// a search and a held index letter on the artists (artists_searched,
// artists_index). Gives the number written, or -1 when one could not be
// written.
QCoro::Task<int> takeBrowsePictures(QQuickWindow *window, QDir dir);
