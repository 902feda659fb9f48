#pragma once

#include <QList>
#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>

// Collects every QML warning of an engine, and every Qt warning of the process,
// while it lives. A test checks `warnings()` is empty after loading a page.
class QmlWarningGuard {
public:
    explicit QmlWarningGuard(QQmlEngine &engine);
    ~QmlWarningGuard();
    QStringList warnings() const;

private:
    QtMessageHandler m_previous;
};
