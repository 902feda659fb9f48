#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// Pictures of the about page with a newer build published, the download
// settings dialog and the auto-play countdown. Gives the number written, or
// -1 when one could not be written.
QCoro::Task<int> takeSettingsPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir);
