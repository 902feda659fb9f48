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

// For a QtQuickTest main: every Qt warning of the run, and every QML warning
// of the engines handed to recordEngineWarnings, fails the run as the smoke
// test fails a page. endRunWithWarnings prints them and gives the exit code.
void recordRunWarnings();
void recordEngineWarnings(QQmlEngine *engine);
int endRunWithWarnings(int failed);
