#pragma once

#include <QCoroTask>
#include <QDir>

class QQuickWindow;

// Pictures of the artist page of the synced library's first artist with a
// song, each of its tabs, untinted and tinted: artist_<tab>.png and
// artist_<tab>_tinted.png. Gives the number written, or -1 when one could
// not be written.
QCoro::Task<int> takeArtistPictures(QQuickWindow *window, QDir dir, bool light);
