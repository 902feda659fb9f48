#pragma once

#include <QCoroTask>
#include <QDir>

class QQuickWindow;

// Pictures of the song details page for the newest song of the library: its
// top, and scrolled to its end. Gives the number written, or -1 when one
// could not be written.
QCoro::Task<int> takeSongInfoPictures(QQuickWindow *window, QDir dir);
