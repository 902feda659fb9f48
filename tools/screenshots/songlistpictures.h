#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// Pictures of the song list views over the synced library, in the page area:
// the list of every song with a current, playing row, and the same list in
// multi-select mode with its batch-action bar. Gives the number written, or
// -1 when one could not be written.
QCoro::Task<int> takeSongListPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir);
