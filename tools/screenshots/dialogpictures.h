#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// Pictures of the shared dialogs, the loading overlay and the toasts over the
// current page, in the window's size and, for the sheets, in a portrait one.
// Gives the number written, or -1 when one could not be written.
QCoro::Task<int> takeDialogPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir);
