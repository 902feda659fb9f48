#pragma once

#include <QDir>
#include <QQuickWindow>
#include <QString>

// Writes what the window shows to DIR/NAME.png; says on stderr when it cannot.
bool savePicture(QQuickWindow *window, const QDir &dir, const QString &name);
