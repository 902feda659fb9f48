#pragma once

#include <QCoroTask>
#include <QDir>

class QQmlEngine;
class QQuickWindow;

// Pictures of the pages that need more than their route to show what they
// hold: the request log over an answered lyric search, the custom content
// page with quotes on and its categories page, the feedback page with its way
// to the latest log, and that log. Gives the number written, or -1 when one
// could not be written.
QCoro::Task<int> takeHelpPagesPictures(QQmlEngine *engine, QQuickWindow *window, QDir dir);
