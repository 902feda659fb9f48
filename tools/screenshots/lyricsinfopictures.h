#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// Pictures of the lyrics info page for a song with a stored offset and
// inline translations: as it opens, with its menu, and with a machine
// translation from a loopback translator; and of the custom-API settings
// page with each translation service chosen. Gives the number written, or
// -1 when one could not be written.
QCoro::Task<int> takeLyricsInfoPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir);
