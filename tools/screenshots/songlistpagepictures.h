#pragma once

#include <QCoroTask>
#include <QDir>

class QQuickWindow;

// Pictures of the song list page for each of its seven kinds of list, opened
// as the sidebar and the detail pages open them, over the synced library:
// songlistpage_<type>.png, the page with a filter set and its title
// collapsed, the list of every song scrolled to its middle and its end, and
// the "More" menu with its sort, recommendation-count and delete panels.
// Gives the number written, or -1 when one could not be written.
QCoro::Task<int> takeSongListPagePictures(QQuickWindow *window, QDir dir);
