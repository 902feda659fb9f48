#pragma once

#include <QCoro/QCoroTask>
#include <QDir>
#include <QQuickWindow>
#include <QString>

#include <functional>

class QQuickItem;

// The first visible item below `root` (itself included) with that object name.
QQuickItem *visibleNamed(QQuickItem *root, const QString &name);

// Writes what the window shows to DIR/NAME.png; says on stderr when it cannot.
bool savePicture(QQuickWindow *window, const QDir &dir, const QString &name);

// Waits until the visible page of that object name is `ready` (at most five
// seconds), then lets it settle and draw; the page, or null when none showed.
QCoro::Task<QQuickItem *> settledPage(QQuickWindow *window, QString name,
                                      std::function<bool(QQuickItem *)> ready);
