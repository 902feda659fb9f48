#pragma once

#include <QDir>
#include <QQuickWindow>
#include <QString>

class QQuickItem;

// The first visible item below `root` (itself included) with that object name.
QQuickItem *visibleNamed(QQuickItem *root, const QString &name);

// Writes what the window shows to DIR/NAME.png; says on stderr when it cannot.
bool savePicture(QQuickWindow *window, const QDir &dir, const QString &name);
