#pragma once

#include <QCoroTask>
#include <QDir>

class QQuickWindow;

// Pictures of the search page: its history (search_history.png), a text
// found in songs, albums and artists (search_results.png) and the songs in
// multi-select mode (search_multiselect.png). Gives the number written, or -1
// when one could not be written.
QCoro::Task<int> takeSearchPictures(QQuickWindow *window, QDir dir);
