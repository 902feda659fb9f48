#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// Pictures of the play commands' questions over the current page: the
// mobile-network prompt (side and bottom sheet), the transcode question and
// the transcode wait. Gives the number written, or -1 when one could not be.
QCoro::Task<int> takePlayPromptPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir);
